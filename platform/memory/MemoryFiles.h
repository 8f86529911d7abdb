// Files and folders in memory, for native tests: a tree of drives, folders,
// files and folder links, read through the same path rules as the real one,
// with the faults a real tree shows.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace plat::memory {

class MemoryFiles : public Files {
public:
    explicit MemoryFiles(PathRule rule = PathRule::Windows);
    MemoryFiles(MemoryFiles&&) noexcept;
    MemoryFiles& operator=(MemoryFiles&&) noexcept;
    ~MemoryFiles() override;

    // Relative paths are taken from here; "\x" from the root of its drive.
    std::string currentDir = "C:\\Tovrane";

    // Building the tree. These take every name exactly as written (as an
    // attacker's tool can make them) and create missing folders on the way.
    void AddDir(const std::string& path);
    // Creates or replaces the file with these bytes.
    void AddFile(const std::string& path, const std::string& bytes);
    // A folder link (symbolic link or junction) at path pointing to target.
    void AddLink(const std::string& path, const std::string& target);
    void SetAttributesOf(const std::string& path, std::uint32_t attributes);
    std::uint32_t AttributesOf(const std::string& path) const;
    // Takes away the folder or file with all below it, a drive root too (as
    // a drive pulled out).
    void RemoveTree(const std::string& path);
    // The file's bytes; nullopt for a folder or nothing.
    std::optional<std::string> Bytes(const std::string& path) const;

    // Faults.
    void FailDelete(const std::string& path) { failDelete_.insert(Key(path)); }
    // Writing, appending and creating there fail, as for lack of rights.
    void FailWrite(const std::string& path) { failWrite_.insert(Key(path)); }
    // Nothing in the folder may be created, written, renamed, deleted or
    // have its attributes changed, as in a program folder for a standard
    // user; reading and listing work.
    void DenyWriteIn(const std::string& folder) { denyWriteIn_.insert(Key(folder)); }
    void FailRename(const std::string& path) { failRename_.insert(Key(path)); }
    // Another program holds the file open without sharing: every open,
    // read, write, delete and rename of it fails.
    void HoldByOther(const std::string& path) { held_.insert(Key(path)); }
    void ReleaseByOther(const std::string& path) { held_.erase(Key(path)); }
    // The folder and all in it go, locked files too, as another system
    // (a file server's own programs, Linux under Wine) may take them.
    void RemoveDir(const std::string& path);
    // Listing the folder is refused, as for lack of rights.
    void DenyList(const std::string& folder) { denyList_.insert(Key(folder)); }
    // Right after a listing has shown the file, it is deleted, or held by
    // another program, as by a process racing the walk.
    void VanishWhenListed(const std::string& path) { vanish_.insert(Key(path)); }
    void LockWhenListed(const std::string& path) { lockListed_.insert(Key(path)); }
    // The listing of the folder stops with an error after this many entries.
    void BreakListing(const std::string& folder, int after) { breakAfter_[Key(folder)] = after; }

    // Observers, called after each successful move and each open for reading.
    std::function<void(const std::string& from, const std::string& to)> onMove;
    std::function<void(const std::string& path)> onRead;
    // Called for each listing begun.
    std::function<void(const std::string& folder)> onList;

    std::vector<std::string> removable;
    // Listings give each entry's file index, as local volumes do; some
    // network file systems do not.
    bool indexInListings = true;
    // Every open for reading, in order: the path and how many bytes were read.
    std::vector<std::pair<std::string, std::size_t>> reads;

    // Locks handed out and not yet closed.
    size_t OpenLockCount() const { return locks_.size(); }
    bool IsLocked(const std::string& path) const;

    std::string FullPath(const std::string& path) override;
    PathKind Kind(const std::string& path) override;
    IoResult Info(const std::string& path, FileInfo& info) override;
    IoResult SetAttributes(const std::string& path, std::uint32_t attributes) override;
    // As on Windows, also for a file held open without sharing.
    IoResult SetWriteTime(const std::string& path, std::uint64_t writeTime) override;
    IoResult Identity(const std::string& path, FileId& id) override;
    IoResult FinalPath(const std::string& path, std::string& final) override;
    std::unique_ptr<DirListing> List(const std::string& folder, IoResult& result) override;
    std::vector<std::string> RemovableDrives() override { return removable; }
    std::unique_ptr<FileReader> OpenRead(const std::string& path, Share share,
                                         IoResult& result) override;
    IoResult WriteFile(const std::string& path, const std::string& bytes, bool replace) override;
    IoResult AppendLine(const std::string& path, const std::string& bytes) override;
    bool CanAppend(const std::string& path) override;
    IoResult CreateDirs(const std::string& path) override;
    IoResult Delete(const std::string& path) override;
    IoResult Move(const std::string& from, const std::string& to, bool replace) override;
    IoResult Replace(const std::string& target, const std::string& replacement,
                     const std::string& backup) override;
    FileLock OpenDenyWrite(const std::string& path) override;
    // Text is kept as given: the tests see the UTF-8 they wrote.
    std::string EncodeText(const std::string& utf8) override { return utf8; }
    std::string DecodeText(const std::string& bytes) override { return bytes; }

protected:
    bool CloseLock(std::intptr_t handle) override;

private:
    struct Node;
    class Listing;
    class Reader;

    // The upper-cased absolute path of a path taken exactly (the fault sets).
    std::string Key(const std::string& path) const;
    // The node a path leads to, through the links along it (and the last
    // name's own link when followLast); null when there is none, also for a
    // path whose links lead round in a circle.
    Node* Find(const std::string& path, bool followLast, PathRule rule) const;
    Node* Find(const std::string& path, bool followLast) const {
        return Find(path, followLast, rule_);
    }
    // Where an entry of this path stands: the folder it goes into (null when
    // there is no such folder), its name, and what is there now.
    struct Slot {
        Node* parent = nullptr;
        std::string name;
        Node* node = nullptr;
    };
    Slot SlotOf(const std::string& path) const;
    Node* Make(Node* parent, const std::string& name, bool isDir);
    void Remove(Node* node);
    std::string PathOf(const Node* node) const;
    std::string KeyOf(const Node* node) const;
    bool Has(const std::set<std::string>& faults, const std::string& path, const Node* node) const;
    bool Blocked(const Node* node) const;
    // The folder is one that DenyWriteIn named.
    bool WriteDenied(const Node* folder) const;

    PathRule rule_;
    std::unique_ptr<Node> top_;  // holds the drive and share roots
    std::set<std::string> failDelete_, failWrite_, failRename_, held_, denyList_, vanish_,
        lockListed_, denyWriteIn_;
    std::map<std::string, int> breakAfter_;
    std::map<std::intptr_t, const Node*> locks_;
    std::intptr_t nextHandle_ = 1;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextSeq_ = 1;
    std::uint64_t clock_ = 0;  // write times, a second apart from 2026-01-01
};

}  // namespace plat::memory
