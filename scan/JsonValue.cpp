/*
 * Parses text into a JsonValue tree with a recursive-descent Parser that walks s_ by the index
 * at_. ParseJson resets out, and Document then parses one value and allows only whitespace after
 * it. Value dispatches on the first character to Object, Array, String, the literals or strtod,
 * and passes depth down so that nesting past kDepth fails. Only the first Fail message is kept, so
 * the outer levels reporting failure upward do not replace the inner reason. operator[] reads
 * members without inserting.
 */
#include "scan/JsonValue.h"

#include <cstdlib>

namespace scan {

namespace {

// The top value has depth 0, and each object or array adds one. Value fails at any depth above 64.
constexpr int kDepth = 64;

class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    bool Document(JsonValue& out, std::string& why) {
        if (!Value(out, 0)) {
            // Uses the first reason recorded, which carries the offset where parsing stopped.
            why = why_.empty() ? "not JSON" : why_;
            return false;
        }
        Blank();
        // Text after the value fails: "1 2" gives "more after the value at 2".
        if (at_ != s_.size()) {
            why = "more after the value at " + std::to_string(at_);
            return false;
        }
        return true;
    }

private:
    // Returns false so that callers can write return Fail(...), and appends the offset where the
    // failure was seen.
    bool Fail(const std::string& why) {
        if (why_.empty()) why_ = why + " at " + std::to_string(at_);
        return false;
    }
    // Skips only JSON's four whitespace characters.
    void Blank() {
        while (at_ < s_.size() &&
               (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n'))
            ++at_;
    }
    // Consumes the literal only on a full match, so a failed try leaves at_ unchanged and the next
    // literal can be tried. "fals" matches neither and ends as "a value is not understood".
    bool Word(const char* w) {
        size_t i = 0;
        for (; w[i]; ++i)
            if (at_ + i >= s_.size() || s_[at_ + i] != w[i]) return false;
        at_ += i;
        return true;
    }
    bool Value(JsonValue& v, int depth) {
        if (depth > kDepth) return Fail("nested too deep");
        Blank();
        if (at_ >= s_.size()) return Fail("a value is missing");
        const char c = s_[at_];
        if (c == '{') return Object(v, depth);
        if (c == '[') return Array(v, depth);
        if (c == '"') {
            v.kind = JsonValue::Kind::String;
            return String(v.text);
        }
        if (Word("true") || Word("false")) {
            v.kind = JsonValue::Kind::Bool;
            // c is the first character, so 't' means true.
            v.boolean = c == 't';
            return true;
        }
        if (Word("null")) {
            v.kind = JsonValue::Kind::Null;
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            // s_ is a std::string, so c_str is NUL-terminated and bounds strtod. at_ moves past
            // what strtod read, and reading nothing, as for a lone "-", fails.
            const char* begin = s_.c_str() + at_;
            char* end = nullptr;
            v.kind = JsonValue::Kind::Number;
            v.number = std::strtod(begin, &end);
            if (end == begin) return Fail("a number is not understood");
            at_ += static_cast<size_t>(end - begin);
            return true;
        }
        return Fail("a value is not understood");
    }
    // A repeated name parses again into the same map entry. A comma followed by '}' fails as a
    // missing member name, so a trailing comma is rejected.
    bool Object(JsonValue& v, int depth) {
        v.kind = JsonValue::Kind::Object;
        ++at_;
        Blank();
        if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
        for (;;) {
            Blank();
            std::string name;
            if (at_ >= s_.size() || s_[at_] != '"' || !String(name))
                return Fail("a member's name is missing");
            Blank();
            if (at_ >= s_.size() || s_[at_] != ':') return Fail("':' is missing");
            ++at_;
            if (!Value(v.members[name], depth + 1)) return false;
            Blank();
            if (at_ < s_.size() && s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
            return Fail("',' or '}' is missing");
        }
    }
    bool Array(JsonValue& v, int depth) {
        v.kind = JsonValue::Kind::Array;
        ++at_;
        Blank();
        if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
        for (;;) {
            // The element is appended before it is parsed, so it is built in place. On failure the
            // partial tree stays in out, but ParseJson returns false. "[1,]" fails at ']' as a
            // value not understood.
            v.items.emplace_back();
            if (!Value(v.items.back(), depth + 1)) return false;
            Blank();
            if (at_ < s_.size() && s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
            return Fail("',' or ']' is missing");
        }
    }
    // Encodes cp as UTF-8 in one to four bytes. Callers pass at most 0x10FFFF, and U+00E9 becomes
    // 0xC3 0xA9.
    static void Utf8(std::uint32_t cp, std::string& out) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // Reads exactly four hex digits in either case and advances at_. It fails when fewer than four
    // characters remain. "00e9" gives 0xE9.
    bool Hex4(std::uint32_t& cp) {
        if (at_ + 4 > s_.size()) return false;
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = s_[at_++];
            cp <<= 4;
            if (h >= '0' && h <= '9')
                cp |= static_cast<std::uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                cp |= static_cast<std::uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                cp |= static_cast<std::uint32_t>(h - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    // Called with at_ on the opening quote, and returns with at_ just past the closing quote. Raw
    // bytes below 0x20 are rejected, and every other byte, UTF-8 included, is copied as it stands.
    bool String(std::string& out) {
        ++at_;  // the opening quote
        out.clear();
        while (at_ < s_.size()) {
            const char c = s_[at_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail("a control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash at the very end falls through to "a string is not closed".
            if (at_ >= s_.size()) break;
            const char e = s_[at_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    std::uint32_t cp = 0, low = 0;
                    if (!Hex4(cp)) return Fail("a \\u escape is not understood");
                    // A surrogate pair makes one character.
                    if (cp >= 0xD800 && cp < 0xDC00 && Word("\\u") && Hex4(low) && low >= 0xDC00 &&
                        low < 0xE000)
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else if (cp >= 0xD800 && cp < 0xE000)
                        cp = 0xFFFD;
                    Utf8(cp, out);
                    break;
                }
                default:
                    return Fail("an escape is not understood");
            }
        }
        return Fail("a string is not closed");
    }

    const std::string& s_;
    size_t at_ = 0;
    std::string why_;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& name) const {
    // A missing name returns one static null shared by all calls, so a lookup never inserts and a
    // chain such as v["a"]["b"] stays valid. A non-object has an empty map and so always gives
    // null.
    static const JsonValue kNull;
    const auto it = members.find(name);
    return it == members.end() ? kNull : it->second;
}

bool ParseJson(const std::string& text, JsonValue& out, std::string& why) {
    // Reset first so that a reused value keeps nothing from before.
    out = JsonValue();
    return Parser(text).Document(out, why);
}

}  // namespace scan
