/*
 * Keeps a write-ahead manifest of the moves a run makes. Reserve creates the file with only its
 * creation stamp and roots, never over an existing name. MoveAside shows the usual order. Intend
 * appends entries marked not done and saves. CarryOut then makes the change. Settle replaces those
 * entries with the ones that happened, marked done. pending_ marks where the last Intend's entries
 * begin and is shared by these three. Save writes through a temporary file, and any failure clears
 * recording_, so every later Intend refuses.
 */
#include "scan/Recorder.h"

#include "scan/Undo.h"

namespace scan {

namespace {

// The text as a sentence: with its full stop.
std::string Sentence(std::string text) {
    // Empty text becomes "." alone.
    if (text.empty() || text.back() != '.') text += '.';
    return text;
}

}  // namespace

bool Recorder::Reserve(const std::string& given, const std::vector<std::string>& roots,
                       const Said& nothingDone, const Said& nothingMore) {
    nothingMore_ = nothingMore;
    manifest_.created = sys_.Clock.FileStamp();
    manifest_.roots = roots;
    const std::string empty = FormatManifest(manifest_);
    if (!given.empty()) {
        path_ = sys_.Files.FullPath(given);
        // Here the last argument is false, while Save passes true; an Exists result is reported as
        // the file existing already, so a given name that is taken is refused rather than written.
        const plat::IoResult r = sys_.Files.WriteFile(path_, empty, false);
        if (r.Ok()) return true;
        const bool exists = r.status == plat::IoStatus::Exists;
        sys_.Say("error: cannot write the manifest " + path_ + ": " +
                     (exists ? std::string("the file exists already") : Describe(r)) + ". " +
                     nothingDone.en + ".",
                 "错误: 无法写入清单文件" + path_ + ": " +
                     (exists ? std::string("文件已存在") : Describe(r)) + " " + nothingDone.zh +
                     ".");
        return false;
    }
    // Never over an earlier run's manifest.
    for (int n = 1; n < 100; ++n) {
        // The first try has no number and the later ones add "-2" up to "-99", for example
        // "TovraneScan-<stamp>-2.txt".
        path_ = sys_.Files.FullPath("TovraneScan-" + manifest_.created +
                                    (n > 1 ? "-" + std::to_string(n) : "") + ".txt");
        const plat::IoResult r = sys_.Files.WriteFile(path_, empty, false);
        if (r.Ok()) return true;
        // Only Exists moves on to the next number; any other failure ends the search at once.
        if (r.status != plat::IoStatus::Exists) {
            sys_.Say("error: cannot write the manifest " + path_ + ": " + Describe(r) + ". " +
                         nothingDone.en + "; name another place with --manifest.",
                     "错误: 无法写入清单文件" + path_ + ": " + Describe(r) + " " + nothingDone.zh +
                         "; 请用 --manifest 指定其他位置.");
            return false;
        }
    }
    sys_.Say(
        "error: too many manifests of this second in the current folder. " + nothingDone.en + ".",
        "错误: 当前文件夹中这一秒的清单文件太多. " + nothingDone.zh + ".");
    return false;
}

bool Recorder::Save() {
    // This is cleared before writing, so Flush does not retry a failed Save; recording_ stops
    // further saves anyway.
    unsaved_ = false;
    const std::string temp = path_ + ".tmp";
    plat::IoResult r = sys_.Files.WriteFile(temp, FormatManifest(manifest_), true);
    // The whole manifest goes to path_.tmp first and is then moved over path_, so a write cut
    // short touches only the temporary file.
    if (r.Ok()) r = sys_.Files.Move(temp, path_, true);
    if (r.Ok()) return true;
    sys_.Say("error: cannot update the manifest " + path_ + ": " + Sentence(Describe(r)) + " " +
                 nothingMore_.en,
             "错误: 无法更新清单文件" + path_ + ": " + Describe(r) + " " + nothingMore_.zh);
    failed_ = true;
    recording_ = false;
    return false;
}

bool Recorder::Intend(std::vector<ManifestEntry> entries) {
    if (!recording_) return false;
    // On a failed Save the entries are cut back to this count, which leaves the manifest as it was
    // before.
    pending_ = manifest_.entries.size();
    for (ManifestEntry& e : entries) {
        e.done = false;
        manifest_.entries.push_back(std::move(e));
    }
    if (Save()) return true;
    manifest_.entries.resize(pending_);
    return false;
}

void Recorder::Settle(std::vector<ManifestEntry> done, bool now) {
    // Intended entries that did not happen are dropped here. With 5 entries, Intend adding 2
    // (pending_ 5) and 1 done, the list ends with 6 entries and pending_ 6.
    manifest_.entries.resize(pending_);
    for (ManifestEntry& e : done) {
        e.done = true;
        manifest_.entries.push_back(std::move(e));
    }
    pending_ = manifest_.entries.size();
    unsaved_ = true;
    // With now false, the saved manifest still shows the intended entries as not done until the
    // next Save.
    if (now) Flush();
}

void Recorder::Flush() {
    if (unsaved_ && recording_) Save();
    unsaved_ = false;
}

ManifestEntry Recorder::KeepingEntry(const MoveAsidePlan& plan) {
    ManifestEntry kept;
    kept.kind = ManifestEntry::Kind::Kept;
    kept.from = plan.backup;
    kept.to = plan.keptOlder;
    plat::FileInfo info;
    // Attributes and fingerprint are taken from the older backup where it still lies, before
    // anything moves.
    if (sys_.Files.Info(plan.backup, info).Ok()) kept.attributes = info.attributes;
    Fingerprint(sys_.Files, plan.backup, kept.size, kept.crc);
    return kept;
}

Recorder::Move Recorder::MoveAside(const std::string& path, std::uint64_t size,
                                   std::uint32_t headCrc, std::uint32_t attributes) {
    Move out;
    // The quick kill's move: an older backup is kept under a numbered name.
    const MoveAsidePlan plan = PlanMoveAside(sys_.Files, path);
    // When the plan has no room for an older backup, nothing is intended, CarryOut still runs, and
    // the result returns without Settle.
    if (!plan.noRoomForOlder) {
        std::vector<ManifestEntry> intended;
        if (!plan.keptOlder.empty()) intended.push_back(KeepingEntry(plan));
        ManifestEntry moved;
        moved.from = path;
        moved.to = plan.backup;
        moved.size = size;
        moved.crc = headCrc;
        moved.attributes = attributes;
        intended.push_back(moved);
        if (!Intend(intended)) {
            out.recorded = false;
            return out;
        }
    }
    out.result = CarryOut(sys_.Files, path, plan);
    if (plan.noRoomForOlder) return out;
    // What was done is confirmed, what was not is taken out again.
    std::vector<ManifestEntry> done;
    // The entries from pending_ on are exactly those just intended: the Kept entry first when
    // there is one, then the move.
    for (size_t i = pending_; i < manifest_.entries.size(); ++i) {
        ManifestEntry e = manifest_.entries[i];
        const bool happened = e.kind == ManifestEntry::Kind::Kept ? !out.result.keptOlder.empty()
                                                                  : out.result.Moved();
        if (!happened) continue;
        // Size and CRC are taken again at the destination, replacing the values listed before the
        // move.
        Fingerprint(sys_.Files, e.to, e.size, e.crc);
        done.push_back(e);
    }
    Settle(std::move(done));
    return out;
}

}  // namespace scan
