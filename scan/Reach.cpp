/*
 * Works out which folders a sweep reads for one AutoCAD profile and gives the rules that compare
 * those folders. ReachOf first takes the support search path in order, with trailing backslashes
 * trimmed. Below a known install folder it then adds the Support folder, its language folder,
 * Express and Help. AddOnce and IsInside both compare folders through Key, so the de-duplication
 * and the containment test agree on case and trailing backslashes. LanguageFolder maps the locale
 * after a product key's last colon to a folder name through kLocales.
 */
#include "scan/Reach.h"

#include <algorithm>

#include "cleanup/PlantedNames.h"
#include "discovery/RegistryWalk.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace scan {

namespace {

struct Locale {
    const char* id;
    const char* folder;
};
// The locales of AutoCAD's language packs and the folders they install.
const Locale kLocales[] = {
    {"409", "en-US"}, {"804", "zh-CN"}, {"404", "zh-TW"}, {"407", "de-DE"}, {"40C", "fr-FR"},
    {"410", "it-IT"}, {"411", "ja-JP"}, {"412", "ko-KR"}, {"419", "ru-RU"}, {"40A", "es-ES"},
    {"416", "pt-BR"}, {"405", "cs-CZ"}, {"415", "pl-PL"}, {"40E", "hu-HU"},
};

// A folder as compared: upper-cased, without a trailing backslash.
std::string Key(std::string folder) {
    while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    // Trailing backslashes are trimmed only while more than three characters remain, so a drive
    // root "C:\" keeps its own; "c:\acad\\" becomes "C:\ACAD".
    return text::UpperAscii(folder);
}

// The check is by Key, so "C:\Acad\" and "c:\acad" count as one folder and the spelling seen first
// is the one kept.
void AddOnce(std::vector<std::string>& list, const std::string& folder) {
    for (const std::string& f : list)
        if (Key(f) == Key(folder)) return;
    list.push_back(folder);
}

}  // namespace

bool IsInside(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    const std::string p = Key(path), f = Key(folder);
    // Only a root keeps its backslash after Key, so no second one is added to it; folder "C:\A"
    // gives prefix "C:\A\", so "C:\A\x" is inside but "C:\AB\x" is not.
    const std::string prefix = f.back() == '\\' ? f : f + "\\";
    return p == f || p.compare(0, prefix.size(), prefix) == 0;
}

std::string LanguageFolder(const std::string& productKey) {
    // The locale is whatever follows the last colon: "ACAD-7101:804" gives "804", and upper-casing
    // lets "40c" match "40C"; a key without a colon gives an empty name.
    const size_t colon = productKey.rfind(':');
    if (colon == std::string::npos) return std::string();
    const std::string locale = text::UpperAscii(productKey.substr(colon + 1));
    for (const Locale& l : kLocales)
        if (locale == l.id) return l.folder;
    return std::string();
}

Reach ReachOf(ScanServices& sys, const TCADInstallInf& r) {
    Reach reach;
    for (std::string folder : SearchFolders(r.SearchPath)) {
        while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
        reach.supportPath.push_back(folder);
    }
    for (const std::string& folder : reach.supportPath) AddOnce(reach.folders, folder);
    const InstallFolder install = FindInstallFolder(sys.LocalMachine, r);
    reach.installFolder = install.folder;
    reach.installProblem = install.problem;
    // Without an install folder, language and reservedFolders stay empty and folders holds only
    // the search path.
    if (reach.installFolder.empty()) return reach;
    reach.language = LanguageFolder(r.ProductKey);
    const std::string support = plat::ChildPath(reach.installFolder, "Support");
    reach.reservedFolders.push_back(support);
    if (!reach.language.empty())
        reach.reservedFolders.push_back(plat::ChildPath(support, reach.language));
    for (const std::string& folder : reach.reservedFolders) AddOnce(reach.folders, folder);
    // Express and Help are read but not reserved.
    for (const char* own : {"Express", "Help"})
        AddOnce(reach.folders, plat::ChildPath(reach.installFolder, own));
    return reach;
}

}  // namespace scan
