// --profiles: each AutoCAD profile of the current user, with its support
// folder, Tovrane's guards there, and AutoCAD's own defences.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "discovery/InstallInf.h"
#include "scan/Services.h"

namespace scan {

// The value to set where a defence stands weaker than it could, else nullopt.
// TRUSTEDPATHS is weak where it trusts a whole drive; SECUREREMOTEACCESS
// anywhere but at 1.
std::optional<std::string> SaferValue(const std::string& variable, const std::string& value);

// A value of a profile's Variables key as text (REG_DWORD in decimal, text as
// stored); nullopt when it is not set, or cannot be read (problem says why).
std::optional<std::string> ReadVariable(plat::RegKey* key, const std::string& name,
                                        std::string& problem);

// The guard Tovrane writes under this file name in the record's support
// folder, as its bytes on disk; empty for a name that is none of the guards.
// acad.mnl has two: with and without the clean-up routine.
std::vector<std::string> GuardBytes(plat::Files& files, const TCADInstallInf& r,
                                    const std::string& fileName);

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
