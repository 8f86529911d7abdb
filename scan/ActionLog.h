// The scanner's records in the activity log's format, gathered while it runs
// and appended to the log file at its end.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace scan {

class ActionLog {
public:
    ActionLog(plat::FileSystem& files, plat::Clock& clock, std::string path)
        : files_(files), clock_(clock), path_(std::move(path)) {}
    // One record: CR LF, date and time, " : ", event, "->\"", detail, "\" ".
    void Add(const std::string& event, const std::string& detail);
    // Appends the records as one group; true when written (or none to write).
    bool Flush();
    const std::string& Path() const { return path_; }

private:
    plat::FileSystem& files_;
    plat::Clock& clock_;
    std::string path_;
    std::string buffer_;
};

// Where the log is written: Log.txt in the current folder, as for the main program.
std::string LogFilePath();

}  // namespace scan
