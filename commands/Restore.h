// Restore: moves the quick kill's backups back to their names.
#pragma once

#include <string>

#include "session/Session.h"

// "恢复误杀文件".
void RestoreCommand(Session& s);

// Visits the record's folders from the first to the last, each folder once.
int RestoreInstall(Session& s, const TCADInstallInf& record);
int RestoreDir(Session& s, const std::string& prefix);
