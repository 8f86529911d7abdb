// What the scanner runs on, and its exit codes.
#pragma once

#include <string>

#include "platform/Console.h"
#include "platform/Platform.h"
#include "platform/Text.h"

namespace scan {

struct ScanServices {
    // Made with the exact path rule: every operation on a file found names
    // the very entry the listing gave.
    plat::Files& Files;
    plat::Registry& CurrentUser;  // AutoCAD's profiles
    plat::Environment& Env;
    plat::Shell& Shell;  // where the log goes
    plat::Clock& Clock;
    plat::Console& Console;
    // HKEY_LOCAL_MACHINE, read only, in its 64-bit view where there is one:
    // the install folders. Without it none is known.
    plat::Registry* LocalMachine = nullptr;

    // One line of the report; a name's control characters are escaped.
    void Line(const std::string& text) { Console.Write(text::EscapeControls(text) + "\n"); }
};

// Said when the moves of a run cannot be recorded.
constexpr const char* kNoLog =
    "warning: Log.txt cannot be written, here or in the user's own folder: this run is not "
    "recorded.";

constexpr int kExitNothingFound = 0;
constexpr int kExitFound = 1;
constexpr int kExitFailed = 2;  // the walk could not finish, or an action failed

}  // namespace scan
