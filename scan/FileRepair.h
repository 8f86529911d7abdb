// The repair of one infected file, each change written ahead into the
// manifest: the virus's forms cut out through a temporary file in its folder
// and an atomic replace that keeps the original as name_ (an older name_ kept
// as name_N), or the whole file moved aside as the quick kill does. What it
// cannot do is said: a folder the user may not write "needs an
// administrator"; a file AutoCAD holds open is reported and nothing of it is
// written.
#pragma once

#include <string>

#include "log/ActivityLog.h"
#include "scan/Recorder.h"
#include "scan/Repair.h"
#include "scan/Services.h"
#include "scan/SweptFile.h"

namespace scan {

class FileRepair {
public:
    // indent: the report's lines about the file start with it.
    FileRepair(ScanServices& sys, Recorder& recorder, ActivityLog& log, std::string indent)
        : sys_(sys), recorder_(recorder), log_(log), indent_(std::move(indent)) {}

    // Each says what it did; false when the file was left as it was.
    // Cut takes the bytes s holds (read by the sweep just before): the file
    // must still be as it was then, by its size and the time of its last write.
    bool Cut(SweptFile& s, const RepairPlan& plan);
    bool MoveAside(const SweptFile& s);

private:
    bool Failed(const std::string& path, const std::string& why, const plat::IoResult& r);
    // Says why nothing was done (no system error behind it).
    bool NotRepaired(const std::string& path, const std::string& reason);

    ScanServices& sys_;
    Recorder& recorder_;
    ActivityLog& log_;
    std::string indent_;
};

}  // namespace scan
