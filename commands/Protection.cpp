#include "commands/Protection.h"

#include <algorithm>

#include "commands/Events.h"
#include "commands/Report.h"
#include "commands/Watch.h"
#include "log/Events.h"
#include "platform/Text.h"

namespace {

// An error that ends the command, with the system's reason.
[[noreturn]] void ThrowCannot(const char* what, const std::string& path,
                              const plat::IoResult& result) {
    throw plat::Error(std::string("Cannot ") + what + " file \"" + path + "\". " +
                      plat::Describe(result));
}

// The records of the last scan.
template <typename F>
void ForEachRecord(Session& s, F&& f) {
    const size_t n = std::min(s.State.Installs.size(), static_cast<size_t>(s.State.InstallCount));
    for (size_t i = 0; i < n; ++i) f(s.State.Installs[i]);
}

// What a guard slot reports when its folder is missing; false.
bool ReportMissingFolder(Session& s, const std::string& folder) {
    AddFailure(s, "没有发现路径:\"" + folder + "\".");
    s.Log.AddLog("PathNotExists", folder);
    return false;
}

// Guard files this program wrote and holds, over every record.
int OwnedGuards(Session& s) {
    int n = 0;
    ForEachRecord(s, [&](TCADInstallInf& r) {
        for (TLSPfile* slot : r.GuardSlots()) n += slot->Owned ? 1 : 0;
    });
    return n;
}

int LockedFiles(Session& s) {
    int n = 0;
    ForEachRecord(s, [&](TCADInstallInf& r) {
        for (TLSPfile* slot : r.GuardSlots()) n += slot->Handle.Valid() ? 1 : 0;
        for (const plat::FileLock& lock : r.LockHandles) n += lock.Valid() ? 1 : 0;
    });
    return n;
}

void StartProtection(Session& s) {
    InstallReport(s);
    if (s.State.InstallCount == 0) {
        AddFailure(s, "没有找到AUTOCAD程序.无法执行保护.");
        return;
    }
    s.State.ProtectionActive = true;
    ForEachRecord(s, [&](TCADInstallInf& r) {
        ProtectInstall(s, r);
        BeginWatch(s, r);
        std::vector<plat::DirEntry> listing;
        const bool listed = LockInstallFiles(s, r, &listing);
        WatchInstall(s, r, listed ? &listing : nullptr);
    });
    events::Report(s.Sys.Events, events::kProtectionStarted,
                   {std::to_string(s.State.InstallCount), std::to_string(OwnedGuards(s)),
                    std::to_string(LockedFiles(s))});
    s.Log.AddLog("VireRavuzar Begin", "");
    s.Log.FlushLog();
    s.View.SetProtectionCaptions("停止ACADDOC保护", "停止保护");
    if (s.Proc.Options.AutoHide) s.View.StartAutoHideTimer();
}

void StopProtection(Session& s) {
    s.State.ProtectionActive = false;
    // No file is moved once the first lock is gone.
    StopWatch(s);
    // Every lock is closed before any guard is removed: a folder shared by
    // two records is held by both.
    ForEachRecord(s, [](TCADInstallInf& r) { ReleaseInstallLocks(r); });
    const int owned = OwnedGuards(s);
    ForEachRecord(s, [&](TCADInstallInf& r) { UnprotectInstall(s, r); });
    events::Report(s.Sys.Events, events::kProtectionStopped,
                   {std::to_string(s.State.InstallCount), std::to_string(owned - OwnedGuards(s))});
    s.Log.AddLog("VireRavuzar Stop", "");
    s.Log.FlushLog();
    s.View.SetProtectionCaptions("开启ACADDOC保护", "开启保护");
}

}  // namespace

void ProtectionCommand(Session& s) {
    s.State.ProcessedDirs.Clear();
    if (s.State.ProtectionActive)
        StopProtection(s);
    else
        StartProtection(s);
}

void ProtectInstall(Session& s, TCADInstallInf& record) {
    if (s.State.ProcessedDirs.IsProcessedDir(record.SupportDir)) {
        s.View.AddMessage(record.VersionName + ":" + record.ProfileName + "已跳过。");
        return;
    }
    s.View.AddMessage("为" + record.VersionName + "[" + record.ProfileName + "]建立保护。");
    // The folder is looked for once: when it is missing, every slot fails.
    const bool folderExists = s.Sys.Files.DirExists(record.SupportDir);
    bool allWritten = true;
    for (TLSPfile* slot : record.GuardSlots()) {
        const bool written = folderExists ? WriteGuardFile(s, record.SupportDir, *slot)
                                          : ReportMissingFolder(s, record.SupportDir);
        allWritten = written && allWritten;
    }
    s.View.AddMessage(allWritten ? "已生成保护文件." : "生成保护文件异常.");
}

