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
    bool sweep = false;   // --sweep: what re-infects AutoCAD, for each profile
    bool repair = false;  // with sweep: repair what can be repaired
    bool help = false;
    std::string manifest;  // --manifest FILE (with --move-aside or --repair)
    std::string undo;      // --undo MANIFEST
    std::string json;      // --json FILE
};

extern const char kUsage[];

// False, with the reason in error, for a command line that asks for nothing or
// for things that do not go together.
bool ParseArgs(const std::vector<std::string>& args, ScanOptions& out, std::string& error);

}  // namespace scan
