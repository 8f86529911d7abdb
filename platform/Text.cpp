#include "platform/Text.h"

#include <string_view>

namespace text {

std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::vector<std::string> SplitLines(const std::string& s) {
    std::vector<std::string> lines;
    size_t start = 0, i = 0;
    while (i < s.size()) {
        if (s[i] == '\r' || s[i] == '\n') {
            lines.push_back(s.substr(start, i - start));
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < s.size()) lines.push_back(s.substr(start));
    return lines;
}

std::vector<std::string> Split(const std::string& s, char sep, bool dropEmpty) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            if (!dropEmpty || i > start) parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

namespace {
bool Match(const char* p, const char* s) {
    if (*p == '\0') return *s == '\0';
    if (*p == '*') return Match(p + 1, s) || (*s != '\0' && Match(p, s + 1));
    if (*s == '\0') return false;
    return (*p == '?' || *p == *s) && Match(p + 1, s + 1);
}

// Characters are counted as code points so that a cut never splits a
// multi-byte character.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t OffsetOfLastChars(const std::string& s, size_t n) {
    size_t pos = s.size();
    while (n > 0 && pos > 0) {
        --pos;
        while (pos > 0 && IsContinuation(s[pos])) --pos;
        --n;
    }
    return pos;
}
}  // namespace

std::string DropLastChars(const std::string& s, size_t n) {
    return s.substr(0, OffsetOfLastChars(s, n));
}

std::string LastChars(const std::string& s, size_t n) { return s.substr(OffsetOfLastChars(s, n)); }

std::string ReplaceAll(const std::string& text, const std::string& old, const std::string& repl) {
    if (old.empty()) return text;
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = text.find(old, pos)) != std::string::npos; pos = hit + old.size())
        out.append(text, pos, hit - pos).append(repl);
    return out.append(text, pos, std::string::npos);
}

bool WildMatch(const std::string& mask, const std::string& name) {
    return Match(UpperAscii(mask).c_str(), UpperAscii(name).c_str());
}

std::string EscapeControls(const std::string& s) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    for (const unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool FileNameSafe(const std::string& s) {
    for (const unsigned char c : s)
        if (c < 0x20 ||
            std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    return true;
}

}  // namespace text
