// The activity log of a run that moves files: the main program's log, in the
// same place (Log.txt in the current folder, or in the user's own folder when
// the current one cannot be written).
#pragma once

#include "log/ActivityLog.h"
#include "scan/Services.h"

namespace scan {

ActivityLog OpenActionLog(ScanServices& sys);
// Writes the records, or says that they cannot be.
void FlushActionLog(ScanServices& sys, ActivityLog& log);

}  // namespace scan
