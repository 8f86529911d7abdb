#include "platform/Paths.h"

namespace plat {

namespace {

bool IsSlash(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A name as Windows reads it in a path: a name ending in a single dot loses
// it, and the last name every trailing dot and space.
std::string WindowsName(std::string name, bool last) {
    if (name == "." || name == "..") return name;
    if (last) {
        while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    } else if (name.size() >= 2 && name.back() == '.' && name[name.size() - 2] != '.') {
        name.pop_back();
    }
    return name;
}

}  // namespace

std::string ChildPath(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

std::string LeafName(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDeviceName(const std::string& name) {
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
        base == "CONOUT$")
        return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

bool ReadsTheSameUnprefixed(const std::string& path) {
    // 248: shorter than any limit of the unprefixed form, in UTF-16 units too.
    if (path.size() >= 248 || path.size() < 3 || !IsDriveLetter(path[0]) || path[1] != ':' ||
        path[2] != '\\')
        return false;
    size_t start = 3;
    while (start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == ".." || name.back() == '.' ||
            name.back() == ' ' || IsDeviceName(name))
            return false;
        for (const unsigned char c : name)
            if (c < 0x20 || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                c == '>' || c == '|')
                return false;
        // COM and LPT with a superscript digit are devices too.
        if (name.size() > 3 && static_cast<unsigned char>(name[3]) >= 0x80) {
            std::string head = name.substr(0, 3);
            for (char& c : head)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (head == "COM" || head == "LPT") return false;
        }
        start = end + 1;
    }
    return true;
}

bool IsPlainFolderPath(const std::string& path) {
    const bool drive =
        path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && IsSlash(path[2]);
    const bool share = path.size() >= 5 && IsSlash(path[0]) && IsSlash(path[1]) && path[2] != '?' &&
                       path[2] != '.' && !IsSlash(path[2]);
    if (!drive && !share) return false;
    const PathParts parts = SplitPath(path);
    if (share && parts.root.find('\\', 2) == std::string::npos) return false;  // no share name
    for (const unsigned char c : path)
        if (c < 0x20) return false;
    for (const std::string& name : parts.names)
        if (IsDeviceName(name)) return false;
    return true;
}

PathParts SplitPath(const std::string& path) {
    PathParts parts;
    size_t at = 0;
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
        parts.root = path.substr(0, 2) + "\\";
        at = 2;
    } else if (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1])) {
        // \\server\share
        size_t end = 2;
        for (int names = 0; names < 2 && end < path.size(); ++names) {
            while (end < path.size() && !IsSlash(path[end])) ++end;
            if (names == 0 && end < path.size()) ++end;
        }
        parts.root = "\\\\" + path.substr(2, end - 2);
        for (char& c : parts.root)
            if (c == '/') c = '\\';
        at = end;
    }
    std::string name;
    for (size_t i = at; i <= path.size(); ++i) {
        if (i == path.size() || IsSlash(path[i])) {
            if (!name.empty()) parts.names.push_back(name);
            name.clear();
        } else {
            name += path[i];
        }
    }
    return parts;
}

std::string JoinPath(const PathParts& parts) {
    std::string out = parts.root;
    for (const std::string& name : parts.names) out = out.empty() ? name : ChildPath(out, name);
    return out;
}

std::string FullPathFrom(const std::string& currentDir, const std::string& given, PathRule rule) {
    std::string path = given;
    if (path.compare(0, 8, "\\\\?\\UNC\\") == 0) {
        path = "\\\\" + path.substr(8);
        rule = PathRule::Exact;
    } else if (path.compare(0, 4, "\\\\?\\") == 0) {
        path = path.substr(4);
        rule = PathRule::Exact;
    }
    // ("C:x" is taken from the root of its drive.)
    PathParts parts = SplitPath(path);
    if (parts.root.empty()) {
        PathParts base = SplitPath(currentDir);
        if (!path.empty() && IsSlash(path[0]))
            base.names.clear();  // "\x": the current drive's root
        for (std::string& name : parts.names) base.names.push_back(std::move(name));
        parts = std::move(base);
    }
    PathParts out{parts.root, {}};
    for (size_t i = 0; i < parts.names.size(); ++i) {
        std::string name = parts.names[i];
        if (rule == PathRule::Windows) name = WindowsName(name, i + 1 == parts.names.size());
        if (name == ".") continue;
        if (name == "..") {
            if (!out.names.empty()) out.names.pop_back();
            continue;
        }
        if (name.empty()) continue;
        out.names.push_back(name);
    }
    return JoinPath(out);
}

}  // namespace plat
