#include "log/Events.h"

#include <algorithm>

namespace events {

const Definition* Find(std::uint32_t id) {
    for (const Definition& d : kEvents)
        if (d.id == id) return &d;
    return nullptr;
}

void Report(plat::EventLog& log, Id id, const std::vector<std::string>& inserts) {
    const Definition* d = Find(id);
    log.Report(d ? d->type : plat::EventType::Error, id, inserts);
}

std::string PathList(const std::vector<std::string>& paths) {
    std::string out;
    const std::size_t n = std::min(paths.size(), kListCap);
    for (std::size_t i = 0; i < n; ++i) out += (i ? "\r\n" : "") + paths[i];
    return out;
}

}  // namespace events
