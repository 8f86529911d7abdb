/*
 * Gives tests an in-memory registry, shell, user-hive loader and environment. MemoryRegistry keeps
 * a tree of Nodes whose key and value names match in ASCII upper case. OpenKey wraps a node in a
 * MemoryKey, and the denied, read-only and broken sets, failValueWrite and the create flag decide
 * which of its calls fail. MemoryHiveLoader hands out either a logged-on user's registry or one
 * added with AddHiveFile, and it keeps the file in loaded until that hive is destroyed.
 */
#include "platform/memory/MemoryPlatform.h"

#include <algorithm>

#include "platform/Text.h"

namespace plat::memory {

namespace {

// What Windows says of a key deleted while open.
const char kDeletedKey[] =
    "Illegal operation attempted on a registry key that has been marked for deletion.";

// Refers to a node of the registry's tree without owning it; path_ is the path as given to OpenKey
// and is used in error texts and the write-fault hook.
class MemoryKey : public RegKey {
public:
    MemoryKey(MemoryRegistry::Node* node, std::string path) : node_(node), path_(std::move(path)) {}
    // A key marked broken throws for listing and for reading text, as Windows fails a key deleted
    // while open.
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
        // Only Sz and ExpandSz count as text: a missing value gives nullopt, but a value of
        // another type throws.
        if (value->first != ValueType::Sz && value->first != ValueType::ExpandSz)
            throw Error("Invalid data type for '" + name + "'");
        return value->second;
    }
    std::optional<std::uint32_t> ReadInt(const std::string& name) override {
        // Unlike ReadText, a broken key here reads as absent instead of throwing.
        if (broken_) return std::nullopt;
        const auto* value = Find(name);
        if (!value || value->first != ValueType::Dword) return std::nullopt;
        // Dword data is kept as decimal text, so WriteInt(42) stores "42" and this parses it back
        // to 42.
        return static_cast<std::uint32_t>(std::stoul(value->second));
    }
    bool WriteInt(const std::string& name, std::uint32_t v) override {
        // Only read-only and broken keys refuse here; an existing value of any type becomes a
        // Dword.
        if (readOnly_ || broken_) return false;
        if (auto* value = Find(name)) {
            *value = {ValueType::Dword, std::to_string(v)};
            return true;
        }
        node_->values.push_back({name, {ValueType::Dword, std::to_string(v)}});
        return true;
    }
    std::vector<RegValueInfo> Values() override {
        if (broken_) throw Error("Cannot list the values of \"" + path_ + "\". " + kDeletedKey);
        std::vector<RegValueInfo> out;
        for (const auto& [valueName, value] : node_->values) {
            const ValueType t = value.first;
            // Any type besides Sz, ExpandSz and Dword lists as Other.
            out.push_back({valueName, t == ValueType::Sz         ? RegType::Text
                                      : t == ValueType::ExpandSz ? RegType::ExpandText
                                      : t == ValueType::Dword    ? RegType::Int
                                                                 : RegType::Other});
        }
        return out;
    }
    bool WriteText(const std::string& name, const std::string& text, bool expand) override {
        // Writing needs a key opened with create; the failValueWrite hook gets the key path and
        // value name and refuses when it returns true.
        if (!forWriting_ || readOnly_ || broken_ || (failWrite_ && failWrite_(path_, name)))
            return false;
        const std::pair<ValueType, std::string> v{expand ? ValueType::ExpandSz : ValueType::Sz,
                                                  text};
        if (auto* value = Find(name))
            *value = v;
        else
            node_->values.push_back({name, v});
        return true;
    }
    bool DeleteValue(const std::string& name) override {
        // Returns true also when no value had that name; only the first match goes, since names
        // are unique in ASCII case.
        if (!forWriting_ || readOnly_ || broken_ || (failWrite_ && failWrite_(path_, name)))
            return false;
        auto& values = node_->values;
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (text::UpperAscii(it->first) == text::UpperAscii(name)) {
                values.erase(it);
                break;
            }
        }
        return true;
    }
    bool readOnly_ = false;
    bool broken_ = false;
    bool forWriting_ = false;  // opened with create, as the real key is opened for writing
    std::function<bool(const std::string& key, const std::string& name)> failWrite_;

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

// Walks down from root_ one backslash-separated part at a time, matching ASCII case. When create
// is set, a missing part is added with the spelling given, so an empty tree given "HKCU\Soft\X"
// gains three nodes. Adding a child pushes onto its parent's children vector.
MemoryRegistry::Node* MemoryRegistry::Find(const std::string& path, bool create) {
    Node* node = &root_;
    for (const std::string& part : text::Split(path, '\\', true)) {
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

// Only path is upper-cased, so the set entries must be stored upper-cased to match. The path
// matches an entry or anything below it: "HKCU\SOFTWARE" is below "HKCU", but "HKCU\SOFTX" is not
// below "HKCU\SOFT", because the next character must be a backslash.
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
    // A denied key looks absent.
    return !Below(path, denied_) && Find(path, false) != nullptr;
}

// A denied key does not open. A read-only key opens for reading but not with create. Broken is
// checked for the exact path only, not for keys below it.
std::unique_ptr<RegKey> MemoryRegistry::OpenKey(const std::string& path, bool create) {
    if (Below(path, denied_)) return nullptr;
    const bool readOnly = Below(path, readOnly_);
    if (create && readOnly) return nullptr;  // creating asks for write access
    Node* node = Find(path, create);
    if (!node) return nullptr;
    auto key = std::make_unique<MemoryKey>(node, path);
    key->readOnly_ = readOnly;
    key->broken_ = broken_.count(Upper(path)) > 0;
    key->failWrite_ = failValueWrite;
    key->forWriting_ = create;
    return key;
}

// Reads straight from the tree, with none of the denied or broken checks.
std::optional<std::pair<ValueType, std::string>> MemoryRegistry::Value(const std::string& keyPath,
                                                                       const std::string& name) {
    Node* node = Find(keyPath, false);
    if (!node) return std::nullopt;
    for (const auto& [valueName, value] : node->values)
        if (Upper(valueName) == Upper(name)) return value;
    return std::nullopt;
}

// Removes the leaf with its whole subtree. It is refused under a denied or read-only key, and it
// returns false when the parent or the leaf is missing.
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

// An id that was never set gives an empty string.
std::string MemoryShell::SpecialFolder(int folderId) {
    auto it = folders.find(folderId);
    return it == folders.end() ? std::string() : it->second;
}

// Records the link under its exact path, replacing any earlier one, and when a file tree is
// attached also puts a small file there so listings show it.
bool MemoryShell::SaveShellLink(const std::string& target, const std::string& arguments,
                                const std::string& workFolder, const std::string& linkPath) {
    if (failLinks) return false;
    links[linkPath] = Link{target, arguments, workFolder};
    if (files_) files_->AddFile(linkPath, "L");
    return true;
}

namespace {

// FromFile is true only for a hive loaded from a file; its destructor takes the file out of
// loaded, so loaded holds just the hives still open.
class MemoryHive : public UserHive {
public:
    MemoryHive(MemoryRegistry& reg, std::set<std::string>* loaded, std::string file)
        : reg_(reg), loaded_(loaded), file_(std::move(file)) {}
    ~MemoryHive() override {
        if (loaded_) loaded_->erase(file_);
    }
    Registry& Root() override { return reg_; }
    bool FromFile() const override { return loaded_ != nullptr; }

private:
    MemoryRegistry& reg_;
    std::set<std::string>* loaded_;  // null for a user logged on
    std::string file_;
};

std::string HiveFile(const std::string& profileDir) {
    return text::UpperAscii(profileDir + "\\NTUSER.DAT");
}

}  // namespace

MemoryRegistry& MemoryHiveLoader::AddHiveFile(const std::string& profileDir) {
    // operator[] adds an empty registry when none is there, and the test fills the one returned.
    return files[HiveFile(profileDir)];
}

std::unique_ptr<UserHive> MemoryHiveLoader::Open(const std::string& sid,
                                                 const std::string& profileDir,
                                                 std::string& problem) {
    // onOpen sees every call. A logged-on user wins over any file and is neither counted in loads
    // nor added to loaded. Then a failing entry gives its text, then a missing file gives Windows'
    // not-found text.
    if (onOpen) onOpen(sid);
    auto on = loggedOn.find(sid);
    if (on != loggedOn.end()) return std::make_unique<MemoryHive>(on->second, nullptr, "");
    const std::string file = HiveFile(profileDir);
    if (auto f = failing.find(file); f != failing.end()) {
        problem = f->second;
        return nullptr;
    }
    auto hive = files.find(file);
    if (hive == files.end()) {
        problem = "The system cannot find the file specified.";
        return nullptr;
    }
    loaded.insert(file);
    ++loads;
    return std::make_unique<MemoryHive>(hive->second, &loaded, file);
}

std::optional<std::string> MemoryEnvironment::GetVar(const std::string& name) {
    // The lookup is exact, so a name differing only in case is not found.
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
}

}  // namespace plat::memory
