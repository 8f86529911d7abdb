#include "platform/memory/MemoryFileTree.h"

#include <algorithm>

#include "platform/Text.h"

namespace plat::memory {

namespace {

std::vector<std::string> Parts(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += out.empty() ? p : "\\" + p;
    return out;
}

IoResult Fail(IoStatus s, const std::string& text) { return IoResult::Fail(s, text); }

}  // namespace

class MemoryFileTree::Listing : public DirListing {
public:
    Listing(MemoryFileTree& tree, std::string folder, std::vector<std::string> names,
            int breakAfter)
        : tree_(tree),
          folder_(std::move(folder)),
          names_(std::move(names)),
          breakAfter_(breakAfter) {}

    bool Next(DirEntry& entry) override {
        while (next_ < names_.size()) {
            if (breakAfter_ >= 0 && shown_ >= breakAfter_) {
                status_ = Fail(IoStatus::Failed, "The network connection was lost.");
                return false;
            }
            const std::string path = folder_ + "\\" + names_[next_++];
            Entry* e = tree_.fs_.Find(path);
            if (!e) continue;  // gone since the listing began
            entry.name = e->path.substr(e->path.rfind('\\') + 1);
            entry.attributes = e->attributes;
            if (e->isDir) entry.attributes |= kAttrDirectory;
            if (!e->link.empty()) entry.attributes |= kAttrReparsePoint;
            entry.size = e->isDir ? 0 : e->bytes.size();
            entry.hasIndex = tree_.indexInListings;
            if (e->id == 0) e->id = tree_.fs_.nextId_++;
            entry.index = entry.hasIndex ? e->id : 0;
            ++shown_;
            const std::string key = tree_.fs_.Key(path);
            if (tree_.vanish_.count(key)) tree_.fs_.Delete(path);
            if (tree_.lockListed_.count(key)) tree_.fs_.HoldByOther(path);
            return true;
        }
        return false;
    }
    IoResult Status() const override { return status_; }

private:
    MemoryFileTree& tree_;
    std::string folder_;
    std::vector<std::string> names_;
    size_t next_ = 0;
    int breakAfter_;
    int shown_ = 0;
    IoResult status_;
};

std::string MemoryFileTree::Resolve(const std::string& path) const {
    std::string out;
    int hops = 0;
    for (const std::string& part : Parts(fs_.Absolute(path))) {
        out += out.empty() ? part : "\\" + part;
        const Entry* e = fs_.Find(out);
        if (e && !e->link.empty() && ++hops < 64) out = Resolve(e->link);
    }
    return out;
}

MemoryFileTree::Entry* MemoryFileTree::Find(const std::string& path) {
    return fs_.Find(Resolve(path));
}

void MemoryFileTree::SetAttributesOf(const std::string& path, std::uint32_t attributes) {
    if (Entry* e = Find(path)) e->attributes = attributes & ~kAttrDirectory;
}

std::uint32_t MemoryFileTree::AttributesOf(const std::string& path) const {
    const Entry* e = fs_.Find(Resolve(path));
    return e ? e->attributes : 0;
}

void MemoryFileTree::AddLink(const std::string& path, const std::string& target) {
    fs_.AddDir(path);
    fs_.Find(path)->link = target;
}

std::string MemoryFileTree::FullPath(const std::string& path) {
    std::vector<std::string> out;
    for (const std::string& part : Parts(fs_.Absolute(path))) {
        if (part == ".") continue;
        if (part == "..") {
            if (out.size() > 1) out.pop_back();
            continue;
        }
        out.push_back(part);
    }
    return out.size() == 1 ? out[0] + "\\" : Join(out);
}

PathKind MemoryFileTree::Kind(const std::string& path) {
    const Entry* e = Find(path);
    if (!e) return PathKind::None;
    return e->isDir ? PathKind::Folder : PathKind::File;
}

std::unique_ptr<DirListing> MemoryFileTree::List(const std::string& folder, IoResult& result) {
    const std::string real = Resolve(folder);
    const Entry* dir = fs_.Find(real);
    if (!dir) {
        result = Fail(IoStatus::NotFound, "The system cannot find the path specified.");
        return nullptr;
    }
    if (!dir->isDir) {
        result = Fail(IoStatus::NotAFolder, "The directory name is invalid.");
        return nullptr;
    }
    if (denyList_.count(fs_.Key(folder)) || denyList_.count(fs_.Key(real))) {
        result = Fail(IoStatus::AccessDenied, "Access is denied.");
        return nullptr;
    }
    const std::string key = fs_.Key(real);
    std::vector<std::string> names;
    for (const Entry& e : fs_.entries_)
        if (fs_.Key(MemoryFileSystem::Parent(e.path)) == key)
            names.push_back(e.path.substr(e.path.rfind('\\') + 1));
    auto brk = breakAfter_.find(fs_.Key(folder));
    result = IoResult();
    return std::make_unique<Listing>(*this, real, std::move(names),
                                     brk == breakAfter_.end() ? -1 : brk->second);
}

IoResult MemoryFileTree::Identity(const std::string& path, FileId& id) {
    Entry* e = Find(path);
    if (!e) return Fail(IoStatus::NotFound, "The system cannot find the file specified.");
    if (e->id == 0) e->id = fs_.nextId_++;
    id.volume = static_cast<unsigned char>(text::UpperAscii(e->path.substr(0, 1))[0]);
    id.index = e->id;
    return IoResult();
}

IoResult MemoryFileTree::ReadHead(const std::string& path, std::size_t max, std::string& bytes) {
    const Entry* e = Find(path);
    if (!e) return Fail(IoStatus::NotFound, "The system cannot find the file specified.");
    if (e->isDir) return Fail(IoStatus::AccessDenied, "Access is denied.");
    if (fs_.held_.count(fs_.Key(e->path)))
        return Fail(IoStatus::Locked,
                    "The process cannot access the file because it is being used by another "
                    "process.");
    bytes = e->bytes.substr(0, max);
    reads.emplace_back(path, bytes.size());
    if (onRead) onRead(path);
    return IoResult();
}

IoResult MemoryFileTree::Info(const std::string& path, std::uint32_t& attributes,
                              std::uint64_t& size) {
    const Entry* e = Find(path);
    if (!e) return Fail(IoStatus::NotFound, "The system cannot find the file specified.");
    attributes = e->attributes | (e->isDir ? kAttrDirectory : 0);
    size = e->isDir ? 0 : e->bytes.size();
    return IoResult();
}

IoResult MemoryFileTree::SetAttributes(const std::string& path, std::uint32_t attributes) {
    Entry* e = Find(path);
    if (!e) return Fail(IoStatus::NotFound, "The system cannot find the file specified.");
    e->attributes = attributes & ~kAttrDirectory;
    return IoResult();
}

IoResult MemoryFileTree::Move(const std::string& from, const std::string& to, bool replace) {
    const std::string src = Resolve(from), dst = Resolve(to);
    const Entry* e = fs_.Find(src);
    if (!e || e->isDir)
        return Fail(IoStatus::NotFound, "The system cannot find the file specified.");
    if (fs_.Blocked(fs_.Key(src)))
        return Fail(IoStatus::Locked,
                    "The process cannot access the file because it is being used by another "
                    "process.");
    if (fs_.failRename_.count(fs_.Key(src))) return Fail(IoStatus::Failed, "The request failed.");
    if (!fs_.DirExists(MemoryFileSystem::Parent(dst)))
        return Fail(IoStatus::NotFound, "The system cannot find the path specified.");
    if (const Entry* t = fs_.Find(dst)) {
        if (!replace)
            return Fail(IoStatus::Exists, "Cannot create a file when that file already exists.");
        if (t->isDir || (t->attributes & kAttrReadOnly))
            return Fail(IoStatus::AccessDenied, "Access is denied.");
        if (fs_.Blocked(fs_.Key(dst)))
            return Fail(IoStatus::Locked,
                        "The process cannot access the file because it is being used by another "
                        "process.");
        const std::string key = fs_.Key(dst);
        fs_.entries_.erase(std::find_if(fs_.entries_.begin(), fs_.entries_.end(),
                                        [&](const Entry& x) { return fs_.Key(x.path) == key; }));
    }
    fs_.Find(src)->path = fs_.Absolute(dst);
    if (onMove) onMove(from, to);
    return IoResult();
}

IoResult MemoryFileTree::WriteFile(const std::string& path, const std::string& bytes,
                                   bool replace) {
    const std::string real = Resolve(path);
    if (!fs_.DirExists(MemoryFileSystem::Parent(real)))
        return Fail(IoStatus::NotFound, "The system cannot find the path specified.");
    const std::string key = fs_.Key(real);
    if (fs_.failWrite_.count(key)) return Fail(IoStatus::AccessDenied, "Access is denied.");
    if (Entry* e = fs_.Find(real)) {
        if (!replace) return Fail(IoStatus::Exists, "The file exists.");
        if (e->isDir || (e->attributes & kAttrReadOnly))
            return Fail(IoStatus::AccessDenied, "Access is denied.");
        if (fs_.Blocked(key))
            return Fail(IoStatus::Locked,
                        "The process cannot access the file because it is being used by another "
                        "process.");
        e->bytes = bytes;
        return IoResult();
    }
    fs_.AddFile(real, bytes);
    return IoResult();
}

}  // namespace plat::memory
