#include "log/LogFile.h"

std::string ChooseLogFile(plat::Files& files, plat::Shell& shell) {
    const std::string here = "Log.txt";
    if (files.CanAppend(here)) return here;
    const std::string base = shell.SpecialFolder(plat::kLocalAppDataFolder);
    if (base.empty()) return std::string();
    const std::string folder = base + "\\Tovrane";
    const std::string own = folder + "\\Log.txt";
    if (files.CreateDirs(folder).Ok() && files.CanAppend(own)) return own;
    return std::string();
}
