// Folder watches for native tests: the test tells what changed, as a watch
// on Windows would report it, and the events wait until taken.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/FolderWatch.h"

namespace plat::memory {

class MemoryFolderWatch : public FolderWatch {
public:
    // What a watch of the file's folder reports; nothing when no watch has
    // that folder. Folders compare as Windows compares them (ASCII case).
    void Changed(const std::string& path, bool gone = false);
    void Overflow(const std::string& folder);
    void Lose(const std::string& folder, const IoResult& why);
    // Watching the folder fails, as on a file system that cannot tell changes.
    void FailWatch(const std::string& folder);

    // The folders watched now, in the order their watches began.
    std::vector<std::string> Watched() const;
    size_t Waiting() const { return events_.size(); }

    int Watch(const std::string& folder, IoResult& result) override;
    void Unwatch(int watch) override;
    void StopAll() override;
    std::vector<FolderEvent> Take() override;

private:
    // The watch of a folder, 0 when there is none.
    int Find(const std::string& folder) const;
    void Add(const std::string& folder, FolderEvent event);

    std::map<int, std::string> watches_;  // by id, which grows
    std::set<std::string> fail_;          // upper-cased
    std::vector<FolderEvent> events_;
    int next_ = 1;
};

}  // namespace plat::memory
