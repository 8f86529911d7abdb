/*
 * Writes repair outcomes to the event log. Each function passes its strings, in order, as the
 * fields of one events::Report call with its own fixed event id through sys.Events.
 */
#include "scan/RepairEvents.h"

#include "log/Events.h"

namespace scan {

void ReportRepaired(ScanServices& sys, const std::string& file, const std::string& done,
                    const std::string& original) {
    events::Report(sys.Events, events::kScanRepaired, {file, done, original});
}

void ReportRepairFailed(ScanServices& sys, const std::string& what, const std::string& reason) {
    events::Report(sys.Events, events::kScanRepairFailed, {what, reason});
}

void ReportSuiteRepaired(ScanServices& sys, const std::string& suite, const std::string& entries,
                         const std::string& manifest) {
    events::Report(sys.Events, events::kScanSuiteRepaired, {suite, entries, manifest});
}

}  // namespace scan
