#include "commands/Watch.h"

#include <algorithm>

#include "commands/Events.h"
#include "commands/QuickKill.h"
#include "platform/Text.h"

namespace {

// A guard made newest is stamped this much after the newest compiled file
// of its name: FAT keeps write times in steps of two seconds.
const std::uint64_t kStampStep = 2 * 10000000ull;

std::string PathIn(const WatchedFolder& f, const std::string& name) { return f.path + "\\" + name; }

// A folder that went away: said once, and nothing more is done there.
void LoseFolder(Session& s, size_t folder) {
    WatchedFolders& w = s.State.Watched;
    const int watch = w[folder].watch;
    w.Lose(folder);
    if (watch != 0 && s.Sys.Watch) s.Sys.Watch->Unwatch(watch);
    AddFailure(s, "路径已失效,停止监视:\"" + w[folder].path + "\".");
    s.Log.AddLog("PathLost", w[folder].path);
}

void Check(Session& s, size_t folder, const std::string& name, std::uint64_t now) {
    WatchedFolders& w = s.State.Watched;
    if (KillFile(s, PathIn(w[folder], name), true) == KillResult::Held)
        w.Hold(folder, name, now);
    else
        w.Done(folder, name);
}

void Do(Session& s, const WatchWork& work, std::uint64_t now) {
    WatchedFolders& w = s.State.Watched;
    const std::string folder = w[work.folder].path;
    if (work.lost) return LoseFolder(s, work.folder);
    std::vector<std::string> names = work.check;
    if (work.relist) {
        // Too much changed at once: one listing tells what is there now.
        plat::IoResult listed;
        std::vector<plat::DirEntry> entries;
        if (auto listing = s.Sys.Files.List(folder, listed)) {
            plat::DirEntry e;
            while (listing->Next(e)) entries.push_back(e);
            for (const std::string& name : w.Relisted(work.folder, entries))
                if (std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
        } else if (!s.Sys.Files.DirExists(folder)) {
            return LoseFolder(s, work.folder);
        }
    }
    if (work.lookForFolder) {
        if (!s.Sys.Files.DirExists(folder)) return LoseFolder(s, work.folder);
        w.LookLater(work.folder, now);
    }
    for (const std::string& name : names) Check(s, work.folder, name, now);
}

// The timer for the next try, and the records of what was done.
void Finish(Session& s, std::uint64_t now) {
    const std::optional<std::uint64_t> next = s.State.Watched.NextDue(now);
    s.View.SetWatchTimer(next ? static_cast<unsigned>(std::max<std::uint64_t>(*next, 1)) : 0);
    if (!s.Log.LogBuffer().empty()) s.Log.FlushLog();
}

bool IsLsp(const std::string& name) {
    return name.size() > 4 && text::UpperAscii(name.substr(name.size() - 4)) == ".LSP";
}

// The guard is stamped after any compiled file of its name, so that AutoCAD,
// which loads the newest of name.lsp, name.fas and name.vlx, takes it.
void MakeNewest(Session& s, size_t folder, const TLSPfile& guard) {
    WatchedFolders& w = s.State.Watched;
    const PresentFile* written = w.Present(folder, guard.FileName);
    if (!written) return;
    const std::string base = guard.FileName.substr(0, guard.FileName.size() - 4);
    std::uint64_t newest = 0;
    bool outranked = false;
    for (const char* ext : {".fas", ".vlx"}) {
        if (const PresentFile* compiled = w.Present(folder, base + ext)) {
            outranked = outranked || compiled->writeTime >= written->writeTime;
            newest = std::max(newest, compiled->writeTime);
        }
    }
    if (!outranked) return;
    const std::uint64_t stamp = newest + kStampStep;
    if (s.Sys.Files.SetWriteTime(PathIn(w[folder], written->name), stamp).Ok()) {
        PresentFile updated = *written;
        updated.writeTime = stamp;
        w[folder].present[text::UpperAscii(updated.name)] = updated;
    }
}

}  // namespace

void BeginWatch(Session& s, const TCADInstallInf& record) {
    WatchedFolders& w = s.State.Watched;
    if (!s.Sys.Watch || w.Find(record.SupportDir)) return;
    const size_t folder = w.Add(record.SupportDir);
    plat::IoResult result;
    w[folder].watch = s.Sys.Watch->Watch(record.SupportDir, result);
    // A missing folder has been reported by the start already.
    if (w[folder].watch == 0 && result.status != plat::IoStatus::NotFound) {
        AddFailure(s, "无法监视路径:\"" + record.SupportDir + "\".");
        s.Log.AddLog("Watch Fail", record.SupportDir);
    }
}

void WatchInstall(Session& s, TCADInstallInf& record, const std::vector<plat::DirEntry>* listing) {
    if (!listing) return;
    WatchedFolders& w = s.State.Watched;
    const size_t folder = w.Add(record.SupportDir);
    std::vector<std::string> guardNames;
    for (TLSPfile* slot : record.GuardSlots()) guardNames.push_back(slot->FileName);
    const std::vector<std::string> compiled = w.AddGuards(folder, guardNames);
    if (!w[folder].listed) w.SetPresent(folder, *listing);
    // A compiled file of a guard's name was there before the guard: the user
    // decides what becomes of it (the quick kill moves it aside).
    for (const std::string& name : compiled) {
        const PresentFile* f = w.Present(folder, name);
        if (!f || f->size == 0) continue;
        const std::string path = PathIn(w[folder], f->name);
        s.View.AddMessage("发现\"" + path + "\",请留意.");
        s.Log.AddLog("FileExists", path);
    }
    for (TLSPfile* slot : record.GuardSlots())
        if (slot->Owned && IsLsp(slot->FileName)) MakeNewest(s, folder, *slot);
}

void WatchChanged(Session& s) {
    if (!s.Sys.Watch) return;
    const std::vector<plat::FolderEvent> events = s.Sys.Watch->Take();
    if (events.empty() || !s.State.ProtectionActive) return;
    const std::uint64_t now = s.Sys.Clock.Milliseconds();
    for (const WatchWork& work : s.State.Watched.Plan(events)) Do(s, work, now);
    Finish(s, now);
}

void WatchTimer(Session& s) {
    if (!s.State.ProtectionActive) return s.View.SetWatchTimer(0);
    WatchedFolders& w = s.State.Watched;
    const std::uint64_t now = s.Sys.Clock.Milliseconds();
    for (WatchedFolders::Retry& r : w.TakeDue(now)) {
        if (w[r.folder].lost) continue;
        const std::string folder = w[r.folder].path;
        if (r.name.empty()) {
            if (!s.Sys.Files.DirExists(folder))
                LoseFolder(s, r.folder);
            else
                w.LookAgain(r, now);
            continue;
        }
        const std::string path = PathIn(w[r.folder], r.name);
        if (KillFile(s, path, true) != KillResult::Held) continue;
        if (!w.GivenUp(r, now)) {
            w.Hold(r, now);
            continue;
        }
        AddFailure(s, "文件一直被占用,无法处理:" + path);
        s.Log.AddLog("KillFile Faile", path);
    }
    Finish(s, now);
}

void StopWatch(Session& s) {
    if (s.Sys.Watch) s.Sys.Watch->StopAll();
    s.State.Watched.Clear();
    s.View.SetWatchTimer(0);
}
