// The manifest of a run that changes things, written ahead: made before
// anything changes (never over another file), and rewritten through a
// temporary file before each change with the change as intended and after it
// with what was done, so that the manifest on disk always holds every change
// before it is made. Once it cannot be written, nothing more is changed.
#pragma once

#include <string>
#include <vector>

#include "cleanup/Backup.h"
#include "scan/Manifest.h"
#include "scan/Services.h"

namespace scan {

class Recorder {
public:
    explicit Recorder(ScanServices& sys) : sys_(sys) {}

    // A text of the report in English and in Chinese.
    struct Said {
        std::string en, zh;
    };
    // Makes the manifest: given (--manifest FILE), else
    // TovraneScan-<date>-<time>.txt in the current folder. When it cannot be
    // made, says so with nothingDone ("Nothing was scanned") and returns
    // false; once it cannot be updated, says so with nothingMore ("Nothing
    // more is moved.").
    bool Reserve(const std::string& given, const std::vector<std::string>& roots,
                 const Said& nothingDone, const Said& nothingMore);
    const std::string& Path() const { return path_; }
    // The manifest could be written the last time it was.
    bool Recording() const { return recording_; }
    bool Failed() const { return failed_; }

    // Adds the entries as intended and writes the manifest; false (the
    // entries taken out again) when it cannot be written.
    bool Intend(std::vector<ManifestEntry> entries);
    // The entries of the last Intend are replaced by those of them that were
    // done, and the manifest is written; without now, with the next change or
    // by Flush.
    void Settle(std::vector<ManifestEntry> done, bool now = true);
    // Writes what is confirmed but not yet written.
    void Flush();

    // The quick kill's move aside of a file (size, CRC-32 of its head and
    // attributes as listed), each rename in the manifest before it is made.
    // recorded is false when nothing was tried because the moves could not
    // be recorded.
    struct Move {
        bool recorded = true;
        MoveAsideResult result;
    };
    Move MoveAside(const std::string& path, std::uint64_t size, std::uint32_t headCrc,
                   std::uint32_t attributes);
    // The entry for the older backup a plan moves out of the way.
    ManifestEntry KeepingEntry(const MoveAsidePlan& plan);

private:
    bool Save();

    ScanServices& sys_;
    Manifest manifest_;
    std::string path_;
    Said nothingMore_;
    size_t pending_ = 0;  // where the entries of the last Intend start
    bool recording_ = true;
    bool failed_ = false;
    bool unsaved_ = false;
};

}  // namespace scan
