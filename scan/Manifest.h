// The record of what a run moved aside, repaired or took out of a Startup
// Suite, from which --undo puts it back.
//
// UTF-8 text, lines ending in CR LF, fields separated by TAB (which no Windows
// file name holds):
//   TovraneScan manifest 3
//   created <TAB> 20261216-083000
//   root <TAB> D:\dwg                     one line per root of the run
//   moving <TAB> C:\dwg\acad.lsp <TAB> C:\dwg\acad.lsp_ <TAB> size <TAB> crc <TAB> attributes
//   moved  <TAB> ...                      the same, once the rename is done
//   keeping / kept <TAB> C:\dwg\acad.lsp_ <TAB> C:\dwg\acad.lsp_1 <TAB> ...
//   repairing / repaired <TAB> C:\acad\ai_utils.lsp <TAB> C:\acad\ai_utils.lsp_ <TAB>
//       size <TAB> crc <TAB> attributes <TAB> new size <TAB> new crc
//   setting / set <TAB> registry key <TAB> value name <TAB> before <TAB> after
//   end <TAB> number of entries <TAB> crc
// "kept" is an older backup moved out of the way of a new one; it comes just
// before the entry it made room for. An entry is written as intended
// ("moving", "keeping", "repairing", "setting") before its change and
// confirmed after it, so that a run stopped at any point leaves a manifest
// from which undo can finish. For a move, size and crc (CRC-32 of the first
// 64 KB, 8 hex digits) tell the moved file from another of its name;
// attributes are hex. A repair rewrites the file with the virus's forms cut
// out, its original kept at the backup name: size and crc are the original's
// and new size and new crc the rewritten file's, both CRC-32 of the whole
// file, so that undo replaces only the very file the repair wrote. A setting
// is one value of a Startup Suite (HKEY_CURRENT_USER\<key>) before and after
// an entry was taken out: "-" for no value, else "sz:" or "expand:" and the
// text. The end line's crc covers every byte before that line, so that a
// manifest cut short is refused; it is no seal: anyone can write one, so what
// undo accepts is checked on its own. Version 2 is the same without repairs
// and settings: a run that makes none writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scan {

struct ManifestEntry {
    enum class Kind { Moved, Kept, Repaired, Setting };
    Kind kind = Kind::Moved;
    // The move that was done (or is being done); for a repair the file and
    // its backup; for a setting the registry key and the value's name.
    std::string from, to;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::uint32_t attributes = 0;
    bool done = true;  // false while the change is only intended
    // A repair: the file as the repair wrote it.
    std::uint64_t newSize = 0;
    std::uint32_t newCrc = 0;
    // A setting: the value before and after, as the manifest writes them.
    std::string before{}, after{};
    bool operator==(const ManifestEntry& o) const {
        return kind == o.kind && from == o.from && to == o.to && size == o.size && crc == o.crc &&
               attributes == o.attributes && done == o.done && newSize == o.newSize &&
               newCrc == o.newCrc && before == o.before && after == o.after;
    }
};

// A registry text value as a setting records it: none, or its type and text.
struct SettingValue {
    bool present = false;
    bool expand = false;  // REG_EXPAND_SZ rather than REG_SZ
    std::string text;
    bool operator==(const SettingValue& o) const {
        return present == o.present && (!present || (expand == o.expand && text == o.text));
    }
};
std::string EncodeSetting(const SettingValue& v);
// False for anything EncodeSetting does not write.
bool DecodeSetting(const std::string& field, SettingValue& v);
// The Startup Suite key of a profile key.
std::string StartupSuiteKey(const std::string& profileKey);

struct Manifest {
    std::string created;
    std::vector<std::string> roots;
    std::vector<ManifestEntry> entries;
};

std::uint32_t Crc32(const std::string& bytes);
// The CRC-32 of bytes that follow those whose CRC-32 is previous (0 for the
// first): Crc32(a + b) == Crc32(b.data(), b.size(), Crc32(a)).
std::uint32_t Crc32(const char* data, std::size_t n, std::uint32_t previous);

std::string FormatManifest(const Manifest& manifest);

// A path as a run records it: absolute (a drive or \\server\share), neither
// of the forms \\?\ and \\.\ , no "." or ".." name, no stream
// ("name:stream"), no control character, no empty name.
bool IsPlainPath(const std::string& path);

// False, with the reason in why, for anything but an intact manifest that a
// run of this program could have written: every move and repair renames a
// file within its own folder as a run does, names plain paths inside the
// roots the manifest names, and no file is named twice; every setting lies in
// a Startup Suite key of a profile, once per value, and the values of a
// suite after the change are its values before with entries taken out.
bool ParseManifest(const std::string& bytes, Manifest& out, std::string& why);

}  // namespace scan
