// --undo: moves back exactly what a --move-aside run recorded in its manifest.
#pragma once

#include <string>

#include "scan/Manifest.h"
#include "scan/Services.h"

namespace scan {

// Size and CRC-32 of the first 64 KB: what tells a moved file from another
// file of its name. False when the file cannot be read.
bool Fingerprint(plat::Files& files, const std::string& path, std::uint64_t& size,
                 std::uint32_t& crc);

// Returns the exit code: 0 when every entry is back, 2 when any was refused or
// failed, or the manifest was refused (then nothing is moved).
int RunUndo(ScanServices& sys, const std::string& manifestPath);

}  // namespace scan
