// JSON as the scanner writes it (--json), read back: by the window, which
// runs the scanner for a drive that arrives and shows what it found.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace scan {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;  // UTF-8
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    // The member of that name, or a null value.
    const JsonValue& operator[](const std::string& name) const;
    std::string Text() const { return kind == Kind::String ? text : std::string(); }
    std::uint64_t Count() const {
        return kind == Kind::Number && number > 0 ? static_cast<std::uint64_t>(number) : 0;
    }
};

// False, with the reason, for text that is not one JSON value (nested no
// deeper than 64 levels).
bool ParseJson(const std::string& text, JsonValue& out, std::string& why);

}  // namespace scan
