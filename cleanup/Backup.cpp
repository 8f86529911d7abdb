#include "cleanup/Backup.h"

std::string FreeOlderBackupName(plat::Files& files, const std::string& backup) {
    for (int n = 1; n <= 1000; ++n) {
        std::string name = backup + std::to_string(n);
        if (files.Kind(name) == plat::PathKind::None) return name;
    }
    return std::string();
}

MoveAsideResult MoveAside(plat::Files& files, const std::string& path) {
    MoveAsideResult r;
    r.backup = path + "_";
    if (files.FileExists(r.backup)) {
        const std::string kept = FreeOlderBackupName(files, r.backup);
        r.why = kept.empty()
                    ? plat::IoResult::Fail(plat::IoStatus::Exists, "no free numbered name for it")
                    : files.Move(r.backup, kept, false);
        if (!r.why.Ok()) {
            r.failure = MoveAsideResult::Failure::KeepOlder;
            return r;
        }
        r.keptOlder = kept;
    }
    r.why = files.Move(path, r.backup, false);
    if (!r.why.Ok()) {
        // Put the older backup back under its own name.
        if (!r.keptOlder.empty() && files.Move(r.keptOlder, r.backup, false).Ok())
            r.keptOlder.clear();
        r.failure = MoveAsideResult::Failure::Move;
    }
    return r;
}
