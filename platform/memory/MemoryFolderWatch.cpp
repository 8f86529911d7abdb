/*
 * Stands in for folder watches in tests. Watch hands out ids that only grow, unless FailWatch
 * named the folder. The test calls Changed, Overflow or Lose, and each queues an event tagged with
 * the id of the watch on that folder, compared in ASCII upper case; the event is dropped when no
 * watch matches. Take hands the whole queue over and empties it. Unwatch drops one watch's queued
 * events, and StopAll drops every watch and event.
 */
#include "platform/memory/MemoryFolderWatch.h"

#include "platform/Paths.h"
#include "platform/Text.h"

namespace plat::memory {

// Scans the watches in id order and returns the first whose upper-cased folder equals the key. Ids
// start at 1, so 0 can safely mean no watch.
int MemoryFolderWatch::Find(const std::string& folder) const {
    const std::string key = text::UpperAscii(folder);
    for (const auto& [id, watched] : watches_)
        if (text::UpperAscii(watched) == key) return id;
    return 0;
}

void MemoryFolderWatch::Add(const std::string& folder, FolderEvent event) {
    event.watch = Find(folder);
    if (event.watch != 0) events_.push_back(std::move(event));
}

// The folder is everything before the last backslash, so "C:\A\b.txt" reports to a watch of
// "C:\A". A path with no backslash gives an empty folder, which matches only a watch of "".
void MemoryFolderWatch::Changed(const std::string& path, bool gone) {
    const size_t slash = path.rfind('\\');
    FolderEvent e;
    e.name = LeafName(path);
    e.gone = gone;
    Add(slash == std::string::npos ? std::string() : path.substr(0, slash), std::move(e));
}

void MemoryFolderWatch::Overflow(const std::string& folder) {
    FolderEvent e;
    e.kind = FolderEvent::Kind::Overflow;
    Add(folder, std::move(e));
}

void MemoryFolderWatch::Lose(const std::string& folder, const IoResult& why) {
    FolderEvent e;
    e.kind = FolderEvent::Kind::Lost;
    e.why = why;
    // The id is taken before Add so the Lost event is still queued under it; with no watch it is
    // 0, and erasing 0 removes nothing.
    const int id = Find(folder);
    Add(folder, std::move(e));
    watches_.erase(id);  // a lost watch reports nothing more
}

void MemoryFolderWatch::FailWatch(const std::string& folder) {
    fail_.insert(text::UpperAscii(folder));
}

std::vector<std::string> MemoryFolderWatch::Watched() const {
    std::vector<std::string> folders;
    for (const auto& entry : watches_) folders.push_back(entry.second);
    return folders;
}

int MemoryFolderWatch::Watch(const std::string& folder, IoResult& result) {
    if (fail_.count(text::UpperAscii(folder))) {
        result = IoResult::Fail(IoStatus::Failed, "The request is not supported.");
        return 0;
    }
    result = IoResult();
    // Since next_ never goes back, an id from an ended watch is never given to a new one.
    watches_[next_] = folder;
    return next_++;
}

void MemoryFolderWatch::Unwatch(int watch) {
    watches_.erase(watch);
    // Queued events of the ended watch go too, so Take never returns them.
    std::vector<FolderEvent> kept;
    for (FolderEvent& e : events_)
        if (e.watch != watch) kept.push_back(std::move(e));
    events_.swap(kept);
}

void MemoryFolderWatch::StopAll() {
    watches_.clear();
    events_.clear();
}

std::vector<FolderEvent> MemoryFolderWatch::Take() {
    std::vector<FolderEvent> taken;
    taken.swap(events_);
    return taken;
}

}  // namespace plat::memory
