#include "cleanup/Backup.h"

std::string FreeOlderBackupName(plat::Files& files, const std::string& backup) {
    for (int n = 1; n <= 1000; ++n) {
        std::string name = backup + std::to_string(n);
        if (files.Kind(name) == plat::PathKind::None) return name;
    }
    return std::string();
}

MoveAsidePlan PlanMoveAside(plat::Files& files, const std::string& path) {
    MoveAsidePlan plan;
    plan.backup = path + "_";
    if (files.FileExists(plan.backup)) {
        plan.keptOlder = FreeOlderBackupName(files, plan.backup);
        plan.noRoomForOlder = plan.keptOlder.empty();
    }
    return plan;
}

MoveAsideResult CarryOut(plat::Files& files, const std::string& path, const MoveAsidePlan& plan) {
    MoveAsideResult r;
    r.backup = plan.backup;
    if (plan.noRoomForOlder) {
        r.failure = MoveAsideResult::Failure::KeepOlder;
        r.why = plat::IoResult::Fail(plat::IoStatus::Exists, "no free numbered name for it");
        return r;
    }
    if (!plan.keptOlder.empty()) {
        r.why = files.Move(plan.backup, plan.keptOlder, false);
        if (!r.why.Ok()) {
            r.failure = MoveAsideResult::Failure::KeepOlder;
            return r;
        }
        r.keptOlder = plan.keptOlder;
    }
    r.why = files.Move(path, plan.backup, false);
    if (!r.why.Ok()) {
        // Put the older backup back under its own name.
        if (!r.keptOlder.empty() && files.Move(r.keptOlder, plan.backup, false).Ok())
            r.keptOlder.clear();
        r.failure = MoveAsideResult::Failure::Move;
    }
    return r;
}

MoveAsideResult MoveAside(plat::Files& files, const std::string& path) {
    return CarryOut(files, path, PlanMoveAside(files, path));
}
