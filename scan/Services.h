// What the scanner runs on, and its exit codes.
#pragma once

#include <string>

#include "platform/Console.h"
#include "platform/EventLog.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/UserHives.h"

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
    plat::EventLog& Events;  // the run's summary, its findings, moves and repairs
    // HKEY_LOCAL_MACHINE, read only, in its 64-bit view where there is one:
    // the install folders, and for --all-users the local users (the profile
    // list); their hives.
    plat::Registry& LocalMachine;
    plat::HiveLoader& Hives;

    // The report in Chinese (--lang zh, or Windows in Chinese).
    bool Chinese = false;

    // One line of the report; a name's control characters are escaped.
    void Line(const std::string& text) { Console.Write(text::EscapeControls(text) + "\n"); }
    // The line in the report's language.
    void Say(const std::string& english, const std::string& chinese) {
        Line(Chinese ? chinese : english);
    }
};

// Said when the moves of a run cannot be recorded.
constexpr const char* kNoLog =
    "warning: Log.txt cannot be written, here or in the user's own folder: this run is not "
    "recorded.";

constexpr int kExitNothingFound = 0;
constexpr int kExitFound = 1;
constexpr int kExitFailed = 2;  // the walk could not finish, or an action failed

}  // namespace scan
