// --profiles: each AutoCAD profile of the current user, with its support
// folder, Tovrane's guards there, and AutoCAD's own defences.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scan/Services.h"

namespace scan {

// The value to set where a defence stands weaker than it could, else nullopt.
// TRUSTEDPATHS is weak where it trusts a whole drive.
std::optional<std::string> SaferValue(const std::string& variable, const std::string& value);

void ShowProfiles(ScanServices& sys);

// A local user: the SID and the profile folder, from HKEY_LOCAL_MACHINE's
// profile list.
struct LocalUser {
    std::string sid;
    std::string profileDir;
};
// The people's accounts (S-1-5-21-...), not the system's own; %VARIABLES% in
// a profile folder are expanded from the environment.
std::vector<LocalUser> LocalUsers(ScanServices& sys);

// --profiles --all-users: every local user's profiles, each user's registry
// from HKEY_USERS or from the hive file, which is unloaded again before the
// next user's is loaded (also on Ctrl+C or an error). A hive that cannot be
// loaded is reported and skipped.
void ShowAllUsersProfiles(ScanServices& sys);

}  // namespace scan
