// Finds the current user's AutoCAD profiles in the registry and lists them.
#pragma once

#include <cstdint>
#include <string>

#include "app/MainState.h"

// Replaces every occurrence of old, searched from the left; inserted text is
// not searched again. An empty old leaves the text unchanged.
std::string ReplaceAll(const std::string& text, const std::string& old, const std::string& repl);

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

// Scans, then prints the versions and profiles found (the "显示 CAD信息" button).
// While protection is active it prints the records in hand without rescanning.
void InstallReport(Session& s);
