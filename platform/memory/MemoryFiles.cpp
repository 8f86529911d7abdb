#include "platform/memory/MemoryFiles.h"

#include <algorithm>

#include "platform/Paths.h"
#include "platform/Text.h"

namespace plat::memory {

namespace {

const char kNoFile[] = "The system cannot find the file specified.";
const char kNoPath[] = "The system cannot find the path specified.";
const char kDenied[] = "Access is denied.";
const char kInUse[] =
    "The process cannot access the file because it is being used by another process.";

IoResult Fail(IoStatus s, const char* text) { return IoResult::Fail(s, text); }

// Links along a path are followed this many times at most; more is a circle.
constexpr int kMaxHops = 64;

// Write times count seconds from 2026-01-01 00:00 UTC, in FILETIME units, so
// that a test can stamp a file a day earlier or later than another.
constexpr std::uint64_t kFirstWriteTime = 134116992000000000ull;
constexpr std::uint64_t kSecond = 10000000ull;

}  // namespace

struct MemoryFiles::Node {
    std::string name;  // as first written; a root's is its root text
    bool isDir = false;
    std::string bytes;
    std::uint32_t attributes = 0;  // FILE_ATTRIBUTE_* bits besides the folder bit
    std::uint64_t id = 0;          // file index
    std::uint64_t seq = 0;         // creation order = listing order
    std::uint64_t writeTime = 0;
    std::uint32_t volume = 0;  // of a root
    std::string link;          // a folder link's target, taken as given
    Node* parent = nullptr;
    std::map<std::string, std::unique_ptr<Node>> children;  // by upper-cased name
};

class MemoryFiles::Listing : public DirListing {
public:
    Listing(MemoryFiles& files, const Node* folder, int breakAfter)
        : files_(files), folder_(files.PathOf(folder)), breakAfter_(breakAfter) {
        std::vector<const Node*> kids;
        for (const auto& child : folder->children) kids.push_back(child.second.get());
        std::sort(kids.begin(), kids.end(),
                  [](const Node* a, const Node* b) { return a->seq < b->seq; });
        for (const Node* kid : kids) names_.push_back(kid->name);
    }

    bool Next(DirEntry& entry) override {
        while (next_ < names_.size()) {
            if (breakAfter_ >= 0 && shown_ >= breakAfter_) {
                status_ = IoResult::Fail(IoStatus::Failed, "The network connection was lost.");
                return false;
            }
            const std::string path = ChildPath(folder_, names_[next_++]);
            const Node* e = files_.Find(path, false, PathRule::Exact);
            if (!e) continue;  // gone since the listing began
            entry.name = e->name;
            entry.attributes = e->attributes;
            if (e->isDir) entry.attributes |= kAttrDirectory;
            if (!e->link.empty()) entry.attributes |= kAttrReparsePoint;
            entry.size = e->isDir ? 0 : e->bytes.size();
            entry.writeTime = e->writeTime;
            entry.hasIndex = files_.indexInListings;
            entry.index = entry.hasIndex ? e->id : 0;
            ++shown_;
            if (files_.vanish_.count(files_.KeyOf(e)))
                files_.Remove(const_cast<Node*>(e));
            else if (files_.lockListed_.count(files_.KeyOf(e)))
                files_.held_.insert(files_.KeyOf(e));
            return true;
        }
        return false;
    }
    IoResult Status() const override { return status_; }

private:
    MemoryFiles& files_;
    std::string folder_;
    std::vector<std::string> names_;
    size_t next_ = 0;
    int breakAfter_;
    int shown_ = 0;
    IoResult status_;
};

class MemoryFiles::Reader : public FileReader {
public:
    Reader(MemoryFiles& files, const Node* node, const std::string& path)
        : files_(files), key_(files.KeyOf(node)), read_(files.reads.size()) {
        files.reads.emplace_back(path, 0);
    }
    std::uint64_t Size() const override {
        const Node* n = Current();
        return n ? n->bytes.size() : 0;
    }
    IoResult Read(std::uint64_t offset, std::size_t max, std::string& bytes) override {
        const Node* n = Current();
        if (!n) return Fail(IoStatus::Failed, "The file was deleted while it was open.");
        bytes = offset < n->bytes.size() ? n->bytes.substr(static_cast<size_t>(offset), max)
                                         : std::string();
        files_.reads[read_].second += bytes.size();
        return IoResult();
    }

private:
    // The file stays readable while open; a rename or delete meanwhile is
    // what another program may do to a file shared with it.
    const Node* Current() const { return files_.Find(key_, true, PathRule::Exact); }
    MemoryFiles& files_;
    std::string key_;
    size_t read_;  // its entry in reads
};

MemoryFiles::MemoryFiles(PathRule rule) : rule_(rule), top_(std::make_unique<Node>()) {
    top_->isDir = true;
    AddDir(currentDir);
}

MemoryFiles::MemoryFiles(MemoryFiles&&) noexcept = default;
MemoryFiles& MemoryFiles::operator=(MemoryFiles&&) noexcept = default;
MemoryFiles::~MemoryFiles() = default;

std::string MemoryFiles::Key(const std::string& path) const {
    return text::UpperAscii(FullPathFrom(currentDir, path, PathRule::Exact));
}

std::string MemoryFiles::PathOf(const Node* node) const {
    std::vector<const Node*> chain;
    for (const Node* n = node; n && n != top_.get(); n = n->parent) chain.push_back(n);
    PathParts parts;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it == chain.rbegin())
            parts.root = (*it)->name;
        else
            parts.names.push_back((*it)->name);
    }
    return JoinPath(parts);
}

