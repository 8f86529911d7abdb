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

// The release year in a version name, which goes into guard and suspect
// file names: its first run of exactly four ASCII digits ("AUTOCAD 2012 -
// ENGLISH" gives 2012); empty when there is none.
std::string YearOf(const std::string& versionName);

struct ScanContext {
    plat::Registry& CurrentUser;
    const std::string& UserProfileDir;
    const TOptions& Options;
};

// Appends the release's profiles to the list; returns the new record count.
std::int32_t ReadReleaseInstalls(const ScanContext& ctx, const std::string& release,
                                 TCADInstallInfList& list);

void ScanInstalls(const ScanContext& ctx, TCADInstallInfList& installs, std::int32_t& count);
