// Moving a finding aside in its own folder with the quick kill's convention:
// name -> name_. An older backup of that name is never destroyed: it is kept
// under the first free name_1, name_2, ...
#pragma once

#include <string>

#include "platform/FileTree.h"

namespace scan {

struct MoveAsideResult {
    plat::IoResult result;
    std::string backup;       // where the file went
    std::string olderKeptAs;  // where an older backup went, or empty
};

// Both renames are done, or neither.
MoveAsideResult MoveAside(plat::FileTree& tree, const std::string& path);

}  // namespace scan
