// The activity log: records gathered in a buffer while a command runs and
// appended to the log file at its end.
#pragma once

#include <string>

#include "platform/Platform.h"

class ActivityLog {
public:
    ActivityLog(plat::Clock& clock, plat::Files& files) : clock_(clock), files_(files) {}

    // Appends one record: CR LF, date and time, " : ", event, "->\"", detail, "\" ";
    // control characters in the texts are written as \xNN.
    void AddLog(const std::string& event, const std::string& detail);

    // Appends the buffered records to the log file as one group followed by
    // CR LF. When the file cannot be written the records stay buffered for
    // the next flush; the caller goes on either way. True when written.
    bool FlushLog();

    // The records not yet written.
    const std::string& LogBuffer() const { return buffer_; }
    // "Log.txt" once the program has started; a bare name is taken from the
    // current folder.
    const std::string& LogFileName() const { return fileName_; }
    void SetLogFileName(const std::string& name) { fileName_ = name; }

private:
    plat::Clock& clock_;
    plat::Files& files_;
    std::string buffer_;
    std::string fileName_;
};
