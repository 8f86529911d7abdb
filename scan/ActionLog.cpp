#include "scan/ActionLog.h"

namespace scan {

void ActionLog::Add(const std::string& event, const std::string& detail) {
    buffer_ += "\r\n" + clock_.DateTimeStamp() + " : " + event + "->\"" + detail + "\" ";
}

bool ActionLog::Flush() {
    if (buffer_.empty()) return true;
    if (!files_.AppendLine(path_, buffer_ + "\r\n")) return false;
    buffer_.clear();
    return true;
}

std::string LogFilePath() { return "Log.txt"; }

}  // namespace scan
