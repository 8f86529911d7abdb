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

}  // namespace scan