std::string MemoryFiles::KeyOf(const Node* node) const { return text::UpperAscii(PathOf(node)); }

MemoryFiles::Node* MemoryFiles::Find(const std::string& path, bool followLast,
                                     PathRule rule) const {
    if (path.empty()) return nullptr;
    PathParts parts = SplitPath(FullPathFrom(currentDir, path, rule));
    for (int hops = 0; hops <= kMaxHops; ++hops) {
        auto root = top_->children.find(text::UpperAscii(parts.root));
        if (root == top_->children.end()) return nullptr;
        Node* node = root->second.get();
        bool jumped = false;
        for (size_t i = 0; i < parts.names.size(); ++i) {
            auto child = node->children.find(text::UpperAscii(parts.names[i]));
            if (child == node->children.end()) return nullptr;
            node = child->second.get();
            const bool last = i + 1 == parts.names.size();
            if (!node->link.empty() && (!last || followLast)) {
                // The rest of the path continues from the link's target.
                PathParts next = SplitPath(FullPathFrom(currentDir, node->link, PathRule::Exact));
                next.names.insert(next.names.end(), parts.names.begin() + i + 1, parts.names.end());
                parts = std::move(next);
                jumped = true;
                break;
            }
        }
        if (!jumped) return node;
    }
    return nullptr;  // links that lead to one another
}

MemoryFiles::Slot MemoryFiles::SlotOf(const std::string& path) const {
    Slot slot;
    PathParts parts = SplitPath(FullPathFrom(currentDir, path, rule_));
    if (parts.names.empty()) return slot;
    slot.name = parts.names.back();
    parts.names.pop_back();
    Node* parent = Find(JoinPath(parts), true, PathRule::Exact);
    if (!parent || !parent->isDir) return slot;
    slot.parent = parent;
    auto it = parent->children.find(text::UpperAscii(slot.name));
    if (it != parent->children.end()) slot.node = it->second.get();
    return slot;
}

MemoryFiles::Node* MemoryFiles::Make(Node* parent, const std::string& name, bool isDir) {
    auto node = std::make_unique<Node>();
    node->name = name;
    node->isDir = isDir;
    node->id = nextId_++;
    node->seq = nextSeq_++;
    node->writeTime = kFirstWriteTime + ++clock_ * kSecond;
    node->parent = parent;
    Node* made = node.get();
    parent->children[text::UpperAscii(name)] = std::move(node);
    return made;
}

void MemoryFiles::Remove(Node* node) {
    for (auto it = locks_.begin(); it != locks_.end();)
        it = it->second == node ? locks_.erase(it) : std::next(it);
    node->parent->children.erase(text::UpperAscii(node->name));
}

bool MemoryFiles::Has(const std::set<std::string>& faults, const std::string& path,
                      const Node* node) const {
    return faults.count(text::UpperAscii(FullPathFrom(currentDir, path, rule_))) ||
           (node && faults.count(KeyOf(node)));
}

bool MemoryFiles::Blocked(const Node* node) const {
    if (held_.count(KeyOf(node))) return true;
    for (const auto& lock : locks_)
        if (lock.second == node) return true;
    return false;
}

bool MemoryFiles::WriteDenied(const Node* folder) const {
    return folder && denyWriteIn_.count(KeyOf(folder)) > 0;
}

bool MemoryFiles::IsLocked(const std::string& path) const {
    const Node* node = Find(path, true, PathRule::Exact);
    for (const auto& lock : locks_)
        if (node && lock.second == node) return true;
    return false;
}

