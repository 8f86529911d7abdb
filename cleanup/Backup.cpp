#include "cleanup/Backup.h"

std::string FreeOlderBackupName(plat::FileSystem& fs, const std::string& backup) {
    for (int n = 1; n <= 1000; ++n) {
        std::string name = backup + std::to_string(n);
        if (!fs.FileExists(name) && !fs.DirExists(name)) return name;
    }
    return std::string();
}

MoveAsideResult MoveAside(plat::FileSystem& fs, const std::string& path) {
    MoveAsideResult r;
    r.backup = path + "_";
    if (fs.FileExists(r.backup)) {
        const std::string kept = FreeOlderBackupName(fs, r.backup);
        if (kept.empty() || !fs.RenameFile(r.backup, kept)) {
            r.failure = MoveAsideResult::Failure::KeepOlder;
            return r;
        }
        r.keptOlder = kept;
    }
    if (!fs.RenameFile(path, r.backup)) {
        // Put the older backup back under its own name.
        if (!r.keptOlder.empty() && fs.RenameFile(r.keptOlder, r.backup)) r.keptOlder.clear();
        r.failure = MoveAsideResult::Failure::Move;
    }
    return r;
}
