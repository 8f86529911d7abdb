// Moving a file aside to its name + "_", as the quick kill and the scanner
// do. An older backup at that name is never destroyed: it is kept under
// name + "_" + N.
#pragma once

#include <string>

#include "platform/Files.h"

struct MoveAsideResult {
    enum class Failure { None, KeepOlder, Move };
    Failure failure = Failure::None;
    plat::IoResult why;     // the system's reason of a failure
    std::string backup;     // path + "_"
    std::string keptOlder;  // where an older backup went; empty when there was none
    bool Moved() const { return failure == Failure::None; }
};

// The first free name path + "_" + N, N counting from 1; empty when none of
// the first thousand is free.
std::string FreeOlderBackupName(plat::Files& files, const std::string& backup);

// Moves path to path + "_", keeping an older backup there under a free
// numbered name first. On failure every file is where it was.
MoveAsideResult MoveAside(plat::Files& files, const std::string& path);