void MemoryFiles::AddDir(const std::string& path) {
    const PathParts parts = SplitPath(FullPathFrom(currentDir, path, PathRule::Exact));
    const std::string rootKey = text::UpperAscii(parts.root);
    auto root = top_->children.find(rootKey);
    Node* node;
    if (root == top_->children.end()) {
        node = Make(top_.get(), parts.root, true);
        // A drive's volume is its letter, a share's a number of its own.
        node->volume = parts.root.size() == 3 ? static_cast<unsigned char>(rootKey[0])
                                              : static_cast<std::uint32_t>(0x10000 + node->id);
    } else {
        node = root->second.get();
    }
    for (const std::string& name : parts.names) {
        auto child = node->children.find(text::UpperAscii(name));
        node = child != node->children.end() ? child->second.get() : Make(node, name, true);
    }
}

void MemoryFiles::AddFile(const std::string& path, const std::string& bytes) {
    PathParts parts = SplitPath(FullPathFrom(currentDir, path, PathRule::Exact));
    const std::string name = parts.names.back();
    parts.names.pop_back();
    AddDir(JoinPath(parts));
    Node* parent = Find(JoinPath(parts), true, PathRule::Exact);
    auto it = parent->children.find(text::UpperAscii(name));
    Node* node = it != parent->children.end() ? it->second.get() : Make(parent, name, false);
    node->bytes = bytes;
    node->writeTime = kFirstWriteTime + ++clock_ * kSecond;
}

void MemoryFiles::AddLink(const std::string& path, const std::string& target) {
    AddDir(path);
    Find(path, false, PathRule::Exact)->link = target;
}

void MemoryFiles::SetAttributesOf(const std::string& path, std::uint32_t attributes) {
    if (Node* n = Find(path, true, PathRule::Exact)) n->attributes = attributes & ~kAttrDirectory;
}

std::uint32_t MemoryFiles::AttributesOf(const std::string& path) const {
    const Node* n = Find(path, true, PathRule::Exact);
    return n ? n->attributes : 0;
}

void MemoryFiles::RemoveDir(const std::string& path) {
    Node* n = Find(path, false, PathRule::Exact);
    if (!n || !n->isDir || n->parent == top_.get()) return;
    std::vector<Node*> below = {n};
    for (size_t i = 0; i < below.size(); ++i)
        for (auto& child : below[i]->children) below.push_back(child.second.get());
    for (auto it = locks_.begin(); it != locks_.end();)
        it = std::find(below.begin(), below.end(), it->second) != below.end() ? locks_.erase(it)
                                                                              : std::next(it);
    n->parent->children.erase(text::UpperAscii(n->name));
}

void MemoryFiles::RemoveTree(const std::string& path) {
    Node* n = Find(path, false, PathRule::Exact);
    if (!n) return;
    // Locks on anything below go with it.
    for (auto it = locks_.begin(); it != locks_.end();) {
        const Node* p = it->second;
        while (p && p != n) p = p->parent;
        it = p ? locks_.erase(it) : std::next(it);
    }
    n->parent->children.erase(text::UpperAscii(n->name));
}

std::optional<std::string> MemoryFiles::Bytes(const std::string& path) const {
    const Node* n = Find(path, true, PathRule::Exact);
    if (!n || n->isDir) return std::nullopt;
    return n->bytes;
}

std::string MemoryFiles::FullPath(const std::string& path) {
    return FullPathFrom(currentDir, path, rule_);
}

PathKind MemoryFiles::Kind(const std::string& path) {
    const Node* n = Find(path, false);
    if (!n) return PathKind::None;
    return n->isDir ? PathKind::Folder : PathKind::File;
}

IoResult MemoryFiles::Info(const std::string& path, FileInfo& info) {
    const Node* n = Find(path, false);
    if (!n) return Fail(IoStatus::NotFound, kNoFile);
    info.attributes =
        n->attributes | (n->isDir ? kAttrDirectory : 0) | (n->link.empty() ? 0 : kAttrReparsePoint);
    info.size = n->isDir ? 0 : n->bytes.size();
    info.writeTime = n->writeTime;
    return IoResult();
}

IoResult MemoryFiles::SetAttributes(const std::string& path, std::uint32_t attributes) {
    Node* n = Find(path, false);
    if (!n) return Fail(IoStatus::NotFound, kNoFile);
    if (WriteDenied(n->parent)) return Fail(IoStatus::AccessDenied, kDenied);
    n->attributes = attributes & ~(kAttrDirectory | kAttrReparsePoint);
    return IoResult();
}

IoResult MemoryFiles::SetWriteTime(const std::string& path, std::uint64_t writeTime) {
    Node* n = Find(path, false);
    if (!n) return Fail(IoStatus::NotFound, kNoFile);
    n->writeTime = writeTime;
    return IoResult();
}

