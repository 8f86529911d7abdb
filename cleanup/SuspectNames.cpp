#include "cleanup/SuspectNames.h"

#include "platform/Paths.h"
#include "platform/Text.h"

std::vector<std::string> BuildSuspectNames(const std::string& year) {
    std::vector<std::string> names = {"acad.lsp",    "acad.fas",    "acad.sys", "acad.mnl",
                                      "acaddoc.lsp", "acaddoc.fas", "cad.lsp",  "cad.fas",
                                      "cad.ini",     "acadapp.lsp"};
    for (const char* end : {".fas", ".lsp", "doc.fas", "doc.lsp"})
        names.push_back("acad" + year + end);
    return names;
}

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
