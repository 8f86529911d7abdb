// Quick kill: every non-empty file of the suspect names in the folders of each
// profile's support file search path is moved aside to its name + "_".
#pragma once

#include <string>

#include "cleanup/PlantedNames.h"
#include "session/Session.h"

// "快速简易杀毒": asks for confirmation, then moves the suspects aside.
void QuickKillCommand(Session& s);

// Visits the record's folders from the last to the first; returns the number
// of files moved aside.
int KillInstall(Session& s, const TCADInstallInf& record);
bool KillSuspectFile(Session& s, const std::string& prefix, const std::string& name,
                     const std::string& year);

// What became of a file handed to KillFile.
enum class KillResult { Moved, LeftAlone, Held, Failed };

// Moves a file that holds a line aside, path to path + "_" (an older backup
// kept as path + "_" + N), saying and recording each step: "发现并处理文件:",
// "旧备份另存为:", "处理文件失败:". An empty file (or one starting with NUL)
// is left alone. For the watch, a file that has gone meanwhile is left alone
// and one another program holds is Held without a word, to be tried later.
KillResult KillFile(Session& s, const std::string& path, bool forWatch);
