// Quick kill: every non-empty file of the suspect names in the folders of each
// profile's support file search path is moved aside to its name + "_".
#pragma once

#include <string>
#include <vector>

#include "session/Session.h"

// The fourteen file names the acaddoc viruses use, for one release year.
std::vector<std::string> BuildSuspectNames(const std::string& year);

// The folders of a search path, skipping empty entries.
std::vector<std::string> SearchFolders(const std::string& searchPath);

// "快速简易杀毒": asks for confirmation, then moves the suspects aside.
void QuickKillCommand(Session& s);

// Visits the record's folders from the last to the first; returns the number
// of files moved aside.
int KillInstall(Session& s, const TCADInstallInf& record);
bool KillSuspectFile(Session& s, const std::string& prefix, const std::string& name,
                     const std::string& year);
