#include "commands/QuickKill.h"

#include "cleanup/Backup.h"
#include "commands/CleanupRun.h"
#include "commands/Events.h"
#include "commands/Report.h"

void QuickKillCommand(Session& s) {
    if (RefusedWhileProtected(s)) return;
    if (!s.View.ConfirmQuickKill()) return;
    // The tray menu can start protection while the dialog waits.
    if (RefusedWhileProtected(s)) return;
    if (s.State.InstallCount == 0) InstallReport(s);
    if (s.State.InstallCount == 0) {
        AddFailure(s, "没有找到AUTOCAD程序.快速杀毒中止.");
        return;
    }
    RunOverInstalls(s,
                    {"Kill virus begin", "已处理", "个病毒文件。", " virus found.",
                     "未发现病毒文件。", "Virus not found.", "Kill virus finish.",
                     events::kQuickKillMoved, events::kQuickKillNothing},
                    KillInstall);
}

int KillInstall(Session& s, const TCADInstallInf& record) {
    const std::vector<std::string> folders = SearchFolders(record.SearchPath);
    s.State.SuspectNames = BuildSuspectNames(record.VersionYear);
    int count = 0;
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        if (!s.State.ProcessedDirs.IsProcessedDir(*folder))
            s.View.AddMessage("搜索目录:" + *folder);
        // A folder seen before is searched again: its suspects are gone by now.
        for (const std::string& name : s.State.SuspectNames)
            if (KillSuspectFile(s, *folder + "\\", name, record.VersionYear)) ++count;
    }
    return count;
}

bool KillSuspectFile(Session& s, const std::string& prefix, const std::string& name,
                     const std::string& year) {
    const std::string path = prefix + name;
    if (!s.Sys.Files.FileExists(path)) return false;
    if (KillFile(s, path, false) != KillResult::Moved) return false;
    s.State.HandledFiles.push_back(path);
    if (IsYearLsp(name, year) && !s.Sys.Files.WriteFile(path, "", true).Ok()) {
        AddFailure(s, "处理文件失败:" + path);
        s.Log.AddLog("KillFile Faile", path);
        return false;
    }
    return true;
}

KillResult KillFile(Session& s, const std::string& path, bool forWatch) {
    plat::Files& fs = s.Sys.Files;
    auto fail = [&] {
        AddFailure(s, "处理文件失败:" + path);
        s.Log.AddLog("KillFile Faile", path);
        return KillResult::Failed;
    };
    // Empty files and files starting with NUL hold no line and are left alone.
    int first = 0;
    const plat::IoResult read = fs.ReadFirstByte(path, first);
    if (forWatch && read.status == plat::IoStatus::NotFound) return KillResult::LeftAlone;
    if (forWatch && read.status == plat::IoStatus::Locked) return KillResult::Held;
    if (!read.Ok()) return fail();  // held by another program
    if (first <= 0) return KillResult::LeftAlone;

    const MoveAsideResult moved = MoveAside(fs, path);
    if (!moved.keptOlder.empty()) {
        s.View.AddMessage("旧备份另存为:" + moved.keptOlder);
        s.Log.AddLog("Backup Kept", moved.keptOlder);
    }
    if (moved.failure == MoveAsideResult::Failure::KeepOlder)
        s.Log.AddLog("Backup Keep Fail", moved.backup);
    if (!moved.Moved()) {
        if (forWatch && moved.failure == MoveAsideResult::Failure::Move) {
            if (moved.why.status == plat::IoStatus::NotFound) return KillResult::LeftAlone;
            if (moved.why.status == plat::IoStatus::Locked) return KillResult::Held;
        }
        return fail();
    }
    s.View.AddMessage("发现并处理文件:" + path);
    s.Log.AddLog("KillFile", path);
    // The quick kill reports its moves in one event; the watch's come one by one.
    if (forWatch) ReportWatchMoved(s, path, moved.backup);
    return KillResult::Moved;
}
