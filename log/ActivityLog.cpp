#include "log/ActivityLog.h"

#include "platform/Text.h"

void ActivityLog::AddLog(const std::string& event, const std::string& detail) {
    // A name's control characters could break a record into lines of its own.
    buffer_ += "\r\n" + clock_.DateTimeStamp() + " : " + text::EscapeControls(event) + "->\"" +
               text::EscapeControls(detail) + "\" ";
}

bool ActivityLog::FlushLog() {
    // Appending gives the bytes a rewrite of the whole file would: each group
    // starts with its records' CR LF, so one empty line stands before it.
    if (!files_.AppendText(fileName_, buffer_ + "\r\n").Ok()) return false;
    buffer_.clear();
    return true;
}
