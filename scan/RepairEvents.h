// The events of a sweep's repairs: each change a repair makes (or fails to
// make) is one event.
#pragma once

#include <string>

#include "scan/Services.h"

namespace scan {

// A file repaired (its virus forms cut out, or moved aside as the virus's
// alone): what was done, and where the original is kept.
void ReportRepaired(ScanServices& sys, const std::string& file, const std::string& done,
                    const std::string& original);
// A file or a Startup Suite that could not be repaired.
void ReportRepairFailed(ScanServices& sys, const std::string& what, const std::string& reason);
// Entries taken out of a Startup Suite (its registry key); the manifest puts
// them back.
void ReportSuiteRepaired(ScanServices& sys, const std::string& suite, const std::string& entries,
                         const std::string& manifest);

}  // namespace scan
