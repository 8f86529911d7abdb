#include "cleanup/QuickKill.h"

#include "cleanup/Backup.h"
#include "discovery/Report.h"
#include "log/ActivityLog.h"
#include "platform/Text.h"

std::vector<std::string> BuildSuspectNames(const std::string& year) {
    return {"acad.lsp",    "acad.fas",    "acad.sys",
            "acad.mnl",    "acaddoc.lsp", "acaddoc.fas",
            "cad.lsp",     "cad.fas",     "cad.ini",
            "acadapp.lsp", "acad" + year + ".fas", "acad" + year + ".lsp",
            "acad" + year + "doc.fas", "acad" + year + "doc.lsp"};
}

std::vector<std::string> SearchFolders(const std::string& searchPath) {
    // An empty entry (";;" or a final ";" in AutoCAD's value) would make the
    // names relative to the root of the current drive.
    std::vector<std::string> folders;
    for (std::string& line : text::SplitLines(searchPath))
        if (!line.empty()) folders.push_back(std::move(line));
    return folders;
}

void QuickKillCommand(Session& s) {
    if (s.State.ProtectionActive) {
        s.View.AddMessage("目前处于保护状态,无法操作.");
        return;
    }
    if (!s.View.ConfirmQuickKill()) return;
    // The tray menu can start protection while the dialog waits.
    if (s.State.ProtectionActive) {
        s.View.AddMessage("目前处于保护状态,无法操作.");
        return;
    }
    if (s.State.InstallCount == 0) InstallReport(s);
    if (s.State.InstallCount == 0) {
        s.View.AddMessage("没有找到AUTOCAD程序.快速杀毒中止.");
        return;
    }
    s.State.ProcessedDirs.Clear();
    AddLog(s, "Kill virus begin", "");
    int total = 0;
    for (std::int32_t i = 0; i < s.State.InstallCount; ++i)
        total += KillInstall(s, s.State.Installs[static_cast<size_t>(i)]);
    if (total > 0) {
        s.View.AddMessage("已处理" + std::to_string(total) + "个病毒文件。");
        AddLog(s, std::to_string(total) + " virus found.", "");
    } else {
        s.View.AddMessage("未发现病毒文件。");
        AddLog(s, "Virus not found.", "");
    }
    AddLog(s, "Kill virus finish.", "");
    FlushLog(s, s.Proc.LogFileName);
}

int KillInstall(Session& s, const TCADInstallInf& record) {
    const std::vector<std::string> folders = SearchFolders(record.SearchPath);
    s.State.SuspectNames = BuildSuspectNames(record.VersionYear);
    int count = 0;
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        if (!s.State.ProcessedDirs.IsProcessedDir(*folder)) s.View.AddMessage("搜索目录:" + *folder);
        // A folder seen before is searched again: its suspects are gone by now.
        for (const std::string& name : s.State.SuspectNames)
            if (KillSuspectFile(s, *folder + "\\", name, record.VersionYear)) ++count;
    }
    return count;
}

bool KillSuspectFile(Session& s, const std::string& prefix, const std::string& name,
                     const std::string& year) {
    plat::FileSystem& fs = s.Sys.Files;
    const std::string path = prefix + name;
    if (!fs.FileExists(path)) return false;
    auto fail = [&] {
        s.View.AddMessage("处理文件失败:" + path);
        AddLog(s, "KillFile Faile", path);
        return false;
    };
    // Empty files and files starting with NUL hold no line and are left alone.
    int first;
    try {
        first = fs.ReadFirstByte(path);
    } catch (const plat::Error&) {
        return fail();  // held by another program
    }
    if (first <= 0) return false;

    const MoveAsideResult moved = MoveAside(fs, path);
    if (!moved.keptOlder.empty()) {
        s.View.AddMessage("旧备份另存为:" + moved.keptOlder);
        AddLog(s, "Backup Kept", moved.keptOlder);
    }
    if (moved.failure == MoveAsideResult::Failure::KeepOlder)
        AddLog(s, "Backup Keep Fail", moved.backup);
    if (!moved.Moved()) return fail();
    s.View.AddMessage("发现并处理文件:" + path);
    AddLog(s, "KillFile", path);
    // An empty year-numbered .lsp stays in place of the one moved aside.
    if (name.find(year + ".lsp") != std::string::npos) {
        try {
            fs.WriteText(path, "");
        } catch (const plat::Error&) {
            return fail();
        }
    }
    return true;
}
