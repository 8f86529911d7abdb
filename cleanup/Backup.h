// Moving a file aside to its name + "_", as the quick kill and the scanner
// do. An older backup at that name is never destroyed: it is kept under
// name + "_" + N.
#pragma once

#include <string>

#include "platform/Files.h"

// The renames a move aside makes, known before any is made.
struct MoveAsidePlan {
    std::string backup;           // path + "_"
    std::string keptOlder;        // where an older backup at backup goes; empty when there is none
    bool noRoomForOlder = false;  // an older backup is there and no numbered name is free
};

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

MoveAsidePlan PlanMoveAside(plat::Files& files, const std::string& path);
// Makes the plan's renames: the older backup to its numbered name, then the
// file to path + "_". On failure every file is where it was (the older backup
// back under its own name, where that rename can be undone).
MoveAsideResult CarryOut(plat::Files& files, const std::string& path, const MoveAsidePlan& plan);
// Both in one.
MoveAsideResult MoveAside(plat::Files& files, const std::string& path);
