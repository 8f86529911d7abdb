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
    plat::Files& fs = s.Sys.Files;
    const std::string path = prefix + name;
    if (!fs.FileExists(path)) return false;
    auto fail = [&] {
        AddFailure(s, "处理文件失败:" + path);
        s.Log.AddLog("KillFile Faile", path);
        return false;
    };
    // Empty files and files starting with NUL hold no line and are left alone.
    int first = 0;
    if (!fs.ReadFirstByte(path, first).Ok()) return fail();  // held by another program
    if (first <= 0) return false;

    const MoveAsideResult moved = MoveAside(fs, path);
    if (!moved.keptOlder.empty()) {
        s.View.AddMessage("旧备份另存为:" + moved.keptOlder);
        s.Log.AddLog("Backup Kept", moved.keptOlder);
    }
    if (moved.failure == MoveAsideResult::Failure::KeepOlder)
        s.Log.AddLog("Backup Keep Fail", moved.backup);
    if (!moved.Moved()) return fail();
    s.View.AddMessage("发现并处理文件:" + path);
    s.Log.AddLog("KillFile", path);
    if (IsYearLsp(name, year) && !fs.WriteFile(path, "", true).Ok()) return fail();
    s.State.HandledFiles.push_back(path);
    return true;
}
