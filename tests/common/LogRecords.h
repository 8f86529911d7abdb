// The activity log's records as the tests read them.
#pragma once

#include <string>
#include <vector>

#include "platform/Text.h"

// The records of a log's text, each as "event->\"detail\"" without its time
// stamp and final blank, in order.
inline std::vector<std::string> LogRecords(const std::string& text) {
    std::vector<std::string> events;
    for (const std::string& line : text::SplitLines(text)) {
        const size_t at = line.find(" : ");
        if (at == std::string::npos || line.size() < at + 5) continue;
        events.push_back(line.substr(at + 3, line.size() - at - 4));
    }
    return events;
}
