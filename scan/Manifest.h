// The record of what a run moved aside, from which --undo moves it back.
//
// UTF-8 text, lines ending in CR LF, fields separated by TAB (which no Windows
// file name holds):
//   TovraneScan manifest 1
//   created <TAB> 20261216-083000
//   moved <TAB> C:\dwg\acad.lsp <TAB> C:\dwg\acad.lsp_ <TAB> size <TAB> crc <TAB> attributes
//   kept  <TAB> C:\dwg\acad.lsp_ <TAB> C:\dwg\acad.lsp_1 <TAB> size <TAB> crc <TAB> attributes
//   end <TAB> number of entries <TAB> crc
// "kept" is an older backup moved out of the way of a new one; it comes just
// before the "moved" entry it made room for. size and crc (CRC-32 of the first
// 64 KB, 8 hex digits) tell the moved file from another of its name;
// attributes are hex. The end line's crc covers every byte before that line,
// so that a manifest edited by hand or cut short is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scan {

struct ManifestEntry {
    enum class Kind { Moved, Kept };
    Kind kind = Kind::Moved;
    std::string from, to;  // the move that was done
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::uint32_t attributes = 0;
    bool operator==(const ManifestEntry& o) const {
        return kind == o.kind && from == o.from && to == o.to && size == o.size && crc == o.crc &&
               attributes == o.attributes;
    }
};

struct Manifest {
    std::string created;
    std::vector<ManifestEntry> entries;
};

std::uint32_t Crc32(const std::string& bytes);

std::string FormatManifest(const Manifest& manifest);

// False, with the reason in why, for anything but an intact manifest whose
// every entry renames a file within its own folder as a run does.
bool ParseManifest(const std::string& bytes, Manifest& out, std::string& why);

}  // namespace scan