IoResult MemoryFiles::Identity(const std::string& path, FileId& id) {
    const Node* n = Find(path, true);
    if (!n) return Fail(IoStatus::NotFound, kNoFile);
    const Node* root = n;
    while (root->parent != top_.get()) root = root->parent;
    id.volume = root->volume;
    id.index = n->id;
    return IoResult();
}

IoResult MemoryFiles::FinalPath(const std::string& path, std::string& final) {
    const Node* n = Find(path, true);
    if (!n) return Fail(IoStatus::NotFound, kNoFile);
    final = PathOf(n);
    return IoResult();
}

std::unique_ptr<DirListing> MemoryFiles::List(const std::string& folder, IoResult& result) {
    const Node* dir = Find(folder, true);
    if (!dir) {
        result = Fail(IoStatus::NotFound, kNoPath);
        return nullptr;
    }
    if (!dir->isDir) {
        result = Fail(IoStatus::NotAFolder, "The directory name is invalid.");
        return nullptr;
    }
    if (Has(denyList_, folder, dir)) {
        result = Fail(IoStatus::AccessDenied, kDenied);
        return nullptr;
    }
    auto brk = breakAfter_.find(text::UpperAscii(FullPathFrom(currentDir, folder, rule_)));
    if (brk == breakAfter_.end()) brk = breakAfter_.find(KeyOf(dir));
    result = IoResult();
    if (onList) onList(folder);
    return std::make_unique<Listing>(*this, dir, brk == breakAfter_.end() ? -1 : brk->second);
}

std::unique_ptr<FileReader> MemoryFiles::OpenRead(const std::string& path, Share,
                                                  IoResult& result) {
    const Node* n = Find(path, true);
    if (!n) {
        result = Fail(IoStatus::NotFound, kNoFile);
        return nullptr;
    }
    if (n->isDir) {
        result = Fail(IoStatus::AccessDenied, kDenied);
        return nullptr;
    }
    if (held_.count(KeyOf(n))) {
        result = Fail(IoStatus::Locked, kInUse);
        return nullptr;
    }
    result = IoResult();
    auto reader = std::make_unique<Reader>(*this, n, path);
    if (onRead) onRead(path);  // which may take the file away: the reader keeps its name only
    return reader;
}

IoResult MemoryFiles::WriteFile(const std::string& path, const std::string& bytes, bool replace) {
    const Slot slot = SlotOf(path);
    Node* n = slot.node;
    if (!slot.parent) return Fail(IoStatus::NotFound, kNoPath);
    if (Has(failWrite_, path, n) || WriteDenied(slot.parent))
        return Fail(IoStatus::AccessDenied, kDenied);
    if (n) {
        if (!replace) return Fail(IoStatus::Exists, "The file exists.");
        if (n->isDir || (n->attributes & kAttrReadOnly))
            return Fail(IoStatus::AccessDenied, kDenied);
        if (Blocked(n)) return Fail(IoStatus::Locked, kInUse);
    } else {
        n = Make(slot.parent, slot.name, false);
    }
    n->bytes = bytes;
    n->writeTime = kFirstWriteTime + ++clock_ * kSecond;
    return IoResult();
}

IoResult MemoryFiles::AppendLine(const std::string& path, const std::string& bytes) {
    const Slot slot = SlotOf(path);
    Node* n = slot.node;
    if (!slot.parent) return Fail(IoStatus::NotFound, kNoPath);
    if (Has(failWrite_, path, n) || WriteDenied(slot.parent))
        return Fail(IoStatus::AccessDenied, kDenied);
    if (n && (n->isDir || (n->attributes & kAttrReadOnly)))
        return Fail(IoStatus::AccessDenied, kDenied);
    if (n && Blocked(n)) return Fail(IoStatus::Locked, kInUse);
    if (!n) n = Make(slot.parent, slot.name, false);
    if (!n->bytes.empty() && n->bytes.back() != '\r' && n->bytes.back() != '\n') n->bytes += "\r\n";
    n->bytes += bytes;
    n->writeTime = kFirstWriteTime + ++clock_ * kSecond;
    return IoResult();
}

bool MemoryFiles::CanAppend(const std::string& path) {
    const Slot slot = SlotOf(path);
    if (!slot.parent || Has(failWrite_, path, slot.node) || WriteDenied(slot.parent)) return false;
    return !(slot.node && (slot.node->isDir || Blocked(slot.node)));
}

