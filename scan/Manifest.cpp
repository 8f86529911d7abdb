/*
 * Writes and checks the manifest a run leaves of what it changed: renamed files, repairs that cut
 * bytes out of a file, and Startup Suite registry values. FormatManifest writes a version header,
 * a created line, root lines, one tab-separated line per entry, and an end line holding the entry
 * count and a checksum of all bytes before it. ParseManifest reads this back and accepts only what
 * a run could have written: a matching checksum, paths inside the roots, no file moved twice, and
 * suite settings that only take entries out.
 */
#include "scan/Manifest.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/Text.h"
#include "scan/Rules.h"

namespace scan {

namespace {

const char kHeader[] = "TovraneScan manifest";
// The version a manifest without repairs and settings is written in, and the
// one that holds them too.
const int kMovesVersion = 2;
const int kVersion = 3;

const char kSuiteTail[] = "\\Dialogs\\Appload\\Startup";

// Lower-case hex padded with zeros to width; width 0 pads nothing, so attributes 0x20 are written
// "20".
std::string Hex(std::uint64_t v, int width) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*llx", width, static_cast<unsigned long long>(v));
    return buf;
}

// Accepts digits and, for base 16, only lower-case letters, as Hex writes them; empty text or more
// than 20 characters fails. The test before each step rejects values over max: with max
// 0xFFFFFFFF, hex "100000000" fails.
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

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A run renames within one folder only: name -> name_ for a finding and for
// the original of a repaired file, name_ -> name_N for an older backup.
// Anything else was not written by a run.
bool IsRunMove(const ManifestEntry& e) {
    if (!IsPlainPath(e.from) || !IsPlainPath(e.to)) return false;
    if (e.to.size() <= e.from.size() || e.to.compare(0, e.from.size(), e.from) != 0) return false;
    const std::string tail = e.to.substr(e.from.size());
    if (e.kind != ManifestEntry::Kind::Kept) return tail == "_";
    return e.from.back() == '_' && AllDigits(tail);
}

// The path lies in the root or below it (ASCII letters compared as Windows
// compares them).
bool Inside(const std::string& path, const std::string& root) {
    // The prefix ends in a backslash, so root "C:\Data" covers "c:\data\x.lsp" but not
    // "C:\DataOld\x.lsp"; a drive root such as "C:\" already ends in one. The root itself is not
    // inside.
    const std::string p = text::UpperAscii(path), r = text::UpperAscii(root);
    const std::string prefix = !r.empty() && r.back() == '\\' ? r : r + "\\";
    return p.compare(0, prefix.size(), prefix) == 0;
}

const char* const kWords[] = {"moving",    "moved",    "keeping", "kept",
                              "repairing", "repaired", "setting", "set"};

// The index 2 * kind + done picks the present or past word of the kind's pair; ParseManifest
// undoes it with word / 2 and word % 2, so kWords must stay in the order of the Kind values.
const char* Word(const ManifestEntry& e) {
    return kWords[2 * static_cast<int>(e.kind) + (e.done ? 1 : 0)];
}

bool HasControl(const std::string& s) {
    for (const unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// The Startup Suite key of a profile, as a run reads it from the walk:
// Software\Autodesk\<AutoCAD or AutoCAD LT>\<release>\<product>\Profiles
// \<profile>\Dialogs\Appload\Startup.
bool IsSuiteKey(const std::string& key) {
    // Exactly ten non-empty parts: the release, product and profile (parts 3, 4 and 6) may be any
    // name, the others must match exactly, case included.
    const std::vector<std::string> parts = text::Split(key, '\\');
    if (parts.size() != 10 || HasControl(key)) return false;
    for (const std::string& p : parts)
        if (p.empty()) return false;
    return parts[0] == "Software" && parts[1] == "Autodesk" &&
           (parts[2] == "AutoCAD" || parts[2] == "AutoCAD LT") && parts[5] == "Profiles" &&
           parts[7] == "Dialogs" && parts[8] == "Appload" && parts[9] == "Startup";
}

// The number of an entry value ("2Startup" gives 2), 0 for NumStartup, -1
// for any other name.
long SuiteIndex(const std::string& name) {
    if (name == "NumStartup") return 0;
    // tail is the length before "Startup", taken with min so a short name cannot wrap; the checks
    // then ask for one to four digits with no leading zero, so indices run from 1 to 9999.
    const size_t tail = name.size() - std::min<size_t>(name.size(), 7);
    if (name.size() < 8 || name.compare(tail, 7, "Startup") != 0 || name[0] == '0' || tail > 4)
        return -1;
    long n = 0;
    for (size_t i = 0; i < tail; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// NumStartup must be present and one to four digits; leading zeros pass here, unlike in value
// names.
bool IsCount(const SettingValue& v, long& n) {
    if (!v.present || v.text.empty() || v.text.size() > 4) return false;
    n = 0;
    for (char c : v.text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    return true;
}

// The values of one suite, before and after: a run takes entries out and
// numbers the rest again, so the entries after are those before with some
// left out, in their order, and NumStartup counts them.
bool IsSuiteChange(const std::vector<const ManifestEntry*>& values) {
    // Keyed by SuiteIndex; an index missing from after reads as the default SettingValue, the one
    // "-" decodes to.
    std::map<long, SettingValue> before, after;
    for (const ManifestEntry* e : values) {
        SettingValue b, a;
        DecodeSetting(e->before, b);
        DecodeSetting(e->after, a);
        const long i = SuiteIndex(e->to);
        before[i] = b;
        after[i] = a;
    }
    long n = 0, m = 0;
    // NumStartup must be a count both before and after, and must fall, so at least one entry was
    // taken out.
    if (!before.count(0) || !IsCount(before[0], n) || !IsCount(after[0], m) || m >= n) return false;
    // With n + 1 keys, none negative and the largest n, the keys are exactly 0 to n: every entry
    // before is listed.
    if (static_cast<long>(before.size()) != n + 1 || before.rbegin()->first != n) return false;
    long at = 1;  // the next entry before that may follow
    for (long i = 1; i <= n; ++i) {
        if (!before[i].present) return false;
        if (i > m) {
            if (after[i].present) return false;
            continue;
        }
        while (at <= n && !(before[at] == after[i])) ++at;
        if (at > n) return false;
        ++at;
    }
    return true;
}

}  // namespace

// Accepts "X:\..." or "\\server\share\...", but not the "\\?\" or "\\.\" forms. Every name after
// the prefix must be non-empty, neither "." nor "..", and free of control and reserved characters,
// so a doubled or trailing backslash fails.
bool IsPlainPath(const std::string& p) {
    size_t at;
    if (p.size() >= 3 && p[1] == ':' && p[2] == '\\' &&
        ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
        at = 3;
    } else if (p.size() >= 5 && p[0] == '\\' && p[1] == '\\' && p[2] != '\\' && p[2] != '?' &&
               p[2] != '.') {
        at = 2;  // \\server\share\...: the server and share are names like the others
    } else {
        return false;
    }
    const std::vector<std::string> names = text::Split(p.substr(at), '\\');
    // A share path needs a name below the share: "\\s\share" alone fails, "\\s\share\x" passes.
    if (names.empty() || (at == 2 && names.size() < 3)) return false;
    for (const std::string& name : names) {
        if (name.empty() || name == "." || name == "..") return false;
        for (const unsigned char c : name)
            if (c < 0x20 || c == 0x7f || c == ':' || c == '/' || c == '*' || c == '?' || c == '"' ||
                c == '<' || c == '>' || c == '|')
                return false;
    }
    return true;
}

std::uint32_t Crc32(const std::string& bytes) { return Crc32(bytes.data(), bytes.size(), 0); }

// Sixteen bytes a step (slicing by 16): a repair fingerprints whole files.
std::uint32_t Crc32(const char* data, std::size_t n, std::uint32_t previous) {
    // table[0] advances the CRC by one byte; table[t][i] is byte i followed by t zero bytes, built
    // from the row before. Sixteen lookups thus cover sixteen bytes. The lambda fills the tables
    // once, on the first call.
    static std::uint32_t table[16][256];
    static const bool ready = [] {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[0][i] = c;
        }
        for (int t = 1; t < 16; ++t)
            for (std::uint32_t i = 0; i < 256; ++i)
                table[t][i] = (table[t - 1][i] >> 8) ^ table[0][table[t - 1][i] & 0xFF];
        return true;
    }();
    (void)ready;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto word = [](const unsigned char* b) {
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    };
    // Undoing the final inversion of previous makes Crc32(b, nb, Crc32(a, na, 0)) equal the CRC of
    // a followed by b; previous 0 gives the plain CRC.
    std::uint32_t crc = previous ^ 0xFFFFFFFFu;
    for (; n >= 16; n -= 16, p += 16) {
        // crc is folded into the first four bytes, and byte j of the block looks up table[15 - j],
        // the count of bytes after it. word reads little-endian whatever the host order.
        const std::uint32_t a = crc ^ word(p), b = word(p + 4), c = word(p + 8), d = word(p + 12);
        crc = table[15][a & 0xFF] ^ table[14][(a >> 8) & 0xFF] ^ table[13][(a >> 16) & 0xFF] ^
              table[12][a >> 24] ^ table[11][b & 0xFF] ^ table[10][(b >> 8) & 0xFF] ^
              table[9][(b >> 16) & 0xFF] ^ table[8][b >> 24] ^ table[7][c & 0xFF] ^
              table[6][(c >> 8) & 0xFF] ^ table[5][(c >> 16) & 0xFF] ^ table[4][c >> 24] ^
              table[3][d & 0xFF] ^ table[2][(d >> 8) & 0xFF] ^ table[1][(d >> 16) & 0xFF] ^
              table[0][d >> 24];
    }
    // The last zero to fifteen bytes go one at a time.
    for (; n > 0; --n, ++p) crc = table[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// An absent value is "-"; a present one is its kind prefix and its text, so a plain "abc" gives
// "sz:abc".
std::string EncodeSetting(const SettingValue& v) {
    if (!v.present) return "-";
    return (v.expand ? "expand:" : "sz:") + v.text;
}

// v is reset first, so a failed decode leaves nothing of an earlier value. Control characters, tab
// and line breaks among them, are refused, and a field without a known prefix fails.
bool DecodeSetting(const std::string& field, SettingValue& v) {
    v = SettingValue();
    if (field == "-") return true;
    if (HasControl(field)) return false;
    for (const char* prefix : {"sz:", "expand:"}) {
        const size_t n = std::char_traits<char>::length(prefix);
        if (field.compare(0, n, prefix) != 0) continue;
        v.present = true;
        v.expand = prefix[0] == 'e';
        v.text = field.substr(n);
        return true;
    }
    return false;
}

std::string StartupSuiteKey(const std::string& profileKey) { return profileKey + kSuiteTail; }

// Version 2 unless some entry is a repair or a setting; ParseManifest refuses those words in a
// version 2 file.
std::string FormatManifest(const Manifest& m) {
    int version = kMovesVersion;
    for (const ManifestEntry& e : m.entries)
        if (e.kind == ManifestEntry::Kind::Repaired || e.kind == ManifestEntry::Kind::Setting)
            version = kVersion;
    std::string text = std::string(kHeader) + " " + std::to_string(version) + "\r\n";
    text += "created\t" + m.created + "\r\n";
    for (const std::string& root : m.roots) text += "root\t" + root + "\r\n";
    for (const ManifestEntry& e : m.entries) {
        text += std::string(Word(e)) + "\t" + e.from + "\t" + e.to + "\t";
        if (e.kind == ManifestEntry::Kind::Setting) {
            text += e.before + "\t" + e.after + "\r\n";
            continue;
        }
        // Move and keep lines carry size, an eight-digit CRC and attributes; a repair line adds
        // its new size and CRC.
        text += std::to_string(e.size) + "\t" + Hex(e.crc, 8) + "\t" + Hex(e.attributes, 0);
        if (e.kind == ManifestEntry::Kind::Repaired)
            text += "\t" + std::to_string(e.newSize) + "\t" + Hex(e.newCrc, 8);
        text += "\r\n";
    }
    // The checksum covers every byte before the end line, the same range ParseManifest sums, and
    // the count is the number of entry lines.
    return text + "end\t" + std::to_string(m.entries.size()) + "\t" + Hex(Crc32(text), 8) + "\r\n";
}

// Checks run in order: line framing, header and version, end line and checksum, created and root
// lines, each entry, then each suite as a whole and the entry count. The first failure sets why
// and returns false, with out possibly part filled.
bool ParseManifest(const std::string& bytes, Manifest& out, std::string& why) {
    out = Manifest();
    std::vector<std::string> lines;
    std::vector<size_t> starts;
    size_t start = 0;
    while (start < bytes.size()) {
        // Every line, the last included, must end in CRLF; empty input gives no lines and fails as
        // not a manifest.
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
    if (lines[0] == header + "1") {
        why =
            "it was written by an earlier TovraneScan, which recorded neither the roots of its "
            "run nor its moves before making them";
        return false;
    }
    const bool v3 = lines[0] == header + std::to_string(kVersion);
    if (!v3 && lines[0] != header + std::to_string(kMovesVersion)) {
        why = "it is of a version this program does not know (" + lines[0].substr(header.size()) +
              ")";
        return false;
    }
    const std::vector<std::string> last = text::Split(lines.back(), '\t');
    // The header, created and end lines at least.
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
    // starts.back() is where the end line begins, so the sum covers exactly what FormatManifest
    // summed.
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
    size_t i = 2;
    // Root lines follow the created line directly; the last line is never taken as one.
    for (; i + 1 < lines.size() && lines[i].compare(0, 5, "root\t") == 0; ++i) {
        const std::string root = lines[i].substr(5);
        // A drive root ends in its backslash, any other root in a name.
        const bool driveRoot = root.size() == 3 && root[2] == '\\';
        // A name is appended so that IsPlainPath, which needs a name after each backslash, judges
        // the root: "C:\" becomes "C:\x", "C:\Data" becomes "C:\Data\x".
        if (!IsPlainPath(driveRoot ? root + "x" : root + "\\x")) {
            why = "line " + std::to_string(i + 1) + " names a root that is no plain path";
            return false;
        }
        out.roots.push_back(root);
    }
    std::vector<std::string> froms, tos, settings;
    std::map<std::string, std::vector<const ManifestEntry*>> suites;
    // Reserving a slot per line means push_back never reallocates, and suites keeps pointers into
    // entries that must stay valid until IsSuiteChange reads them.
    out.entries.reserve(lines.size());
    for (; i + 1 < lines.size(); ++i) {
        const std::string where = "line " + std::to_string(i + 1);
        const std::vector<std::string> f = text::Split(lines[i], '\t');
        ManifestEntry e;
        std::uint64_t crcValue = 0, attributes = 0, newCrc = 0;
        int word = -1;
        // A version 2 file knows only the first four words, so its repair and setting lines fail
        // here.
        for (int w = 0; w < (v3 ? 8 : 4); ++w)
            if (!f.empty() && f[0] == kWords[w]) word = w;
        e.kind = static_cast<ManifestEntry::Kind>(word < 0 ? 0 : word / 2);
        bool ok = word >= 0;
        if (ok && e.kind == ManifestEntry::Kind::Setting) {
            SettingValue before, after;
            ok = f.size() == 5 && DecodeSetting(f[3], before) && DecodeSetting(f[4], after);
            if (ok) {
                e.before = f[3];
                e.after = f[4];
            }
        } else if (ok) {
            const size_t fields = e.kind == ManifestEntry::Kind::Repaired ? 8 : 6;
            ok = f.size() == fields && ParseNumber(f[3], 10, UINT64_MAX, e.size) &&
                 ParseNumber(f[4], 16, 0xFFFFFFFFu, crcValue) &&
                 ParseNumber(f[5], 16, 0xFFFFFFFFu, attributes) &&
                 (fields == 6 || (ParseNumber(f[6], 10, UINT64_MAX, e.newSize) &&
                                  ParseNumber(f[7], 16, 0xFFFFFFFFu, newCrc)));
        }
        if (!ok) {
            why = where + " is not understood";
            return false;
        }
        e.done = word % 2 == 1;
        e.from = f[1];
        e.to = f[2];
        e.crc = static_cast<std::uint32_t>(crcValue);
        e.attributes = static_cast<std::uint32_t>(attributes);
        e.newCrc = static_cast<std::uint32_t>(newCrc);
        if (e.kind == ManifestEntry::Kind::Setting) {
            if (!IsSuiteKey(e.from) || SuiteIndex(e.to) < 0) {
                why = where + " is not a Startup Suite value this program changes";
                return false;
            }
            // A value is key and name together, compared without ASCII case, as the registry
            // compares them.
            const std::string value = text::UpperAscii(e.from + "\\" + e.to);
            if (std::find(settings.begin(), settings.end(), value) != settings.end()) {
                why = where + " changes a value that an earlier line changes already";
                return false;
            }
            settings.push_back(value);
            out.entries.push_back(std::move(e));
            suites[text::UpperAscii(out.entries.back().from)].push_back(&out.entries.back());
            continue;
        }
        if (!IsRunMove(e)) {
            why = where + " is not a move this program makes";
            return false;
        }
        // A repair cuts something out of a file it read whole.
        if (e.kind == ManifestEntry::Kind::Repaired &&
            (e.size > kJudgeBound || e.newSize >= e.size)) {
            why = where + " is not a repair this program makes";
            return false;
        }
        bool inRoot = false;
        // The source must lie below at least one of the roots.
        for (const std::string& root : out.roots) inRoot = inRoot || Inside(e.from, root);
        if (!inRoot) {
            why = where + " moves a file outside the roots of its run";
            return false;
        }
        // Each file is moved once: a name given twice, as the source or as
        // the target of two entries, is no run's.
        const std::string from = text::UpperAscii(e.from), to = text::UpperAscii(e.to);
        if (std::find(froms.begin(), froms.end(), from) != froms.end() ||
            std::find(tos.begin(), tos.end(), to) != tos.end()) {
            why = where + " moves a file that an earlier line moves already";
            return false;
        }
        // Sources and targets are checked apart, so one line's target may be another's source:
        // x.lsp to x.lsp_ and a kept x.lsp_ to x.lsp_2 both pass.
        froms.push_back(from);
        tos.push_back(to);
        out.entries.push_back(std::move(e));
    }
    // A suite is judged only once all lines are read, since its values may be spread over the
    // file.
    for (const auto& suite : suites) {
        if (!IsSuiteChange(suite.second)) {
            why = "its settings of " + suite.second.front()->from +
                  " are not a Startup Suite with entries taken out";
            return false;
        }
    }
    // The count is compared last, against the entries that passed every other check.
    if (count != out.entries.size()) {
        why = "it lists " + std::to_string(out.entries.size()) + " entries but its end line says " +
              std::to_string(count);
        return false;
    }
    return true;
}

}  // namespace scan
