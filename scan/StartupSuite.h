// A profile's Startup Suite (...\Profiles\<profile>\Dialogs\Appload\Startup):
// NumStartup, the count as text, and 1Startup, 2Startup, ... naming the
// files AutoCAD loads with every drawing. Taking entries out numbers the rest
// again; every value written is recorded before and after, so that undo puts
// the suite back exactly.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "scan/Manifest.h"

namespace scan {

struct StartupSuite {
    std::string key;       // below HKEY_CURRENT_USER
    bool present = false;  // the key is there
    // NumStartup counts 1Startup..NStartup, each there and text, and no other
    // numbered entry is there: only then are entries taken out.
    bool regular = false;
    std::string problem;  // why it is not regular, or cannot be read
    SettingValue count;
    std::vector<SettingValue> entries;  // 1Startup.. in order, as far as they are there
};

StartupSuite ReadStartupSuite(plat::Registry& user, const std::string& key);

// The settings that take these entries (0-based) out of a regular suite and
// number the rest again: every value of the suite, before and after.
std::vector<ManifestEntry> RemovalSettings(const StartupSuite& suite,
                                           const std::vector<size_t>& remove);

// Writes each setting's value after (or before, with back); false with the
// reason when a value cannot be written.
bool ApplySettings(plat::Registry& user, const std::vector<ManifestEntry>& settings, bool back,
                   std::string& why);

// Where the suite's values stand against the settings: all as after, all as
// before, or any as neither (changed since).
enum class SuiteState { After, Before, Mixed, Other };
SuiteState StateOf(plat::Registry& user, const std::vector<ManifestEntry>& settings);

}  // namespace scan
