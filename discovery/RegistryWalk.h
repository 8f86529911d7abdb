// The walk through the current user's AutoCAD keys that finds the profiles.
#pragma once

#include <cstdint>
#include <string>

#include "discovery/InstallInf.h"
#include "platform/Platform.h"
#include "settings/Options.h"

// AutoCAD's per-user key: release\product\Profiles\profile below it.
constexpr const char* kAutoCadKey = "Software\\Autodesk\\AutoCAD";
// AutoCAD LT's, laid out the same way (R30\ACADLT-7107:804\Profiles\...).
constexpr const char* kAutoCadLtKey = "Software\\Autodesk\\AutoCAD LT";
// AutoCAD LT runs AutoLISP from this release on; older LT profiles are not
// taken. LT's release keys count one a year (R20 for LT 2014, R21 for LT
// 2015), so LT 2024 is R30.
constexpr int kFirstLispLtYear = 2024;

// The year of an LT release key ("R30" gives 2024); 0 when it is no such key.
int LtReleaseYear(const std::string& release);

// The profile's key below HKEY_CURRENT_USER.
std::string ProfileKey(const TCADInstallInf& r);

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
// lt: a release of AutoCAD LT (below kAutoCadLtKey), whose menu file names
// the support folder by its folder alone ("...\support\acadlt").
std::int32_t ReadReleaseInstalls(const ScanContext& ctx, const std::string& release,
                                 TCADInstallInfList& list, bool lt = false);

// Every profile of AutoCAD's releases in the registry's order, then those of
// AutoCAD LT from kFirstLispLtYear on.
void ScanInstalls(const ScanContext& ctx, TCADInstallInfList& installs, std::int32_t& count);

// The product's install folder: HKEY_LOCAL_MACHINE\SOFTWARE\Autodesk\<AutoCAD
// or AutoCAD LT>\<release>\<product>, value Location (as the ObjectARX guide
// names it) or else AcadLocation (as AutoLISP programs read it), for a
// 32-bit install below SOFTWARE\WOW6432Node. machine is the 64-bit view
// where there is one. folder is empty when none is found; problem says why
// a value there was not taken.
struct InstallFolder {
    std::string folder;
    std::string problem;
};
InstallFolder FindInstallFolder(plat::Registry& machine, const TCADInstallInf& r);