bool WriteGuardFile(Session& s, const std::string& folder, TLSPfile& slot) {
    plat::Files& fs = s.Sys.Files;
    const std::string path = folder + "\\" + slot.FileName;
    const std::string text = slot.Content + "\r\n";
    // Nothing of that name there, the usual case, takes a single open.
    const plat::IoResult created = fs.WriteText(path, text, false);
    if (!created.Ok()) {
        if (created.status != plat::IoStatus::Exists) ThrowCannot("create", path, created);
        if (fs.FileExists(path)) {
            // A file holds a line unless it is empty or starts with NUL.
            int first = 0;
            const plat::IoResult read = fs.ReadFirstByte(path, first);
            if (!read.Ok()) ThrowCannot("open", path, read);
            if (first > 0) {
                s.View.AddMessage("发现\"" + path + "\",请留意.");
                s.Log.AddLog("FileExists", path);
                events::Report(s.Sys.Events, events::kForeignGuardName, {path});
                slot.Owned = false;
                return false;
            }
            if (!fs.Delete(path).Ok()) {
                s.Log.AddLog("FileDelete Faile", path);
                return false;
            }
            s.Log.AddLog("FileDelete", path);
        }
        const plat::IoResult written = fs.WriteText(path, text, true);
        if (!written.Ok()) ThrowCannot("create", path, written);
    }
    slot.Owned = true;
    s.Log.AddLog("CreateFile", path);
    return true;
}

bool LockInstallFiles(Session& s, TCADInstallInf& record, std::vector<plat::DirEntry>* listing) {
    // Without an existing folder no open is tried: an empty folder text would
    // make the paths relative to the root of the current drive.
    const bool folderExists = s.Sys.Files.DirExists(record.SupportDir);
    for (TLSPfile* slot : record.GuardSlots()) {
        const std::string path = record.SupportDir + "\\" + slot->FileName;
        if (folderExists) {
            slot->Handle = OpenLocked(s, path);
        } else {
            slot->Handle = plat::FileLock();
            AddFailure(s, path + "被占用!");
        }
    }
    s.View.AddMessage("保护完成.");
    if (!folderExists) return false;

    std::vector<plat::DirEntry> entries = ListEntries(s, record.SupportDir);
    const std::vector<std::string> files =
        PathsByExtensions(record.SupportDir, entries, {"mnl", "lsp"});
    record.LockHandles.clear();
    record.LockHandles.resize(files.size());
    for (size_t i = files.size(); i-- > 0;) record.LockHandles[i] = OpenLocked(s, files[i]);
    if (listing) *listing = std::move(entries);
    return true;
}

plat::FileLock OpenLocked(Session& s, const std::string& path) {
    plat::FileLock lock = s.Sys.Files.OpenDenyWrite(path);
    if (!lock.Valid()) AddFailure(s, path + "被占用!");
    return lock;
}

std::vector<std::string> ListFilesByExt(Session& s, const std::string& folder,
                                        const std::string& extension) {
    return ListFilesByExtensions(s, folder, {extension});
}

std::vector<std::string> ListFilesByExtensions(Session& s, const std::string& folder,
                                               const std::vector<std::string>& extensions) {
    return PathsByExtensions(folder, ListEntries(s, folder), extensions);
}

std::vector<plat::DirEntry> ListEntries(Session& s, const std::string& folder) {
    std::vector<plat::DirEntry> entries;
    plat::IoResult listed;
    if (auto listing = s.Sys.Files.List(folder, listed)) {
        plat::DirEntry entry;
        while (listing->Next(entry)) entries.push_back(entry);
    }
    return entries;
}

std::vector<std::string> PathsByExtensions(const std::string& folder,
                                           const std::vector<plat::DirEntry>& entries,
                                           const std::vector<std::string>& extensions) {
    const std::string prefix = !folder.empty() && folder.back() == '\\' ? folder : folder + "\\";
    std::vector<std::string> paths;
    for (const std::string& extension : extensions) {
        // The long name only: an 8.3 alias would let "*.lsp" match "acad.lsp_".
        const std::string mask = "*." + extension;
        for (const plat::DirEntry& entry : entries)
            if (text::WildMatch(mask, entry.name)) paths.push_back(prefix + entry.name);
    }
    return paths;
}

void ReleaseInstallLocks(TCADInstallInf& record) {
    for (TLSPfile* slot : record.GuardSlots()) slot->Handle.Close();
    for (size_t i = record.LockHandles.size(); i-- > 0;) record.LockHandles[i].Close();
    record.LockHandles.clear();
}

void UnprotectInstall(Session& s, TCADInstallInf& record) {
    const std::string who = record.VersionName + ":" + record.ProfileName;
    if (s.State.ProcessedDirs.IsProcessedDir(record.SupportDir)) {
        s.View.AddMessage(who + "已处理");
        return;
    }
    for (TLSPfile* slot : record.GuardSlots())
        RemoveGuardFile(s, record.SupportDir, record.VersionYear, *slot);
    s.View.AddMessage(who + "保护已解除.");
}

bool RemoveGuardFile(Session& s, const std::string& folder, const std::string& year,
                     TLSPfile& slot) {
    if (!slot.Owned) return false;  // a file we did not write is never deleted
    plat::Files& fs = s.Sys.Files;
    const std::string path = folder + "\\" + slot.FileName;
    if (!fs.FileExists(path)) return false;
    auto fail = [&] {
        events::Report(s.Sys.Events, events::kFailure, {slot.FileName + "Delete Error!"});
        s.Sys.Shell.ShowMessage(slot.FileName + "Delete Error!");
        s.Log.AddLog("Delete Error", path);
        return false;
    };
    if (!fs.Delete(path).Ok()) return fail();
    s.Log.AddLog("DeleteFile", path);
    slot.Owned = false;
    if (IsYearLsp(slot.FileName, year) && !fs.WriteFile(path, "", true).Ok()) return fail();
    return true;
}
