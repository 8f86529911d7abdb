#include "cleanup/Restore.h"

#include "cleanup/QuickKill.h"
#include "discovery/report/Report.h"

void RestoreCommand(Session& s) {
    if (s.State.ProtectionActive) {
        s.View.AddMessage("目前处于保护状态,无法操作.");
        return;
    }
    // After a restart nothing is known yet: find the profiles as the quick kill does.
    if (s.State.InstallCount == 0) InstallReport(s);
    s.State.ProcessedDirs.Clear();
    s.Log.AddLog("Recover file begin.", "");
    int total = 0;
    for (std::int32_t i = 0; i < s.State.InstallCount; ++i)
        total += RestoreInstall(s, s.State.Installs[static_cast<size_t>(i)]);
    if (total > 0) {
        s.View.AddMessage("已还原" + std::to_string(total) + "个备份文件。");
        s.Log.AddLog(std::to_string(total) + " files of bakup found.", "");
    } else {
        s.View.AddMessage("未发现备份文件。");
        s.Log.AddLog("Files of bakup not found.", "");
    }
    s.Log.AddLog("Recover file finish.", "");
    s.Log.FlushLog();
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
bool IsPlaceholder(plat::FileSystem& fs, const std::string& path) {
    try {
        return fs.ReadFirstByte(path) == -1;
    } catch (const plat::Error&) {
        return false;
    }
}
}  // namespace

int RestoreDir(Session& s, const std::string& prefix) {
    plat::FileSystem& fs = s.Sys.Files;
    int count = 0;
    for (const std::string& name : s.State.SuspectNames) {
        const std::string backup = prefix + name + "_";
        if (!fs.FileExists(backup)) continue;
        const std::string target = prefix + name;
        bool moved;
        if (fs.FileExists(target)) {
            if (!IsPlaceholder(fs, target)) {
                s.Log.AddLog("FileExists, Can't Recover", target);
                continue;
            }
            moved = fs.RenameReplacing(backup, target);
        } else {
            moved = fs.RenameFile(backup, target);
        }
        if (!moved) {
            s.View.AddMessage("恢复文件失败:" + target);
            s.Log.AddLog("File Recover Fail", target);
            continue;
        }
        s.View.AddMessage("已恢复文件:" + target);
        s.Log.AddLog("File Recover Successful", target);
        ++count;
    }
    return count;
}
