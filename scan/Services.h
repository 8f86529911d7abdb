// What the scanner runs on, and its exit codes.
#pragma once

#include <string>

#include "platform/Console.h"
#include "platform/FileTree.h"
#include "platform/Platform.h"

namespace scan {

struct ScanServices {
    plat::FileTree& Tree;
    plat::FileSystem& Files;      // Log.txt, guard files
    plat::Registry& CurrentUser;  // AutoCAD's profiles
    plat::Environment& Env;
    plat::Shell& Shell;  // where the log goes
    plat::Clock& Clock;  // log records
    plat::Console& Console;
    plat::Timer& Timer;

    void Line(const std::string& text) { Console.Write(text + "\n"); }
};

// Said when the moves of a run cannot be recorded.
constexpr const char* kNoLog =
    "warning: Log.txt cannot be written, here or in the user's own folder: this run is not "
    "recorded.";

constexpr int kExitNothingFound = 0;
constexpr int kExitFound = 1;
constexpr int kExitFailed = 2;  // the walk could not finish, or an action failed

}  // namespace scan
