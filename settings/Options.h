// The options and where they are kept.
#pragma once

#include <bitset>
#include <cstddef>

#include "platform/Platform.h"

struct TOptions {
    bool AutoStart = false;
    bool AutoProtect = false;
    bool AutoKill = false;
    bool AutoHide = false;
    // A removable drive plugged in: its judged findings are moved aside, not
    // only reported.
    bool AutoScanMove = false;
};

// One row per option, in the order they are read, written and shown: its
// registry value (also the policy's), its field, the caption of its check
// box, and its first-run value. An option more is a field and a row more.
// The first four are read together: when one is missing (a first run) all
// four take their first-run values. A later one is read on its own, so that
// options stored before it existed stay as they were.
struct OptionValue {
    const char* name;
    bool TOptions::*field;
    const char* caption;
    bool firstRun;
    bool alone;
};
inline constexpr OptionValue kOptionValues[] = {
    {"AutoStart", &TOptions::AutoStart, "随系统启动", false, false},
    {"AutoProtect", &TOptions::AutoProtect, "启动后自动开启保护", false, false},
    {"AutoKill", &TOptions::AutoKill, "保护时主动杀毒", true, false},
    {"AutoHide", &TOptions::AutoHide, "启动保护后自动隐藏", false, false},
    {"AutoScanMove", &TOptions::AutoScanMove, "插入U盘时自动处理", false, true},
};
constexpr std::size_t kOptionCount = sizeof kOptionValues / sizeof kOptionValues[0];

// The options live in HKEY_LOCAL_MACHINE\Software\Pellworth\Tovrane. A user
// who may not write there keeps them under the same path in
// HKEY_CURRENT_USER, which then takes precedence for that user. The 32-bit
// release on 64-bit Windows sees the machine-wide key through the WOW64 view:
// HKLM\SOFTWARE\WOW6432Node\Pellworth\Tovrane is where a deployment (a Group
// Policy registry preference, say) must write it.
constexpr const char* kOptionsKey = "Software\\Pellworth\\Tovrane";

// Group Policy's place for the same values (the ADMX template in installer/
// writes there). A value set there wins over the stored one: first the
// machine's (HKLM, read in the 64-bit view, which is the key WOW64 shares
// between both bitnesses), then the user's (HKCU).
constexpr const char* kPolicyKey = "Software\\Policies\\Pellworth\\Tovrane";

// Leaves the options unchanged when no key can be opened; a missing value or
// one of another type gives the first-run defaults (false, false, true, false).
void LoadOptions(plat::Registry& machine, plat::Registry& user, TOptions& options);

// Writes the machine-wide values, or this user's when those cannot be written.
void SaveOptions(plat::Registry& machine, plat::Registry& user, const TOptions& options);

// What policy sets: which options (by row of kOptionValues) and to what.
struct OptionPolicy {
    std::bitset<kOptionCount> set;
    TOptions values;
    bool Sets(std::size_t row) const { return set.test(row); }
};

// A REG_DWORD under kPolicyKey sets its option (not 0 is true); anything
// else there, or no key, sets nothing. The machine's value wins.
OptionPolicy ReadOptionPolicy(plat::Registry& machinePolicies, plat::Registry& userPolicies);

// The options in force: the stored ones with what policy sets put over them.
TOptions WithPolicy(const TOptions& stored, const OptionPolicy& policy);

// The stored options after the user chose `chosen` in the panel: each option
// policy does not set takes the user's choice, each that policy sets keeps
// its stored value, so that the policy's value is never written and the
// user's own comes back once the policy goes.
TOptions ChosenOptions(const TOptions& stored, const TOptions& chosen, const OptionPolicy& policy);