IoResult MemoryFiles::CreateDirs(const std::string& path) {
    if (DirExists(path)) return IoResult();
    if (Has(failWrite_, path, nullptr) || WriteDenied(SlotOf(path).parent))
        return Fail(IoStatus::AccessDenied, kDenied);
    if (Find(path, true))
        return Fail(IoStatus::Exists, "Cannot create a file when that file already exists.");
    AddDir(FullPath(path));
    return IoResult();
}

IoResult MemoryFiles::Delete(const std::string& path) {
    Node* n = Find(path, false);
    if (!n || n->isDir) return Fail(IoStatus::NotFound, kNoFile);
    if (Blocked(n)) return Fail(IoStatus::Locked, kInUse);
    if (Has(failDelete_, path, n) || (n->attributes & kAttrReadOnly) || WriteDenied(n->parent))
        return Fail(IoStatus::AccessDenied, kDenied);
    Remove(n);
    return IoResult();
}

IoResult MemoryFiles::Move(const std::string& from, const std::string& to, bool replace) {
    Node* n = Find(from, false);
    if (!n || n->isDir) return Fail(IoStatus::NotFound, kNoFile);
    if (Blocked(n)) return Fail(IoStatus::Locked, kInUse);
    if (Has(failRename_, from, n)) return Fail(IoStatus::Failed, "The request failed.");
    const Slot slot = SlotOf(to);
    Node* parent = slot.parent;
    const std::string& name = slot.name;
    if (!parent) return Fail(IoStatus::NotFound, kNoPath);
    if (WriteDenied(n->parent) || WriteDenied(parent)) return Fail(IoStatus::AccessDenied, kDenied);
    if (slot.node && slot.node != n) {
        Node* target = slot.node;
        if (!replace)
            return Fail(IoStatus::Exists, "Cannot create a file when that file already exists.");
        if (target->isDir || (target->attributes & kAttrReadOnly) || Has(failDelete_, to, target))
            return Fail(IoStatus::AccessDenied, kDenied);
        if (Blocked(target)) return Fail(IoStatus::Locked, kInUse);
        Remove(target);
    }
    std::unique_ptr<Node> moving = std::move(n->parent->children[text::UpperAscii(n->name)]);
    n->parent->children.erase(text::UpperAscii(n->name));
    n->name = name;
    n->parent = parent;
    parent->children[text::UpperAscii(name)] = std::move(moving);
    if (onMove) onMove(from, to);
    return IoResult();
}

IoResult MemoryFiles::Replace(const std::string& target, const std::string& replacement,
                              const std::string& backup) {
    Node* old = Find(target, false);
    Node* repl = Find(replacement, false);
    if (!old || old->isDir || !repl || repl->isDir) return Fail(IoStatus::NotFound, kNoFile);
    const Slot aside = SlotOf(backup);
    if (repl->parent != old->parent || aside.parent != old->parent)
        return Fail(IoStatus::Failed, "The files are not in one folder.");
    if (aside.node) return Fail(IoStatus::Exists, "The file exists.");
    if (WriteDenied(old->parent)) return Fail(IoStatus::AccessDenied, kDenied);
    if (Blocked(old) || Blocked(repl)) return Fail(IoStatus::Locked, kInUse);
    if (Has(failRename_, target, old) || Has(failDelete_, target, old))
        return Fail(IoStatus::AccessDenied, kDenied);
    // The old file keeps its node (its identity and attributes) under the
    // backup name; the replacement takes the target's name and attributes.
    Node* folder = old->parent;
    const std::string targetName = old->name;
    std::unique_ptr<Node> oldNode = std::move(folder->children[text::UpperAscii(old->name)]);
    folder->children.erase(text::UpperAscii(old->name));
    std::unique_ptr<Node> newNode = std::move(folder->children[text::UpperAscii(repl->name)]);
    folder->children.erase(text::UpperAscii(repl->name));
    oldNode->name = aside.name;
    newNode->name = targetName;
    newNode->attributes = oldNode->attributes;
    newNode->seq = oldNode->seq;  // listed where the old file was
    folder->children[text::UpperAscii(aside.name)] = std::move(oldNode);
    folder->children[text::UpperAscii(targetName)] = std::move(newNode);
    if (onMove) {
        onMove(target, backup);
        onMove(replacement, target);
    }
    return IoResult();
}

FileLock MemoryFiles::OpenDenyWrite(const std::string& path) {
    const Node* n = Find(path, true);
    if (!n || n->isDir || held_.count(KeyOf(n))) return FileLock();
    const std::intptr_t handle = nextHandle_++;
    locks_[handle] = n;
    return FileLock(this, handle);
}

bool MemoryFiles::CloseLock(std::intptr_t handle) { return locks_.erase(handle) == 1; }

}  // namespace plat::memory
