#include "cleanup/PlantedNames.h"

#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

const char kLogo[] = "logo.gif";

// Where the release is not known (a drawing folder), any four digits stand
// for the year.
const char kAnyYear[] = "####";

std::vector<std::string> BuildPatterns() {
    std::vector<std::string> names = BuildSuspectNames(kAnyYear);
    for (const char* extra :
         {"acad.vlx", "acaddoc.vlx", "acadiso.lsp", "acadappcad.lsp", "acadapp.fas", kLogo})
        names.push_back(extra);
    return names;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool CharMatches(char pattern, char c) { return pattern == '#' ? IsDigit(c) : pattern == c; }

}  // namespace

std::vector<std::string> BuildSuspectNames(const std::string& year) {
    std::vector<std::string> names = {"acad.lsp",    "acad.fas",    "acad.sys", "acad.mnl",
                                      "acaddoc.lsp", "acaddoc.fas", "cad.lsp",  "cad.fas",
                                      "cad.ini",     "acadapp.lsp"};
    for (const char* end : {".fas", ".lsp", "doc.fas", "doc.lsp"})
        names.push_back("acad" + year + end);
    return names;
}

const std::vector<std::string>& StartupNamePatterns() {
    static const std::vector<std::string> patterns = BuildPatterns();
    return patterns;
}

bool MatchesName(const std::string& pattern, const std::string& name) {
    if (pattern.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (!CharMatches(pattern[i], Lower(name[i]))) return false;
    return true;
}

bool IsStartupName(const std::string& name) {
    // Start-up names are short: most names are ruled out by their length.
    if (name.size() < 7 || name.size() > 15) return false;
    for (const std::string& pattern : StartupNamePatterns())
        if (MatchesName(pattern, name)) return true;
    return false;
}

bool IsLogoName(const std::string& name) { return MatchesName(kLogo, name); }

std::vector<std::string> SearchFolders(const std::string& searchPath) {
    // An empty entry (";;" or a final ";" in AutoCAD's value) would make the
    // names relative to the root of the current drive.
    // Nor is a relative or device path taken: the walk of the profiles
    // reported it.
    std::vector<std::string> folders;
    for (std::string& line : text::SplitLines(searchPath))
        if (!line.empty() && plat::IsPlainFolderPath(line)) folders.push_back(std::move(line));
    return folders;
}
