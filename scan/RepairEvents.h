// The events of a repair of an AutoCAD profile's defences: each change a
// repair makes (or fails to make) is one event, beside the run's summary.
#pragma once

#include <string>

#include "scan/Services.h"

namespace scan {

void ReportRepaired(ScanServices& sys, const std::string& profile, const std::string& setting,
                    const std::string& oldValue, const std::string& newValue);
void ReportRepairFailed(ScanServices& sys, const std::string& profile, const std::string& setting,
                        const std::string& reason);

}  // namespace scan
