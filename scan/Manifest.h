// The record of what a run moved aside, from which --undo moves it back.
//
// UTF-8 text, lines ending in CR LF, fields separated by TAB (which no Windows
// file name holds):
//   TovraneScan manifest 2
//   created <TAB> 20261216-083000
//   root <TAB> D:\dwg                     one line per root of the run
//   moving <TAB> C:\dwg\acad.lsp <TAB> C:\dwg\acad.lsp_ <TAB> size <TAB> crc <TAB> attributes
//   moved  <TAB> ...                      the same, once the rename is done
//   keeping / kept <TAB> C:\dwg\acad.lsp_ <TAB> C:\dwg\acad.lsp_1 <TAB> ...
//   end <TAB> number of entries <TAB> crc
// "kept" is an older backup moved out of the way of a new one; it comes just
// before the "moved" entry it made room for. An entry is written as intended
// ("moving", "keeping") before its rename and confirmed after it, so that a
// run stopped at any point leaves a manifest from which undo can finish.
// size and crc (CRC-32 of the first 64 KB, 8 hex digits) tell the moved file
// from another of its name; attributes are hex. The end line's crc covers
// every byte before that line, so that a manifest cut short is refused; it is
// no seal: anyone can write one, so what undo accepts is checked on its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scan {

struct ManifestEntry {
    enum class Kind { Moved, Kept };
    Kind kind = Kind::Moved;
    std::string from, to;  // the move that was done (or is being done)
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::uint32_t attributes = 0;
    bool done = true;  // false while the rename is only intended
    bool operator==(const ManifestEntry& o) const {
        return kind == o.kind && from == o.from && to == o.to && size == o.size && crc == o.crc &&
               attributes == o.attributes && done == o.done;
    }
};

struct Manifest {
    std::string created;
    std::vector<std::string> roots;
    std::vector<ManifestEntry> entries;
};

std::uint32_t Crc32(const std::string& bytes);

std::string FormatManifest(const Manifest& manifest);

// A path as a run records it: absolute (a drive or \\server\share), neither
// of the forms \\?\ and \\.\ , no "." or ".." name, no stream
// ("name:stream"), no control character, no empty name.
bool IsPlainPath(const std::string& path);

// False, with the reason in why, for anything but an intact manifest that a
// run of this program could have written: every entry renames a file within
// its own folder as a run does, names plain paths inside the roots the
// manifest names, and no file is moved twice.
bool ParseManifest(const std::string& bytes, Manifest& out, std::string& why);

}  // namespace scan
