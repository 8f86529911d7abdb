#include "scan/ActionLog.h"

#include "log/LogFile.h"

namespace scan {

ActivityLog OpenActionLog(ScanServices& sys) {
    ActivityLog log(sys.Clock, sys.Files);
    log.SetLogFileName(ChooseLogFile(sys.Files, sys.Shell));
    return log;
}

void FlushActionLog(ScanServices& sys, ActivityLog& log) {
    if (log.LogFileName().empty() || !log.FlushLog()) sys.Line(kNoLog);
}

}  // namespace scan
