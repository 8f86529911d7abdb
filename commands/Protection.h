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
// Locks the guards and the folder's .mnl and .lsp files; false when the
// folder is missing. listing, when given, gets the entries the locks were
// taken from.
bool LockInstallFiles(Session& s, TCADInstallInf& record,
                      std::vector<plat::DirEntry>* listing = nullptr);
plat::FileLock OpenLocked(Session& s, const std::string& path);
// Full paths of the folder's entries with the extension, in the file
// system's order; with several extensions, those of each in turn.
std::vector<std::string> ListFilesByExt(Session& s, const std::string& folder,
                                        const std::string& extension);
std::vector<std::string> ListFilesByExtensions(Session& s, const std::string& folder,
                                               const std::vector<std::string>& extensions);
// Every entry of the folder, in the file system's order (none when it
// cannot be listed).
std::vector<plat::DirEntry> ListEntries(Session& s, const std::string& folder);
// The full paths of the entries with the extensions, those of each in turn.
std::vector<std::string> PathsByExtensions(const std::string& folder,
                                           const std::vector<plat::DirEntry>& entries,
                                           const std::vector<std::string>& extensions);

// Stop.
void ReleaseInstallLocks(TCADInstallInf& record);
void UnprotectInstall(Session& s, TCADInstallInf& record);
bool RemoveGuardFile(Session& s, const std::string& folder, const std::string& year,
                     TLSPfile& slot);
