#include "platform/memory/MemoryPlatform.h"

#include <algorithm>

#include "platform/Text.h"

namespace plat::memory {

namespace {

// What Windows says of a key deleted while open.
const char kDeletedKey[] =
    "Illegal operation attempted on a registry key that has been marked for deletion.";

// A read-only file cannot be written, deleted or replaced, as on Windows.
constexpr std::uint32_t kReadOnly = 0x1;

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

class MemoryKey : public RegKey {
public:
    MemoryKey(MemoryRegistry::Node* node, std::string path) : node_(node), path_(std::move(path)) {}
    std::vector<std::string> SubKeyNames() override {
        if (broken_) throw Error("Cannot list the sub-keys of \"" + path_ + "\". " + kDeletedKey);
        std::vector<std::string> names;
        for (const auto& child : node_->children) names.push_back(child.name);
        return names;
    }
    std::optional<std::string> ReadText(const std::string& name) override {
        if (broken_) throw Error("Cannot read '" + name + "' of \"" + path_ + "\". " + kDeletedKey);
        const auto* value = Find(name);
        if (!value) return std::nullopt;
        if (value->first != ValueType::Sz && value->first != ValueType::ExpandSz)
            throw Error("Invalid data type for '" + name + "'");
        return value->second;
    }
    std::optional<std::uint32_t> ReadInt(const std::string& name) override {
        if (broken_) return std::nullopt;
        const auto* value = Find(name);
        if (!value || value->first != ValueType::Dword) return std::nullopt;
        return static_cast<std::uint32_t>(std::stoul(value->second));
    }
    bool WriteInt(const std::string& name, std::uint32_t v) override {
        if (readOnly_ || broken_) return false;
        if (auto* value = Find(name)) {
            *value = {ValueType::Dword, std::to_string(v)};
            return true;
        }
        node_->values.push_back({name, {ValueType::Dword, std::to_string(v)}});
        return true;
    }
    bool readOnly_ = false;
    bool broken_ = false;

private:
    std::pair<ValueType, std::string>* Find(const std::string& name) {
        for (auto& [valueName, value] : node_->values)
            if (text::UpperAscii(valueName) == text::UpperAscii(name)) return &value;
        return nullptr;
    }
    MemoryRegistry::Node* node_;
    std::string path_;
};

}  // namespace

std::string MemoryRegistry::Upper(const std::string& s) { return text::UpperAscii(s); }

MemoryRegistry::Node* MemoryRegistry::Find(const std::string& path, bool create) {
    Node* node = &root_;
    for (const std::string& part : SplitPath(path)) {
        auto it = std::find_if(node->children.begin(), node->children.end(),
                               [&](const Node& n) { return Upper(n.name) == Upper(part); });
        if (it == node->children.end()) {
            if (!create) return nullptr;
            node->children.push_back(Node{part, {}, {}});
            it = node->children.end() - 1;
        }
        node = &*it;
    }
    return node;
}

bool MemoryRegistry::Below(const std::string& path, const std::set<std::string>& keys) {
    const std::string up = Upper(path);
    for (const std::string& d : keys)
        if (up == d ||
            (up.size() > d.size() && up.compare(0, d.size(), d) == 0 && up[d.size()] == '\\'))
            return true;
    return false;
}

void MemoryRegistry::AddKey(const std::string& path) { Find(path, true); }

void MemoryRegistry::SetValue(const std::string& keyPath, const std::string& name, ValueType type,
                              const std::string& data) {
    Node* node = Find(keyPath, true);
    for (auto& value : node->values) {
        if (Upper(value.first) == Upper(name)) {
            value.second = {type, data};
            return;
        }
    }
    node->values.push_back({name, {type, data}});
}

bool MemoryRegistry::KeyExists(const std::string& path) {
    return !Below(path, denied_) && Find(path, false) != nullptr;
}

std::unique_ptr<RegKey> MemoryRegistry::OpenKey(const std::string& path, bool create) {
    if (Below(path, denied_)) return nullptr;
    const bool readOnly = Below(path, readOnly_);
    if (create && readOnly) return nullptr;  // creating asks for write access
    Node* node = Find(path, create);
    if (!node) return nullptr;
    auto key = std::make_unique<MemoryKey>(node, path);
    key->readOnly_ = readOnly;
    key->broken_ = broken_.count(Upper(path)) > 0;
    return key;
}

std::optional<std::pair<ValueType, std::string>> MemoryRegistry::Value(const std::string& keyPath,
                                                                       const std::string& name) {
    Node* node = Find(keyPath, false);
    if (!node) return std::nullopt;
    for (const auto& [valueName, value] : node->values)
        if (Upper(valueName) == Upper(name)) return value;
    return std::nullopt;
}

bool MemoryRegistry::DeleteKey(const std::string& path) {
    if (Below(path, denied_) || Below(path, readOnly_)) return false;
    const size_t slash = path.rfind('\\');
    Node* parent = slash == std::string::npos ? &root_ : Find(path.substr(0, slash), false);
    if (!parent) return false;
    const std::string leaf = Upper(slash == std::string::npos ? path : path.substr(slash + 1));
    for (auto it = parent->children.begin(); it != parent->children.end(); ++it) {
        if (Upper(it->name) == leaf) {
            parent->children.erase(it);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------

std::string MemoryFileSystem::Absolute(const std::string& path) const {
    if (path.size() >= 2 && path[1] == ':') return path;
    if (!path.empty() && path[0] == '\\') return currentDir.substr(0, 2) + path;
    return currentDir + "\\" + path;
}

std::string MemoryFileSystem::Key(const std::string& path) const {
    return text::UpperAscii(Absolute(path));
}

std::string MemoryFileSystem::Parent(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

const MemoryFileSystem::Entry* MemoryFileSystem::Find(const std::string& path) const {
    if (path.empty()) return nullptr;
    const std::string key = Key(path);
    for (const Entry& e : entries_)
        if (Key(e.path) == key) return &e;
    return nullptr;
}

MemoryFileSystem::Entry* MemoryFileSystem::Find(const std::string& path) {
    return const_cast<Entry*>(static_cast<const MemoryFileSystem*>(this)->Find(path));
}

bool MemoryFileSystem::Blocked(const std::string& key) const {
    if (held_.count(key)) return true;
    for (const auto& lock : locks_)
        if (Key(lock.second) == key) return true;
    return false;
}

bool MemoryFileSystem::IsLocked(const std::string& path) const {
    const std::string key = Key(path);
    for (const auto& lock : locks_)
        if (Key(lock.second) == key) return true;
    return false;
}

void MemoryFileSystem::AddDir(const std::string& path) {
    std::string sofar;
    for (const std::string& part : SplitPath(Absolute(path))) {
        sofar += sofar.empty() ? part : "\\" + part;
        if (!Find(sofar)) entries_.push_back(Entry{sofar, true, {}});
    }
}

void MemoryFileSystem::AddFile(const std::string& path, const std::string& bytes) {
    AddDir(Parent(Absolute(path)));
    if (Entry* e = Find(path)) {
        e->bytes = bytes;
        return;
    }
    entries_.push_back(Entry{Absolute(path), false, bytes});
}

std::optional<std::string> MemoryFileSystem::Bytes(const std::string& path) const {
    const Entry* e = Find(path);
    if (!e || e->isDir) return std::nullopt;
    return e->bytes;
}

bool MemoryFileSystem::DirExists(const std::string& path) {
    const Entry* e = Find(path);
    return e && e->isDir;
}

bool MemoryFileSystem::FileExists(const std::string& path) {
    const Entry* e = Find(path);
    return e && !e->isDir;
}

int MemoryFileSystem::ReadFirstByte(const std::string& path) {
    const std::string text = ReadText(path);
    return text.empty() ? -1 : static_cast<unsigned char>(text[0]);
}

std::string MemoryFileSystem::ReadText(const std::string& path) {
    const Entry* e = Find(path);
    if (!e || e->isDir) throw Error("Cannot open file \"" + path + "\".");
    if (held_.count(Key(path)))
        throw Error("Cannot open file \"" + path +
                    "\". The process cannot access the file because it is being used by another "
                    "process.");
    return e->bytes;
}

void MemoryFileSystem::WriteText(const std::string& path, const std::string& text) {
    const std::string key = Key(path);
    if (Blocked(key) || failWrite_.count(key) || !DirExists(Parent(Absolute(path))))
        throw Error("Cannot create file \"" + path + "\".");
    Entry* e = Find(path);
    if (e && (e->isDir || (e->attributes & kReadOnly)))
        throw Error("Cannot create file \"" + path + "\".");
    if (e)
        e->bytes = text;
    else
        entries_.push_back(Entry{Absolute(path), false, text});
}

bool MemoryFileSystem::CreateText(const std::string& path, const std::string& text) {
    if (Find(path)) return false;
    WriteText(path, text);
    return true;
}

bool MemoryFileSystem::AppendLine(const std::string& path, const std::string& text) {
    const std::string key = Key(path);
    if (held_.count(key) || failWrite_.count(key) || !DirExists(Parent(Absolute(path))))
        return false;
    Entry* e = Find(path);
    if (e && (e->isDir || (e->attributes & kReadOnly))) return false;
    if (!e) {
        entries_.push_back(Entry{Absolute(path), false, {}});
        e = &entries_.back();
    }
    if (!e->bytes.empty() && e->bytes.back() != '\r' && e->bytes.back() != '\n') e->bytes += "\r\n";
    e->bytes += text;
    return true;
}

bool MemoryFileSystem::CanAppend(const std::string& path) {
    const std::string key = Key(path);
    if (held_.count(key) || failWrite_.count(key) || !DirExists(Parent(Absolute(path))))
        return false;
    const Entry* e = Find(path);
    return !(e && e->isDir);
}

bool MemoryFileSystem::CreateDirs(const std::string& path) {
    if (DirExists(path)) return true;
    if (failWrite_.count(Key(path)) || Find(path)) return false;
    AddDir(path);
    return true;
}

bool MemoryFileSystem::Delete(const std::string& path) {
    const std::string key = Key(path);
    if (Blocked(key) || failDelete_.count(key)) return false;
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return !e.isDir && Key(e.path) == key; });
    if (it == entries_.end() || (it->attributes & kReadOnly)) return false;
    entries_.erase(it);
    return true;
}

bool MemoryFileSystem::RenameFile(const std::string& from, const std::string& to) {
    const std::string key = Key(from);
    if (Blocked(key) || failRename_.count(key) || Find(to) || !DirExists(Parent(Absolute(to))))
        return false;
    Entry* e = Find(from);
    if (!e || e->isDir) return false;
    e->path = Absolute(to);
    return true;
}

bool MemoryFileSystem::RenameReplacing(const std::string& from, const std::string& to) {
    const Entry* target = Find(to);
    if (target) {
        if (target->isDir || (target->attributes & kReadOnly) || Blocked(Key(to)) ||
            failDelete_.count(Key(to)))
            return false;
        if (Blocked(Key(from)) || failRename_.count(Key(from)) || !FileExists(from)) return false;
        Delete(to);
    }
    return RenameFile(from, to);
}

FileLock MemoryFileSystem::OpenDenyWrite(const std::string& path) {
    if (!FileExists(path) || held_.count(Key(path))) return FileLock();
    const std::intptr_t handle = nextHandle_++;
    locks_[handle] = path;
    return FileLock(this, handle);
}

bool MemoryFileSystem::CloseLock(std::intptr_t handle) { return locks_.erase(handle) == 1; }

std::vector<std::string> MemoryFileSystem::ListNames(const std::string& pattern) {
    const std::string dir = Key(Parent(Absolute(pattern)));
    const std::string mask = pattern.substr(pattern.rfind('\\') + 1);
    std::vector<std::string> names;
    for (const Entry& e : entries_) {
        if (Key(Parent(Absolute(e.path))) != dir) continue;
        const std::string name = e.path.substr(e.path.rfind('\\') + 1);
        if (text::WildMatch(mask, name)) names.push_back(name);
    }
    return names;
}

std::string MemoryShell::SpecialFolder(int folderId) {
    auto it = folders.find(folderId);
    return it == folders.end() ? std::string() : it->second;
}

bool MemoryShell::SaveShellLink(const std::string& target, const std::string& arguments,
                                const std::string& workFolder, const std::string& linkPath) {
    if (failLinks) return false;
    links[linkPath] = Link{target, arguments, workFolder};
    if (files_) files_->AddFile(linkPath, "L");
    return true;
}

std::optional<std::string> MemoryEnvironment::GetVar(const std::string& name) {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
}

}  // namespace plat::memory
