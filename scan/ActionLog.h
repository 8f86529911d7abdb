// The scanner's records in the activity log's format, gathered while it runs
// and appended to the log file at its end. The file is the main program's:
// Log.txt in the current folder, or in the user's own folder when the
// current one cannot be written.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace scan {

class ActionLog {
public:
    ActionLog(plat::FileSystem& files, plat::Shell& shell, plat::Clock& clock);
    // One record: CR LF, date and time, " : ", event, "->\"", detail, "\" ".
    void Add(const std::string& event, const std::string& detail);
    // Appends the records as one group; true when written (or none to write).
    bool Flush();
    // Empty when no place for the log can be written.
    const std::string& Path() const { return path_; }

private:
    plat::FileSystem& files_;
    plat::Clock& clock_;
    std::string path_;
    std::string buffer_;
};

}  // namespace scan
