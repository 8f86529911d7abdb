/*
 * Reads a manifest and puts back what a repair changed, newest entry first. Moved and kept files
 * are moved back, repaired files are replaced by the original kept for them, and each run of
 * adjacent setting entries for one suite key goes to Suite together. Each step first checks, by
 * size and CRC-32 or by the registry values, that what stands there is still as the repair left
 * it, and refuses otherwise, so nothing changed since is overwritten. The counts of what came
 * back, was already back or was refused make up the summary and the exit code.
 */
#include "scan/Undo.h"

#include "scan/ActionLog.h"
#include "scan/Report.h"
#include "scan/Rules.h"
#include "scan/StartupSuite.h"
#include "scan/Walk.h"

namespace scan {

namespace {

// A manifest is small; anything this large is not one.
constexpr std::size_t kManifestMax = 64u * 1024 * 1024;

// Compares the fingerprint, that is the size and the CRC-32 of only the first kHeadBytes, against
// the entry's size and crc.
bool Matches(plat::Files& files, const std::string& path, const ManifestEntry& e) {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    return files.Kind(path) == plat::PathKind::File && Fingerprint(files, path, size, crc) &&
           size == e.size && crc == e.crc;
}

// Size and CRC-32 of the whole file, read a slice at a time.
bool WholeMatches(plat::Files& files, const std::string& path, std::uint64_t size,
                  std::uint32_t crc) {
    // A size that differs refuses before any read. The loop moves on by what each Read returned,
    // and a failed or empty read gives false, so the loop cannot stall.
    plat::IoResult r;
    if (files.Kind(path) != plat::PathKind::File) return false;
    std::unique_ptr<plat::FileReader> file = files.OpenRead(path, plat::Share::All, r);
    if (!file || file->Size() != size) return false;
    std::uint32_t sum = 0;
    std::string slice;
    for (std::uint64_t at = 0; at < size; at += slice.size()) {
        if (!file->Read(at, kHeadBytes, slice).Ok() || slice.empty()) return false;
        sum = Crc32(slice.data(), slice.size(), sum);
    }
    return sum == crc;
}

// The counters are public for RunUndo's summary: back counts files, suitesBack counts suites, and
// refused counts each refusal.
class UndoRun {
public:
    UndoRun(ScanServices& sys, ActivityLog& log) : sys_(sys), log_(log) {}
    void Move(const ManifestEntry& e);
    void Repair(const ManifestEntry& e);
    void Suite(const std::vector<ManifestEntry>& settings);
    int back = 0, suitesBack = 0, refused = 0;

private:
    // Says the refusal in English and Chinese, logs the event and counts it; callers return its
    // void result to end their step.
    void Refuse(const std::string& what, const std::string& reason, const std::string& chinese,
                const char* event, const std::string& detail) {
        sys_.Say("refused: " + what + ": " + reason, "未恢复: " + what + ": " + chinese);
        log_.AddLog(event, detail);
        ++refused;
    }
    ScanServices& sys_;
    ActivityLog& log_;
};

void UndoRun::Move(const ManifestEntry& e) {
    // The file moved aside must still be at e.to with the recorded fingerprint. If it is not there
    // but e.from holds that fingerprint, it is taken as already put back and counted as back.
    if (!Matches(sys_.Files, e.to, e)) {
        if (Matches(sys_.Files, e.from, e)) {
            sys_.Say("already back: " + e.from, "已在原处: " + e.from);
            ++back;
        } else {
            Refuse(e.from, e.to + " is not the file that was moved aside (gone or changed since)",
                   e.to + "已不是当初移开的文件(已删除或已改变)", "File Recover Fail", e.from);
        }
        return;
    }
    // A name taken since is never replaced: whatever stands there stays.
    if (sys_.Files.Kind(e.from) != plat::PathKind::None)
        return Refuse(e.from, "the name is taken by another file or folder",
                      "该名称已被其他文件或文件夹占用", "FileExists, Can't Recover", e.from);
    // Move with false does not replace anything, so a name taken between the check above and now
    // comes back as Exists instead of being overwritten.
    const plat::IoResult moved = sys_.Files.Move(e.to, e.from, false);
    if (moved.status == plat::IoStatus::Exists)
        return Refuse(e.from, "the name was taken meanwhile", "该名称刚被占用",
                      "FileExists, Can't Recover", e.from);
    if (!moved.Ok())
        return Refuse(e.from, "cannot move " + e.to + " back: " + Describe(moved),
                      "无法移回" + e.to + ": " + Describe(moved), "File Recover Fail", e.from);
    sys_.Say("moved back: " + e.to + " -> " + e.from, "已恢复: " + e.to + " -> " + e.from);
    log_.AddLog("File Recover Successful", e.from);
    ++back;
}

// The repaired file is replaced by its original only while it is the very
// file the repair wrote; anything else standing there stays.
void UndoRun::Repair(const ManifestEntry& e) {
    // Unlike Move, every byte is compared: newSize and newCrc for the repaired file, and size and
    // crc for the original.
    plat::Files& files = sys_.Files;
    if (!WholeMatches(files, e.from, e.newSize, e.newCrc)) {
        // Already back means the original's content stands at e.from and nothing is left at e.to.
        if (WholeMatches(files, e.from, e.size, e.crc) &&
            files.Kind(e.to) == plat::PathKind::None) {
            sys_.Say("already back: " + e.from, "已在原处: " + e.from);
            ++back;
        } else {
            Refuse(e.from, "it is not the file the repair wrote (changed since)",
                   "已不是修复后写入的文件(已改变)", "File Recover Fail", e.from);
        }
        return;
    }
    if (!WholeMatches(files, e.to, e.size, e.crc))
        return Refuse(e.from, e.to + " is not the original the repair kept (gone or changed since)",
                      e.to + "已不是修复时保留的原文件(已删除或已改变)", "File Recover Fail",
                      e.from);
    // A read-only file is replaced with the attribute cleared; the original
    // comes back with its own attributes.
    plat::FileInfo info;
    plat::IoResult r = files.Info(e.from, info);
    // The read-only bit is cleared so the move can replace the file, and it is set again if
    // anything fails, so a refused undo leaves the attributes as they were found.
    const bool readOnly = r.Ok() && (info.attributes & plat::kAttrReadOnly);
    if (readOnly) r = files.SetAttributes(e.from, info.attributes & ~plat::kAttrReadOnly);
    // Move with true replaces the repaired file at e.from with the original.
    if (r.Ok()) r = files.Move(e.to, e.from, true);
    if (!r.Ok()) {
        if (readOnly) files.SetAttributes(e.from, info.attributes);
        return Refuse(e.from, "cannot put " + e.to + " back: " + Describe(r),
                      "无法放回" + e.to + ": " + Describe(r), "File Recover Fail", e.from);
    }
    sys_.Say("put back: " + e.to + " -> " + e.from + " (the repaired file replaced)",
             "已放回: " + e.to + " -> " + e.from + " (替换修复后的文件)");
    log_.AddLog("File Recover Successful", e.from);
    ++back;
}

// StateOf decides: Before is counted as already back, and Other, values changed since, is refused.
// After and Mixed are both written back with their before values.
void UndoRun::Suite(const std::vector<ManifestEntry>& settings) {
    // settings always holds at least the entry RunUndo is at, and every entry in it shares this
    // key in from.
    const std::string& key = settings.front().from;
    switch (StateOf(sys_.CurrentUser, settings)) {
        case SuiteState::Before:
            sys_.Say("already back: the Startup Suite " + key, "已在原处: 启动组 " + key);
            ++suitesBack;
            return;
        case SuiteState::Other:
            return Refuse("the Startup Suite " + key, "it was changed since", "已被改变",
                          "Startup Suite Recover Fail", key);
        case SuiteState::After:
        case SuiteState::Mixed:
            break;
    }
    std::string why;
    // ApplySettings gives one reason, so the same text goes to both languages.
    if (!ApplySettings(sys_.CurrentUser, settings, true, why))
        return Refuse("the Startup Suite " + key, why, why, "Startup Suite Recover Fail", key);
    sys_.Say("put back: the Startup Suite " + key, "已放回: 启动组 " + key);
    log_.AddLog("Startup Suite Recover Successful", key);
    ++suitesBack;
}

}  // namespace

// Takes the size from Info and the CRC-32 of up to the first kHeadBytes; it fails if either call
// fails.
bool Fingerprint(plat::Files& files, const std::string& path, std::uint64_t& size,
                 std::uint32_t& crc) {
    plat::FileInfo info;
    std::string head;
    if (!files.Info(path, info).Ok() || !files.ReadHead(path, kHeadBytes, head).Ok()) return false;
    size = info.size;
    crc = Crc32(head);
    return true;
}

int RunUndo(ScanServices& sys, const std::string& manifestPath) {
    std::string bytes;
    // One byte past the limit is asked for, so a file larger than kManifestMax shows as longer
    // than the limit and is refused.
    const plat::IoResult read = sys.Files.ReadHead(manifestPath, kManifestMax + 1, bytes);
    if (!read.Ok()) {
        sys.Say("error: cannot read the manifest " + manifestPath + ": " + Describe(read),
                "错误: 无法读取清单文件" + manifestPath + ": " + Describe(read));
        return kExitFailed;
    }
    Manifest manifest;
    std::string why;
    if (bytes.size() > kManifestMax) why = "it is far too large for a manifest";
    if (!why.empty() || !ParseManifest(bytes, manifest, why)) {
        sys.Say(
            "error: the manifest " + manifestPath + " is refused: " + why + ". Nothing was moved.",
            "错误: 清单文件" + manifestPath + "不可用(" + why + "). 未移动任何文件.");
        return kExitFailed;
    }

    ActivityLog log = OpenActionLog(sys);
    log.AddLog("Recover file begin.", "");
    UndoRun undo(sys, log);
    size_t items = 0, tried = 0;
    bool settings = false, interrupted = false;
    // items counts what undo takes as one step: each file entry, and each run of adjacent setting
    // entries with the same key, e.g. three settings of one suite count once. After an interrupt,
    // it gives the count of steps not tried.
    for (size_t i = 0; i < manifest.entries.size(); ++i) {
        const bool setting = manifest.entries[i].kind == ManifestEntry::Kind::Setting;
        settings = settings || setting;
        if (!setting || i == 0 || manifest.entries[i - 1].kind != ManifestEntry::Kind::Setting ||
            manifest.entries[i - 1].from != manifest.entries[i].from)
            ++items;
    }
    // Newest first: a finding goes back before the older backup it made room for.
    for (size_t i = manifest.entries.size(); i-- > 0;) {
        // The interrupt is checked before each step, so a step once begun always finishes.
        if (sys.Console.Interrupted()) {
            interrupted = true;
            break;
        }
        ++tried;
        const ManifestEntry& e = manifest.entries[i];
        switch (e.kind) {
            case ManifestEntry::Kind::Moved:
            case ManifestEntry::Kind::Kept:
                undo.Move(e);
                break;
            case ManifestEntry::Kind::Repaired:
                undo.Repair(e);
                break;
            case ManifestEntry::Kind::Setting: {
                // The values of one suite together.
                size_t first = i;
                // Walks back to the first of the adjacent settings that share this key.
                while (first > 0 && manifest.entries[first - 1].kind == e.kind &&
                       manifest.entries[first - 1].from == e.from)
                    --first;
                undo.Suite(std::vector<ManifestEntry>(manifest.entries.begin() + first,
                                                      manifest.entries.begin() + i + 1));
                // Setting i to first lets the loop's i-- move past the whole group, so the suite
                // is put back once.
                i = first;
                break;
            }
        }
    }
    // Files and suites are added together for the log line.
    const int back = undo.back + undo.suitesBack;
    if (back > 0)
        log.AddLog(std::to_string(back) + " files of bakup found.", "");
    else
        log.AddLog("Files of bakup not found.", "");
    if (interrupted) {
        sys.Say("interrupted", "已中止");
        log.AddLog("Recover file interrupted.", "");
    }
    log.AddLog("Recover file finish.", "");
    // left is the number of steps the interrupt kept from being tried.
    const std::string left = std::to_string(items - tried);
    sys.Say("Undo: " + Count(static_cast<std::uint64_t>(undo.back), "file", "files") + " back, " +
                (settings ? Count(static_cast<std::uint64_t>(undo.suitesBack), "Startup Suite",
                                  "Startup Suites") +
                                " back, "
                          : std::string()) +
                std::to_string(undo.refused) + " refused" +
                (interrupted ? ", " + left + " not tried" : std::string()) + ".",
            "恢复: " + std::to_string(undo.back) + "个文件已恢复, " +
                (settings ? std::to_string(undo.suitesBack) + "个启动组已恢复, " : std::string()) +
                std::to_string(undo.refused) + "个未恢复" +
                (interrupted ? ", " + left + "个未处理" : std::string()) + ".");
    FlushActionLog(sys, log);
    // Any refusal or an interrupt gives kExitFailed; otherwise the result is kExitNothingFound,
    // also for a manifest with no entries.
    return undo.refused > 0 || interrupted ? kExitFailed : kExitNothingFound;
}

}  // namespace scan
