#include "scan/ActionLog.h"

#include "log/LogFile.h"

namespace scan {

ActionLog::ActionLog(plat::FileSystem& files, plat::Shell& shell, plat::Clock& clock)
    : files_(files), clock_(clock), path_(ChooseLogFile(files, shell)) {}

void ActionLog::Add(const std::string& event, const std::string& detail) {
    buffer_ += "\r\n" + clock_.DateTimeStamp() + " : " + event + "->\"" + detail + "\" ";
}

bool ActionLog::Flush() {
    if (buffer_.empty()) return true;
    if (path_.empty() || !files_.AppendLine(path_, buffer_ + "\r\n")) return false;
    buffer_.clear();
    return true;
}

}  // namespace scan
