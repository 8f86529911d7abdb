// The walk through the current user's AutoCAD keys that finds the profiles.
#pragma once

#include <cstdint>
#include <string>

#include "discovery/InstallInf.h"
#include "platform/Platform.h"
#include "settings/Options.h"

// AutoCAD's per-user key: release\product\Profiles\profile below it.
constexpr const char* kAutoCadKey = "Software\\Autodesk\\AutoCAD";

// "AUTOCAD 2008" from a support path holding "...\AutoCAD 2008\...", else "".
std::string ExtractVersionName(const std::string& text);

// The last four characters of the version name, which go into guard and
// suspect file names; empty when they hold a character that a file name
// cannot (registry text such as "AUTOCAD 2009;E:" would name a stream or a
// path outside the folder).
std::string UsableYear(const std::string& versionName);

struct ScanContext {
    plat::Registry& CurrentUser;
    const std::string& UserProfileDir;
    const TOptions& Options;
};

// Appends the release's profiles to the list; returns the new record count.
std::int32_t ReadReleaseInstalls(const ScanContext& ctx, const std::string& release,
                                 TCADInstallInfList& list);

void ScanInstalls(const ScanContext& ctx, TCADInstallInfList& installs, std::int32_t& count);
