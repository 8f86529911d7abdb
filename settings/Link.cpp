#include "settings/Link.h"

namespace {

std::string WithLinkExtension(const std::string& path) {
    const size_t slash = path.rfind('\\');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    const bool hasDot = dot != std::string::npos && dot >= nameStart;
    if (hasDot && path.compare(dot, std::string::npos, ".lnk") == 0) return path;
    return path + ".lnk";
}

std::string StartupLinkPath(plat::Shell& shell, const std::string& name) {
    return GetSpecialFolder(shell, plat::kStartupFolder) + "\\" + name + ".lnk";
}

}  // namespace

std::string GetSpecialFolder(plat::Shell& shell, int folderId) {
    return shell.SpecialFolder(folderId);
}

bool CreateShellLink(plat::Shell& shell, const std::string& target, const std::string& arguments,
                     const std::string& workFolder, const std::string& linkPath) {
    return shell.SaveShellLink(target, arguments, workFolder, WithLinkExtension(linkPath));
}

bool CreateStartupLink(plat::Shell& shell, const std::string& target, const std::string& arguments,
                       const std::string& workFolder, const std::string& name, bool perUser) {
    const std::string folder =
        GetSpecialFolder(shell, perUser ? plat::kStartupFolder : plat::kCommonStartupFolder);
    if (folder.empty()) return false;
    return CreateShellLink(shell, target, arguments, workFolder, folder + "\\" + name);
}

bool StartupLinkExists(plat::Shell& shell, plat::Files& files, const std::string& name) {
    return files.FileExists(StartupLinkPath(shell, name));
}

bool DeleteStartupLink(plat::Shell& shell, plat::Files& files, const std::string& name) {
    const std::string path = StartupLinkPath(shell, name);
    return files.FileExists(path) && files.Delete(path).Ok();
}
