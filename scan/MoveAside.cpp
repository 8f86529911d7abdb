#include "scan/MoveAside.h"

namespace scan {

MoveAsideResult MoveAside(plat::FileTree& tree, const std::string& path) {
    MoveAsideResult out;
    const std::string backup = path + "_";
    switch (tree.Kind(backup)) {
        case plat::PathKind::Folder:
            out.result = plat::IoResult::Fail(plat::IoStatus::Exists,
                                              "the backup name " + backup + " is a folder");
            return out;
        case plat::PathKind::File: {
            std::string older;
            for (int n = 1;; ++n) {
                older = backup + std::to_string(n);
                if (tree.Kind(older) == plat::PathKind::None) break;
            }
            out.result = tree.Move(backup, older, false);
            if (!out.result.Ok()) return out;
            out.olderKeptAs = older;
            break;
        }
        case plat::PathKind::None:
            break;
    }
    out.result = tree.Move(path, backup, false);
    if (!out.result.Ok()) {
        // Put the older backup back where it was.
        if (!out.olderKeptAs.empty() && tree.Move(out.olderKeptAs, backup, false).Ok())
            out.olderKeptAs.clear();
        return out;
    }
    out.backup = backup;
    return out;
}

}  // namespace scan
