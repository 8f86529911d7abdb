// The four options and where they are kept.
#pragma once

#include "platform/Platform.h"

struct TOptions {
    bool AutoStart = false;
    bool AutoProtect = false;
    bool AutoKill = false;
    bool AutoHide = false;
};

// The options live in HKEY_LOCAL_MACHINE\Software\Pellworth\Tovrane. A user
// who may not write there keeps them under the same path in
// HKEY_CURRENT_USER, which then takes precedence for that user. The 32-bit
// release on 64-bit Windows sees the machine-wide key through the WOW64 view:
// HKLM\SOFTWARE\WOW6432Node\Pellworth\Tovrane is where a deployment (a Group
// Policy registry preference, say) must write it.
constexpr const char* kOptionsKey = "Software\\Pellworth\\Tovrane";

// Leaves the options unchanged when no key can be opened; a missing value or
// one of another type gives the first-run defaults (false, false, true, false).
void LoadOptions(plat::Registry& machine, plat::Registry& user, TOptions& options);

// Writes the machine-wide values, or this user's when those cannot be written.
void SaveOptions(plat::Registry& machine, plat::Registry& user, const TOptions& options);
