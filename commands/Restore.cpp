#include "commands/Restore.h"

#include "cleanup/PlantedNames.h"
#include "commands/CleanupRun.h"
#include "commands/Events.h"
#include "commands/Report.h"

void RestoreCommand(Session& s) {
    if (RefusedWhileProtected(s)) return;
    // After a restart nothing is known yet: find the profiles as the quick kill does.
    if (s.State.InstallCount == 0) InstallReport(s);
    RunOverInstalls(s,
                    {"Recover file begin.", "已还原", "个备份文件。", " files of bakup found.",
                     "未发现备份文件。", "Files of bakup not found.", "Recover file finish.",
                     events::kRestored, events::kRestoreNothing},
                    RestoreInstall);
}

int RestoreInstall(Session& s, const TCADInstallInf& record) {
    s.State.SuspectNames = BuildSuspectNames(record.VersionYear);
    int count = 0;
    for (const std::string& folder : SearchFolders(record.SearchPath)) {
        if (s.State.ProcessedDirs.IsProcessedDir(folder)) continue;
        s.View.AddMessage(folder);
        count += RestoreDir(s, folder + "\\");
    }
    return count;
}

namespace {
// The quick kill leaves an empty file in place of a year-numbered .lsp it
// moved aside; such a file stands in for the backup and gives way to it.
bool IsPlaceholder(plat::Files& fs, const std::string& path) {
    int first = 0;
    return fs.ReadFirstByte(path, first).Ok() && first == -1;
}
}  // namespace

int RestoreDir(Session& s, const std::string& prefix) {
    plat::Files& fs = s.Sys.Files;
    int count = 0;
    for (const std::string& name : s.State.SuspectNames) {
        const std::string backup = prefix + name + "_";
        if (!fs.FileExists(backup)) continue;
        const std::string target = prefix + name;
        const bool taken = fs.FileExists(target);
        if (taken && !IsPlaceholder(fs, target)) {
            s.Log.AddLog("FileExists, Can't Recover", target);
            continue;
        }
        if (!fs.Move(backup, target, taken).Ok()) {
            AddFailure(s, "恢复文件失败:" + target);
            s.Log.AddLog("File Recover Fail", target);
            continue;
        }
        s.View.AddMessage("已恢复文件:" + target);
        s.Log.AddLog("File Recover Successful", target);
        s.State.HandledFiles.push_back(target);
        ++count;
    }
    return count;
}
