// --profiles: each AutoCAD profile of the current user, with its support
// folder, Tovrane's guards there, and AutoCAD's own defences.
#pragma once

#include <optional>
#include <string>

#include "scan/Services.h"

namespace scan {

// The value to set where a defence stands weaker than it could, else nullopt.
// TRUSTEDPATHS is weak where it trusts a whole drive.
std::optional<std::string> SaferValue(const std::string& variable, const std::string& value);

void ShowProfiles(ScanServices& sys);

}  // namespace scan
