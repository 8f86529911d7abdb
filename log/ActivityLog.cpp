#include "log/ActivityLog.h"

void ActivityLog::AddLog(const std::string& event, const std::string& detail) {
    buffer_ += "\r\n" + clock_.DateTimeStamp() + " : " + event + "->\"" + detail + "\" ";
}

bool ActivityLog::FlushLog() {
    // Appending gives the bytes a rewrite of the whole file would: each group
    // starts with its records' CR LF, so one empty line stands before it.
    if (!files_.AppendText(fileName_, buffer_ + "\r\n").Ok()) return false;
    buffer_.clear();
    return true;
}
