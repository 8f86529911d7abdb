// Protection: guard files written into every support folder and held, with
// the folder's other .lsp and .mnl files, open against writing until stopped.
#pragma once

#include <string>
#include <vector>

#include "session/Session.h"

// The protection toggle: starts protection when it is off, stops it when on.
void ProtectionCommand(Session& s);

// Start.
void ProtectInstall(Session& s, TCADInstallInf& record);
// Writes the slot's guard into a folder that exists.
bool WriteGuardFile(Session& s, const std::string& folder, TLSPfile& slot);
void LockInstallFiles(Session& s, TCADInstallInf& record);
plat::FileLock OpenLocked(Session& s, const std::string& path);
// Full paths of the folder's entries with the extension, in the file
// system's order; with several extensions, those of each in turn.
std::vector<std::string> ListFilesByExt(Session& s, const std::string& folder,
                                        const std::string& extension);
std::vector<std::string> ListFilesByExtensions(Session& s, const std::string& folder,
                                               const std::vector<std::string>& extensions);

// Stop.
void ReleaseInstallLocks(TCADInstallInf& record);
void UnprotectInstall(Session& s, TCADInstallInf& record);
bool RemoveGuardFile(Session& s, const std::string& folder, const std::string& year,
                     TLSPfile& slot);
