#include "session/Session.h"

#include "platform/Text.h"

bool ProcessedDirSet::IsProcessedDir(const std::string& folder) {
    const std::string key = text::UpperAscii(folder);
    for (auto it = dirs_.rbegin(); it != dirs_.rend(); ++it)
        if (*it == key) return true;
    dirs_.push_back(key);
    return false;
}
