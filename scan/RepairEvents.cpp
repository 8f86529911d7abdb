#include "scan/RepairEvents.h"

#include "log/Events.h"

namespace scan {

void ReportRepaired(ScanServices& sys, const std::string& profile, const std::string& setting,
                    const std::string& oldValue, const std::string& newValue) {
    events::Report(sys.Events, events::kScanRepaired, {profile, setting, oldValue, newValue});
}

void ReportRepairFailed(ScanServices& sys, const std::string& profile, const std::string& setting,
                        const std::string& reason) {
    events::Report(sys.Events, events::kScanRepairFailed, {profile, setting, reason});
}

}  // namespace scan
