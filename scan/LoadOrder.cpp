/*
 * Finds the start-up files a profile loads: the names in load order, the names kept to the
 * program's own folders, and for one name the file chosen from an ordered list of folders.
 */
#include "scan/LoadOrder.h"

#include "platform/Paths.h"

namespace scan {

std::vector<std::string> StartupStems(const std::string& year, bool lt) {
    std::vector<std::string> stems;
    if (!year.empty()) stems.push_back("acad" + year);
    stems.push_back("acad");
    if (!year.empty()) stems.push_back("acad" + year + "doc");
    stems.push_back("acaddoc");
    if (lt) {
        stems.push_back("acadlt");
        stems.push_back("acadltdoc");
    }
    return stems;
}

bool ReservedStem(const std::string& stem, const std::string& year) {
    // Four-digit years compare as strings in numeric order, so "2013" and later pass; any other
    // length is never reserved.
    if (year.size() != 4 || year < "2013") return false;
    return stem == "acad" + year || stem == "acad" + year + "doc";
}

std::string ChooseStartupFile(plat::Files& files, const std::vector<std::string>& folders,
                              const std::string& stem) {
    // Ranked on equal times: the later in this list wins.
    static const char* const kExtensions[] = {".lsp", ".fas", ".vlx"};
    for (const std::string& folder : folders) {
        std::string best;
        std::uint64_t bestTime = 0;
        for (const char* ext : kExtensions) {
            const std::string path = plat::ChildPath(folder, stem + ext);
            plat::FileInfo info;
            if (!files.Info(path, info).Ok() || (info.attributes & plat::kAttrDirectory)) continue;
            // With >= a later extension wins a tie: an .lsp and a .fas of equal time give the
            // .fas, while a newer .lsp still wins.
            if (best.empty() || info.writeTime >= bestTime) {
                best = path;
                bestTime = info.writeTime;
            }
        }
        if (!best.empty()) return best;
    }
    return std::string();
}

}  // namespace scan
