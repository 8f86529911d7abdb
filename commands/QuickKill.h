// Quick kill: every non-empty file of the suspect names in the folders of each
// profile's support file search path is moved aside to its name + "_".
#pragma once

#include <string>

#include "cleanup/SuspectNames.h"
#include "session/Session.h"

// "快速简易杀毒": asks for confirmation, then moves the suspects aside.
void QuickKillCommand(Session& s);

// Visits the record's folders from the last to the first; returns the number
// of files moved aside.
int KillInstall(Session& s, const TCADInstallInf& record);
bool KillSuspectFile(Session& s, const std::string& prefix, const std::string& name,
                     const std::string& year);
