#include "scan/Report.h"

#include <cstdio>

namespace scan {

std::string AttributeText(std::uint32_t a) {
    std::string out;
    auto add = [&](const char* word) { out += (out.empty() ? "" : " ") + std::string(word); };
    if (a & plat::kAttrHidden) add("hidden");
    if (a & plat::kAttrSystem) add("system");
    if (a & plat::kAttrReadOnly) add("read-only");
    return out;
}

std::string FindingLine(const Finding& f) {
    const std::string attributes = AttributeText(f.attributes);
    std::string line = "found: " + f.path + "  (" + Count(f.size, "byte", "bytes") +
                       (attributes.empty() ? "" : ", " + attributes) + ")  " + f.judgement.verdict +
                       "  [rule: " + f.judgement.rule + "]";
    if (!f.note.empty()) line += "  " + f.note;
    return line;
}

std::string Count(std::uint64_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace scan
