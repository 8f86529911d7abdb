#include "scan/FileRepair.h"

#include "scan/RepairEvents.h"
#include "scan/Report.h"

namespace scan {

namespace {

const char* const kNotRecorded = "the change cannot be recorded in the manifest";

}  // namespace

bool FileRepair::Failed(const std::string& path, const std::string& why, const plat::IoResult& r) {
    const std::string reason =
        r.status == plat::IoStatus::AccessDenied
            ? "needs an administrator (" + why + ": " + Describe(r) + ")"
        : r.status == plat::IoStatus::Locked
            ? "AutoCAD or another program holds it open (" + Describe(r) + ")"
            : why + ": " + Describe(r);
    sys_.Line(indent_ + "not repaired: " + reason);
    log_.AddLog("Repair Faile", path);
    ReportRepairFailed(sys_, path, reason);
    return false;
}

bool FileRepair::NotRepaired(const std::string& path, const std::string& reason) {
    sys_.Line(indent_ + "not repaired: " + reason);
    ReportRepairFailed(sys_, path, reason);
    return false;
}

bool FileRepair::MoveAside(const SweptFile& s) {
    if (!IsPlainPath(s.path + "_")) {
        return NotRepaired(s.path, "its name holds characters a manifest cannot record");
    }
    const Recorder::Move move = recorder_.MoveAside(s.path, s.size, s.headCrc, s.attributes);
    if (!move.recorded) return NotRepaired(s.path, kNotRecorded);
    const MoveAsideResult& m = move.result;
    if (!m.keptOlder.empty()) {
        sys_.Line(indent_ + "older backup kept as " + m.keptOlder);
        log_.AddLog("Backup Kept", m.keptOlder);
    }
    if (!m.Moved())
        return Failed(s.path,
                      m.failure == MoveAsideResult::Failure::KeepOlder
                          ? "the older backup " + m.backup + " cannot be kept under another name"
                          : "it cannot be renamed to " + m.backup,
                      m.why);
    sys_.Line(indent_ + "moved aside to " + m.backup);
    log_.AddLog("KillFile", s.path);
    ReportRepaired(sys_, s.path, "moved aside, as the virus's alone", m.backup);
    return true;
}

bool FileRepair::Cut(SweptFile& s, const RepairPlan& plan) {
    plat::Files& files = sys_.Files;
    // The file as it was when its text was read and judged.
    plat::FileInfo before;
    plat::IoResult r = files.Info(s.path, before);
    if (r.Ok() && (s.bytes.size() != s.size || before.size != s.size || !s.writeTime ||
                   before.writeTime != s.writeTime))
        r = plat::IoResult::Fail(plat::IoStatus::Failed, "it changed since it was read");
    if (!r.Ok()) return Failed(s.path, "it cannot be repaired as read", r);
    const std::string repaired = CutForms(std::move(s.bytes), plan.forms);
    const std::uint64_t size = s.size;

    const MoveAsidePlan aside = PlanMoveAside(files, s.path);
    if (aside.noRoomForOlder || !IsPlainPath(aside.backup)) {
        return NotRepaired(s.path, "no name is free for the original beside it");
    }
    // The new text is written beside the file first: nothing of AutoCAD's
    // changes yet, and a folder the user may not write is known before any
    // record is made.
    const TempFile temp = WriteBeside(files, s.path, repaired);
    if (!temp.result.Ok()) return Failed(s.path, "its folder cannot be written", temp.result);

    std::vector<ManifestEntry> intended;
    if (!aside.keptOlder.empty()) intended.push_back(recorder_.KeepingEntry(aside));
    ManifestEntry entry;
    entry.kind = ManifestEntry::Kind::Repaired;
    entry.from = s.path;
    entry.to = aside.backup;
    entry.size = size;
    entry.crc = s.crc;
    entry.attributes = before.attributes;
    entry.newSize = repaired.size();
    entry.newCrc = s.CrcAfterCut(repaired, plan.forms);
    intended.push_back(entry);
    if (!recorder_.Intend(intended)) {
        files.Delete(temp.path);
        return NotRepaired(s.path, kNotRecorded);
    }
    std::vector<ManifestEntry> done;
    if (!aside.keptOlder.empty()) {
        r = files.Move(aside.backup, aside.keptOlder, false);
        if (!r.Ok()) {
            files.Delete(temp.path);
            recorder_.Settle({});
            return Failed(s.path,
                          "the older backup " + aside.backup + " cannot be kept under another name",
                          r);
        }
        done.push_back(intended.front());
        sys_.Line(indent_ + "older backup kept as " + aside.keptOlder);
        log_.AddLog("Backup Kept", aside.keptOlder);
    }
    r = PutInPlace(files, s.path, temp, aside.backup);
    if (!r.Ok()) {
        // The older backup goes back under its own name.
        if (!done.empty() && files.Move(aside.keptOlder, aside.backup, false).Ok()) done.clear();
        recorder_.Settle(done);
        return Failed(s.path, "it cannot be replaced", r);
    }
    done.push_back(entry);
    // Confirmed with the next change's intent, or at the end of the run: undo
    // tells a repair made from one only intended by the files themselves.
    recorder_.Settle(done, false);
    const std::string cut =
        Count(plan.forms.size(), "form", "forms") + " cut out, every other byte kept";
    sys_.Line(indent_ + "repaired: " + cut + "; the original kept as " + aside.backup);
    log_.AddLog("RepairFile", s.path);
    ReportRepaired(sys_, s.path, cut, aside.backup);
    return true;
}

}  // namespace scan
