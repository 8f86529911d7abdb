// In-memory folder walking over a MemoryFileSystem, a console and a clock,
// with the faults a real tree shows while it is walked.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/FileTree.h"
#include "platform/memory/MemoryPlatform.h"

namespace plat::memory {

class MemoryFileTree : public FileTree {
public:
    explicit MemoryFileTree(MemoryFileSystem& files) : fs_(files) {}

    void SetAttributesOf(const std::string& path, std::uint32_t attributes);
    std::uint32_t AttributesOf(const std::string& path) const;
    // A folder link (symbolic link or junction) at path pointing to target.
    void AddLink(const std::string& path, const std::string& target);

    // Faults.
    // Listing the folder is refused, as for lack of rights.
    void DenyList(const std::string& folder) { denyList_.insert(fs_.Key(folder)); }
    // Right after the listing has shown the file, it is deleted, or held by
    // another program, as by a process racing the walk.
    void VanishWhenListed(const std::string& path) { vanish_.insert(fs_.Key(path)); }
    void LockWhenListed(const std::string& path) { lockListed_.insert(fs_.Key(path)); }
    // The listing of the folder stops with an error after this many entries.
    void BreakListing(const std::string& folder, int after) {
        breakAfter_[fs_.Key(folder)] = after;
    }

    // Observers, called after each successful move and each head read.
    std::function<void(const std::string& from, const std::string& to)> onMove;
    std::function<void(const std::string& path)> onRead;

    std::vector<std::string> removable;
    // Listings give each entry's file index, as local volumes do; some
    // network file systems do not.
    bool indexInListings = true;
    // Paths of the files whose content was read, in order, and how many bytes.
    std::vector<std::pair<std::string, std::size_t>> reads;

    std::string FullPath(const std::string& path) override;
    PathKind Kind(const std::string& path) override;
    std::unique_ptr<DirListing> List(const std::string& folder, IoResult& result) override;
    IoResult Identity(const std::string& path, FileId& id) override;
    IoResult ReadHead(const std::string& path, std::size_t max, std::string& bytes) override;
    IoResult Info(const std::string& path, std::uint32_t& attributes, std::uint64_t& size) override;
    IoResult SetAttributes(const std::string& path, std::uint32_t attributes) override;
    IoResult Move(const std::string& from, const std::string& to, bool replace) override;
    IoResult WriteFile(const std::string& path, const std::string& bytes, bool replace) override;
    std::vector<std::string> RemovableDrives() override { return removable; }

private:
    class Listing;
    using Entry = MemoryFileSystem::Entry;
    // The path with every folder link along it replaced by its target.
    std::string Resolve(const std::string& path) const;
    Entry* Find(const std::string& path);
    MemoryFileSystem& fs_;
    std::set<std::string> denyList_, vanish_, lockListed_;
    std::map<std::string, int> breakAfter_;
};

class MemoryConsole : public Console {
public:
    bool interactive = false;
    bool interrupted = false;
    std::string text;                   // everything written
    std::vector<std::string> progress;  // progress lines, in order ("" clears)
    bool Interactive() override { return interactive; }
    void Write(const std::string& t) override { text += t; }
    void Progress(const std::string& line) override {
        if (interactive) progress.push_back(line);
    }
    bool Interrupted() override { return interrupted; }
};

class MemoryTimer : public Timer {
public:
    std::uint64_t now = 0;
    std::uint64_t step = 0;  // added after every reading
    std::string stamp = "20261216-083000";
    std::uint64_t Milliseconds() override {
        const std::uint64_t t = now;
        now += step;
        return t;
    }
    std::string FileStamp() override { return stamp; }
};

}  // namespace plat::memory
