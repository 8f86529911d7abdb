// The command line of TovraneScan.
#pragma once

#include <string>
#include <vector>

namespace scan {

struct ScanOptions {
    std::vector<std::string> paths;
    bool removable = false;
    bool moveAside = false;
    bool judgedOnly = false;  // with moveAside: only findings a judged rule gave a verdict
    bool profiles = false;
    bool allUsers = false;  // with profiles: every local user's, not only this user's
    bool sweep = false;     // --sweep: what re-infects AutoCAD, for each profile
    bool repair = false;    // with sweep: repair what can be repaired
    bool help = false;
    std::string manifest;   // --manifest FILE (with --move-aside or --repair)
    std::string undo;       // --undo MANIFEST
    std::string json;       // --json FILE
    std::string lang;       // --lang zh|en; empty: the user's UI language
    bool pause = false;     // --pause: wait for a key at the end (a console of its own)
    std::string stopEvent;  // --stop-event NAME: the starting program's stop request
};

extern const char kUsage[];

// False, with the reason in error, for a command line that asks for nothing or
// for things that do not go together.
bool ParseArgs(const std::vector<std::string>& args, ScanOptions& out, std::string& error);

}  // namespace scan
