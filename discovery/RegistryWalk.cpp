#include "discovery/RegistryWalk.h"

#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

std::vector<std::string> SubKeysOf(plat::Registry& reg, const std::string& path) {
    auto key = reg.OpenKey(path, false);
    return key ? key->SubKeyNames() : std::vector<std::string>();
}

// A missing value, or a key that cannot be opened, reads as empty text.
std::string ReadValue(plat::RegKey* key, const std::string& name) {
    if (!key) return std::string();
    return key->ReadText(name).value_or(std::string());
}

}  // namespace

std::string ExtractVersionName(const std::string& text) {
    const std::string s = text::UpperAscii(text);
    const size_t start = s.find("AUTOCAD ");
    if (start == std::string::npos) return std::string();
    const size_t end = s.find('\\', start);
    if (end == std::string::npos) return std::string();
    return s.substr(start, end - start);
}

std::string YearOf(const std::string& versionName) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t i = 0; i < versionName.size();) {
        if (!digit(versionName[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < versionName.size() && digit(versionName[end])) ++end;
        if (end - i == 4) return versionName.substr(i, 4);
        i = end;
    }
    return std::string();
}

int LtReleaseYear(const std::string& release) {
    if (release.size() < 2 || release.size() > 6 || (release[0] != 'R' && release[0] != 'r'))
        return 0;
    int n = 0;
    for (size_t i = 1; i < release.size(); ++i) {
        if (release[i] < '0' || release[i] > '9') return 0;
        n = n * 10 + (release[i] - '0');
    }
    return n + 1994;
}

std::string ProfileKey(const TCADInstallInf& r) {
    return std::string(r.Lt ? kAutoCadLtKey : kAutoCadKey) + "\\" + r.ReleaseKey + "\\" +
           r.ProductKey + "\\Profiles\\" + r.ProfileName;
}

std::int32_t ReadReleaseInstalls(const ScanContext& ctx, const std::string& release,
                                 TCADInstallInfList& list, bool lt) {
    plat::Registry& reg = ctx.CurrentUser;
    const std::string base = std::string(lt ? kAutoCadLtKey : kAutoCadKey) + "\\" + release;
    for (const std::string& product : SubKeysOf(reg, base)) {
        // A key that cannot be opened counts as missing; each is opened once.
        const std::string profiles = base + "\\" + product + "\\Profiles";
        for (const std::string& profile : SubKeysOf(reg, profiles)) {
            const auto config =
                reg.OpenKey(profiles + "\\" + profile + "\\General Configuration", false);
            if (!config) continue;
            TCADInstallInf& r = list.emplace_back();

            // MenuFile names the menu without extension: "...\support\acad",
            // LT's "...\support\acadlt".
            const std::string menu = ReadValue(config.get(), "MenuFile");
            const size_t slash = menu.rfind('\\');
            const std::string folder = !lt                          ? text::DropLastChars(menu, 5)
                                       : slash == std::string::npos ? std::string()
                                                                    : menu.substr(0, slash);
            r.SupportDir = text::ReplaceAll(folder, "%USERPROFILE%", ctx.UserProfileDir);
            // Registry text may name anything: only a plain folder is used.
            if (!r.SupportDir.empty() && !plat::IsPlainFolderPath(r.SupportDir)) {
                r.Rejected.push_back(r.SupportDir);
                r.SupportDir.clear();
            }

            const std::string path = ReadValue(
                reg.OpenKey(profiles + "\\" + profile + "\\General", false).get(), "ACAD");
            r.VersionName = ExtractVersionName(path);
            r.VersionYear = YearOf(r.VersionName);
            r.GuardYearLsp = MakeGuardFile(1, r.VersionYear, ctx.Options.AutoKill);
            r.GuardAcadLsp = MakeGuardFile(2, r.VersionYear, ctx.Options.AutoKill);
            r.GuardYearDocLsp = MakeGuardFile(3, r.VersionYear, ctx.Options.AutoKill);
            r.GuardAcadDocLsp = MakeGuardFile(4, r.VersionYear, ctx.Options.AutoKill);
            r.GuardAcadMnl = MakeGuardFile(0, r.VersionYear, ctx.Options.AutoKill);
            r.ReleaseKey = release;
            r.ProductKey = product;
            r.Lt = lt;
            r.ProfileName = profile;
            r.SearchPath = text::ReplaceAll(text::ReplaceAll(path, ";", "\r"), "%USERPROFILE%",
                                            ctx.UserProfileDir);
            for (const std::string& folder : text::SplitLines(r.SearchPath))
                if (!folder.empty() && !plat::IsPlainFolderPath(folder))
                    r.Rejected.push_back(folder);
        }
    }
    return static_cast<std::int32_t>(list.size());
}

void ScanInstalls(const ScanContext& ctx, TCADInstallInfList& installs, std::int32_t& count) {
    count = 0;
    installs.clear();
    try {
        if (ctx.CurrentUser.KeyExists(kAutoCadKey))
            for (const std::string& release : SubKeysOf(ctx.CurrentUser, kAutoCadKey))
                count = ReadReleaseInstalls(ctx, release, installs);
        if (ctx.CurrentUser.KeyExists(kAutoCadLtKey))
            for (const std::string& release : SubKeysOf(ctx.CurrentUser, kAutoCadLtKey))
                if (LtReleaseYear(release) >= kFirstLispLtYear)
                    count = ReadReleaseInstalls(ctx, release, installs, true);
    } catch (...) {
        // Keep only the releases read in full, so that list and count agree.
        installs.resize(static_cast<size_t>(count));
        throw;
    }
}

InstallFolder FindInstallFolder(plat::Registry& machine, const TCADInstallInf& r) {
    InstallFolder out;
    const std::string below = std::string(r.Lt ? "Autodesk\\AutoCAD LT\\" : "Autodesk\\AutoCAD\\") +
                              r.ReleaseKey + "\\" + r.ProductKey;
    for (const char* software : {"SOFTWARE\\", "SOFTWARE\\WOW6432Node\\"}) {
        const std::unique_ptr<plat::RegKey> key = machine.OpenKey(software + below, false);
        if (!key) continue;
        for (const char* name : {"Location", "AcadLocation"}) {
            std::optional<std::string> value;
            try {
                value = key->ReadText(name);
            } catch (const plat::Error& e) {
                out.problem = e.what();
                continue;
            }
            if (!value || value->empty()) continue;
            std::string folder = *value;
            while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
            if (!plat::IsPlainFolderPath(folder)) {
                out.problem = "\"" + *value + "\" names no plain folder";
                continue;
            }
            out.folder = folder;
            out.problem.clear();
            return out;
        }
    }
    return out;
}
