#include "scan/Manifest.h"

#include <cstdio>

#include "platform/Text.h"

namespace scan {

namespace {

const char kHeader[] = "TovraneScan manifest";
const int kVersion = 1;

std::string Hex(std::uint64_t v, int width) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*llx", width, static_cast<unsigned long long>(v));
    return buf;
}

bool ParseNumber(const std::string& s, int base, std::uint64_t max, std::uint64_t& out) {
    if (s.empty() || s.size() > 20) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        if (v > (max - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
            return false;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    out = v;
    return true;
}

bool IsAbsolute(const std::string& p) {
    const bool drive = p.size() >= 3 && p[1] == ':' && p[2] == '\\' &&
                       ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
    const bool unc = p.size() >= 5 && p[0] == '\\' && p[1] == '\\' && p[2] != '\\';
    return drive || unc;
}

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A run renames within one folder only: name -> name_ for a finding, name_ ->
// name_N for an older backup. Anything else was not written by a run.
bool IsRunMove(const ManifestEntry& e) {
    if (!IsAbsolute(e.from) || e.from.back() == '\\') return false;
    if (e.to.size() <= e.from.size() || e.to.compare(0, e.from.size(), e.from) != 0) return false;
    const std::string tail = e.to.substr(e.from.size());
    if (e.kind == ManifestEntry::Kind::Moved) return tail == "_";
    return e.from.back() == '_' && AllDigits(tail);
}

}  // namespace

std::uint32_t Crc32(const std::string& bytes) {
    static std::uint32_t table[256];
    static const bool ready = [] {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        return true;
    }();
    (void)ready;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::string FormatManifest(const Manifest& m) {
    std::string text = std::string(kHeader) + " " + std::to_string(kVersion) + "\r\n";
    text += "created\t" + m.created + "\r\n";
    for (const ManifestEntry& e : m.entries)
        text += std::string(e.kind == ManifestEntry::Kind::Moved ? "moved" : "kept") + "\t" +
                e.from + "\t" + e.to + "\t" + std::to_string(e.size) + "\t" + Hex(e.crc, 8) + "\t" +
                Hex(e.attributes, 0) + "\r\n";
    return text + "end\t" + std::to_string(m.entries.size()) + "\t" + Hex(Crc32(text), 8) + "\r\n";
}

bool ParseManifest(const std::string& bytes, Manifest& out, std::string& why) {
    out = Manifest();
    std::vector<std::string> lines;
    std::vector<size_t> starts;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            why = "its last line is cut short";
            return false;
        }
        starts.push_back(start);
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    const std::string header = std::string(kHeader) + " ";
    if (lines.empty() || lines[0].compare(0, header.size(), header) != 0) {
        why = "it is not a TovraneScan manifest";
        return false;
    }
    if (lines[0] != header + std::to_string(kVersion)) {
        why = "it is of a version this program does not know (" + lines[0].substr(header.size()) +
              ")";
        return false;
    }
    const std::vector<std::string> last = text::Split(lines.back(), '\t');
    if (lines.size() < 3 || last.size() != 3 || last[0] != "end") {
        why = "it has no end line (cut short?)";
        return false;
    }
    std::uint64_t count = 0, crc = 0;
    if (!ParseNumber(last[1], 10, UINT64_MAX, count) ||
        !ParseNumber(last[2], 16, 0xFFFFFFFFu, crc) || last[2].size() != 8) {
        why = "its end line is not understood";
        return false;
    }
    if (Crc32(bytes.substr(0, starts.back())) != crc) {
        why = "its checksum does not match (edited by hand?)";
        return false;
    }
    const std::vector<std::string> created = text::Split(lines[1], '\t');
    if (created.size() != 2 || created[0] != "created") {
        why = "line 2 is not understood";
        return false;
    }
    out.created = created[1];
    for (size_t i = 2; i + 1 < lines.size(); ++i) {
        const std::vector<std::string> f = text::Split(lines[i], '\t');
        ManifestEntry e;
        std::uint64_t crcValue = 0, attributes = 0;
        const bool ok = f.size() == 6 && (f[0] == "moved" || f[0] == "kept") &&
                        ParseNumber(f[3], 10, UINT64_MAX, e.size) &&
                        ParseNumber(f[4], 16, 0xFFFFFFFFu, crcValue) &&
                        ParseNumber(f[5], 16, 0xFFFFFFFFu, attributes);
        if (!ok) {
            why = "line " + std::to_string(i + 1) + " is not understood";
            return false;
        }
        e.kind = f[0] == "moved" ? ManifestEntry::Kind::Moved : ManifestEntry::Kind::Kept;
        e.from = f[1];
        e.to = f[2];
        e.crc = static_cast<std::uint32_t>(crcValue);
        e.attributes = static_cast<std::uint32_t>(attributes);
        if (!IsRunMove(e)) {
            why = "line " + std::to_string(i + 1) + " is not a move this program makes";
            return false;
        }
        out.entries.push_back(std::move(e));
    }
    if (count != out.entries.size()) {
        why = "it lists " + std::to_string(out.entries.size()) + " entries but its end line says " +
              std::to_string(count);
        return false;
    }
    return true;
}

}  // namespace scan
