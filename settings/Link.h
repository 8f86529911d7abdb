// Shortcuts in the Startup folder, through the shell link object.
#pragma once

#include <string>

#include "platform/Platform.h"

std::string GetSpecialFolder(plat::Shell& shell, int folderId);

// Writes a shell link; ".lnk" is appended unless the name already ends in
// exactly ".lnk" (compared case-sensitively).
bool CreateShellLink(plat::Shell& shell, const std::string& target, const std::string& arguments,
                     const std::string& workFolder, const std::string& linkPath);

// The link "name" in the per-user (perUser) or all-users Startup folder.
bool CreateStartupLink(plat::Shell& shell, const std::string& target, const std::string& arguments,
                       const std::string& workFolder, const std::string& name, bool perUser);

// Both look in the per-user Startup folder only.
bool StartupLinkExists(plat::Shell& shell, plat::Files& files, const std::string& name);
bool DeleteStartupLink(plat::Shell& shell, plat::Files& files, const std::string& name);
