// What the window shows of a scan of a drive that arrived: the scanner's
// JSON report made into the message area's lines and the tray notification.
#pragma once

#include <string>
#include <vector>

#include "scan/JsonValue.h"

namespace scan {

struct DriveReport {
    std::vector<std::string> lines;  // for the message area
    std::string notification;        // the tray notification's text
    std::string manifest;            // where the moves were recorded; empty when none
};

// drive: "E:". report: the scanner's JSON (null when it wrote none);
// exitCode: the scanner's.
DriveReport DescribeDriveScan(const std::string& drive, const JsonValue& report, int exitCode);

}  // namespace scan
