#include "log/ActivityLog.h"

void AddLog(Session& s, const std::string& event, const std::string& detail) {
    s.Proc.LogBuffer += "\r\n" + s.Sys.Clock.DateTimeStamp() + " : " + event + "->\"" + detail + "\" ";
}

bool FlushLog(Session& s, const std::string& path) {
    // Appending gives the bytes a rewrite of the whole file would: each group
    // starts with its records' CR LF, so one empty line stands before it.
    if (!s.Sys.Files.AppendLine(path, s.Proc.LogBuffer + "\r\n")) return false;
    s.Proc.LogBuffer.clear();
    return true;
}
