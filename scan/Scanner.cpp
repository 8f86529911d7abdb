#include "scan/Scanner.h"

#include <cstdio>
#include <optional>

#include "cleanup/Backup.h"
#include "log/Events.h"
#include "platform/Text.h"
#include "scan/ActionLog.h"
#include "scan/Manifest.h"
#include "scan/Options.h"
#include "scan/Profiles.h"
#include "scan/Report.h"
#include "scan/Undo.h"
#include "scan/Walk.h"

namespace scan {

namespace {

// The progress line is refreshed at most this often.
constexpr std::uint64_t kProgressMs = 250;

std::string Seconds(std::uint64_t ms) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", static_cast<double>(ms) / 1000.0);
    return buf;
}

// The text as a sentence: with its full stop.
std::string Sentence(std::string text) {
    if (text.empty() || text.back() != '.') text += '.';
    return text;
}

std::string JsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + JsonString(items[i]);
    return out + "]";
}

class ScanRun {
public:
    ScanRun(ScanServices& sys, const ScanOptions& options) : sys_(sys), o_(options) {}

    int Run(const std::vector<std::string>& roots);

private:
    bool ReserveManifest();
    bool SaveManifest();
    void OnFinding(const Finding& f);
    void OnError(const std::string& path, const std::string& problem);
    void OnTick(const WalkCounts& c);
    void MoveFinding(const Finding& f, std::string& json);
    bool WriteJson(const std::vector<std::string>& roots, const WalkCounts& c, std::uint64_t ms,
                   int code);
    // One event a finding, up to events::kListCap a run.
    void FindingEvent(events::Id id, const std::vector<std::string>& inserts);
    void SummaryEvent(const std::vector<std::string>& roots, const WalkCounts& c, int code);

    ScanServices& sys_;
    const ScanOptions& o_;
    std::optional<ActivityLog> log_;  // with --move-aside: a plain report records nothing
    Manifest manifest_;
    std::string manifestPath_;
    int moved_ = 0;
    bool actionFailed_ = false;
    bool recording_ = true;  // the manifest could be written the last time
    std::uint64_t start_ = 0, lastProgress_ = 0;
    bool keepJson_ = false;
    std::vector<std::string> jsonFindings_, jsonErrors_, jsonRevisits_, jsonNotFollowed_;
    std::size_t findingEvents_ = 0;
};

void ScanRun::FindingEvent(events::Id id, const std::vector<std::string>& inserts) {
    if (findingEvents_ >= events::kListCap) return;
    ++findingEvents_;
    events::Report(sys_.Events, id, inserts);
}

void ScanRun::SummaryEvent(const std::vector<std::string>& roots, const WalkCounts& c, int code) {
    std::string walked;
    for (const std::string& root : roots) walked += (walked.empty() ? "" : "; ") + root;
    const events::Id id = code == kExitFailed  ? events::kScanFailed
                          : code == kExitFound ? events::kScanFindings
                                               : events::kScanClean;
    events::Report(sys_.Events, id,
                   {walked, std::to_string(c.folders), std::to_string(c.files),
                    std::to_string(c.findings), std::to_string(c.errors), std::to_string(moved_),
                    manifestPath_.empty() ? "-" : manifestPath_, std::to_string(findingEvents_)});
}

bool ScanRun::ReserveManifest() {
    manifest_.created = sys_.Clock.FileStamp();
    const std::string empty = FormatManifest(manifest_);
    if (!o_.manifest.empty()) {
        manifestPath_ = sys_.Files.FullPath(o_.manifest);
        const plat::IoResult r = sys_.Files.WriteFile(manifestPath_, empty, false);
        if (r.Ok()) return true;
        const std::string why = r.status == plat::IoStatus::Exists
                                    ? std::string("the file exists already")
                                    : Describe(r);
        sys_.Say(
            "error: cannot write the manifest " + manifestPath_ + ": " + why +
                ". Nothing was scanned.",
            "错误: 无法写入清单文件" + manifestPath_ + ": " +
                (r.status == plat::IoStatus::Exists ? std::string("文件已存在") : Describe(r)) +
                " 未进行扫描.");
        return false;
    }
    // Never over an earlier run's manifest.
    for (int n = 1; n < 100; ++n) {
        manifestPath_ = sys_.Files.FullPath("TovraneScan-" + manifest_.created +
                                            (n > 1 ? "-" + std::to_string(n) : "") + ".txt");
        const plat::IoResult r = sys_.Files.WriteFile(manifestPath_, empty, false);
        if (r.Ok()) return true;
        if (r.status != plat::IoStatus::Exists) {
            sys_.Say("error: cannot write the manifest " + manifestPath_ + ": " + Describe(r) +
                         ". Nothing was scanned; name another place with --manifest.",
                     "错误: 无法写入清单文件" + manifestPath_ + ": " + Describe(r) +
                         " 未进行扫描; 请用 --manifest 指定其他位置.");
            return false;
        }
    }
    sys_.Say("error: too many manifests of this second in the current folder. Nothing was scanned.",
             "错误: 当前文件夹中这一秒的清单文件太多. 未进行扫描.");
    return false;
}

// Rewritten before and after every move, through a temporary file, so that
// the manifest on disk is always whole and holds every rename before it is
// made. Once it cannot be written, nothing more is moved.
bool ScanRun::SaveManifest() {
    const std::string temp = manifestPath_ + ".tmp";
    plat::IoResult r = sys_.Files.WriteFile(temp, FormatManifest(manifest_), true);
    if (r.Ok()) r = sys_.Files.Move(temp, manifestPath_, true);
    if (r.Ok()) return true;
    sys_.Say("error: cannot update the manifest " + manifestPath_ + ": " + Sentence(Describe(r)) +
                 " Nothing more is moved.",
             "错误: 无法更新清单文件" + manifestPath_ + ": " + Describe(r) + " 不再移开任何文件.");
    actionFailed_ = true;
    recording_ = false;
    return false;
}

void ScanRun::OnTick(const WalkCounts& c) {
    if (!sys_.Console.Interactive()) return;
    const std::uint64_t now = sys_.Clock.Milliseconds();
    if (now - lastProgress_ < kProgressMs) return;
    lastProgress_ = now;
    const std::uint64_t ms = now - start_;
    const std::uint64_t rate = ms ? c.files * 1000 / ms : 0;
    sys_.Console.Progress(Count(c.folders, "folder", "folders") + ", " +
                          Count(c.files, "file", "files") + ", " + std::to_string(rate) +
                          " files/s");
}

void ScanRun::OnError(const std::string& path, const std::string& problem) {
    sys_.Say("error: " + path + ": " + problem, "错误: " + path + ": " + ChineseProblem(problem));
    if (keepJson_)
        jsonErrors_.push_back("{\"path\": " + JsonString(path) +
                              ", \"error\": " + JsonString(problem) + "}");
}

void ScanRun::OnFinding(const Finding& f) {
    if (sys_.Chinese) {
        sys_.Line(ChineseFindingLine(f));
    } else {
        sys_.Line(FindingLine(f));
        for (const std::string& line : FindingDetails(f)) sys_.Line(line);
    }
    std::string json;
    const std::vector<std::string> found = {f.path, f.judgement.verdict, f.judgement.rule,
                                            std::to_string(f.size)};
    if (o_.moveAside) {
        if (o_.judgedOnly && !f.judgement.judged) {
            sys_.Say("  not moved: not judged", "  未移开: 未判定为病毒(可能属于插件)");
            json += ", \"not_moved\": \"not judged\"";
            FindingEvent(events::kScanFinding, found);
        } else {
            MoveFinding(f, json);
        }
    } else {
        FindingEvent(events::kScanFinding, found);
    }
    if (!keepJson_) return;
    const Judgement& j = f.judgement;
    std::string lines = "[", forms = "[", evidence = "[";
    for (size_t i = 0; i < j.lines.size(); ++i)
        lines += (i ? ", " : "") + std::to_string(j.lines[i]);
    for (size_t i = 0; i < j.forms.size(); ++i) {
        const FormSpan& s = j.forms[i];
        forms += std::string(i ? ", " : "") + "{\"start\": " + std::to_string(s.start) +
                 ", \"end\": " + std::to_string(s.end) +
                 ", \"first_line\": " + std::to_string(s.firstLine) +
                 ", \"last_line\": " + std::to_string(s.lastLine) + "}";
    }
    // The other acts, then the supporting evidence.
    bool firstHit = true;
    auto addHit = [&](const RuleHit& h, bool judged) {
        evidence += std::string(firstHit ? "" : ", ") + "{\"rule\": " + JsonString(h.rule) +
                    ", \"judged\": " + (judged ? "true" : "false") +
                    ", \"line\": " + std::to_string(h.line) +
                    ", \"matched\": " + JsonString(h.matched) +
                    ", \"decoded\": " + JsonString(h.decoded) + "}";
        firstHit = false;
    };
    for (const RuleHit& act : j.acts)
        if (act.rule != j.rule) addHit(act, true);
    for (const RuleHit& e : j.evidence) addHit(e, false);
    jsonFindings_.push_back(
        "{\"path\": " + JsonString(f.path) + ", \"size\": " + std::to_string(f.size) +
        ", \"attributes\": " + JsonList(text::Split(AttributeText(f.attributes), ' ', true)) +
        ", \"verdict\": " + JsonString(j.verdict) +
        ", \"judged\": " + (j.judged ? "true" : "false") + ", \"rule\": " + JsonString(j.rule) +
        ", \"rules\": " + JsonList(j.rules) + ", \"lines\": " + lines +
        "], \"matched\": " + JsonString(j.matched) + ", \"decoded\": " + JsonString(j.decoded) +
        ", \"evidence\": " + evidence + "], \"forms\": " + forms + "]" +
        (f.note.empty() ? "" : ", \"note\": " + JsonString(f.note)) + json + "}");
}

void ScanRun::MoveFinding(const Finding& f, std::string& json) {
    // Once stopped, or once a move cannot be recorded, nothing more is moved.
    if (sys_.Console.Interrupted()) {
        sys_.Say("  not moved: interrupted", "  未移开: 扫描已中止");
        FindingEvent(events::kScanFinding,
                     {f.path, f.judgement.verdict, f.judgement.rule, std::to_string(f.size)});
        return;
    }
    if (!recording_) {
        sys_.Say("  not moved: its move cannot be recorded in the manifest",
                 "  未移开: 无法记入清单文件");
        json += ", \"move_error\": \"not recorded\"";
        FindingEvent(events::kScanNotMoved, {f.path, "its move cannot be recorded"});
        return;
    }
    // A name the manifest cannot hold (Windows makes none such, other
    // systems' shares may) is not moved: its move could not be undone.
    if (!IsPlainPath(f.path + "_")) {
        sys_.Say("  not moved: its name holds characters a manifest cannot record",
                 "  未移开: 文件名含有清单文件无法记录的字符");
        json += ", \"move_error\": \"name not recordable\"";
        FindingEvent(events::kScanNotMoved, {f.path, "its name cannot be recorded"});
        return;
    }
    // The quick kill's move: an older backup is kept under a numbered name.
    // Each rename is in the manifest before it is made.
    const MoveAsidePlan plan = PlanMoveAside(sys_.Files, f.path);
    const size_t first = manifest_.entries.size();
    if (!plan.noRoomForOlder) {
        if (!plan.keptOlder.empty()) {
            ManifestEntry kept{
                ManifestEntry::Kind::Kept, plan.backup, plan.keptOlder, 0, 0, 0, false};
            plat::FileInfo info;
            if (sys_.Files.Info(plan.backup, info).Ok()) kept.attributes = info.attributes;
            Fingerprint(sys_.Files, plan.backup, kept.size, kept.crc);
            manifest_.entries.push_back(kept);
        }
        manifest_.entries.push_back(ManifestEntry{ManifestEntry::Kind::Moved, f.path, plan.backup,
                                                  f.size, f.headCrc, f.attributes, false});
        if (!SaveManifest()) {
            manifest_.entries.resize(first);
            sys_.Say("  not moved: its move cannot be recorded in the manifest",
                     "  未移开: 无法记入清单文件");
            json += ", \"move_error\": \"not recorded\"";
            FindingEvent(events::kScanNotMoved, {f.path, "its move cannot be recorded"});
            return;
        }
    }
    const MoveAsideResult m = CarryOut(sys_.Files, f.path, plan);
    // What was done is confirmed, what was not is taken out again.
    std::vector<ManifestEntry> done;
    for (size_t i = first; i < manifest_.entries.size(); ++i) {
        ManifestEntry e = manifest_.entries[i];
        const bool happened =
            e.kind == ManifestEntry::Kind::Kept ? !m.keptOlder.empty() : m.Moved();
        if (!happened) continue;
        e.done = true;
        Fingerprint(sys_.Files, e.to, e.size, e.crc);
        done.push_back(e);
    }
    manifest_.entries.resize(first);
    manifest_.entries.insert(manifest_.entries.end(), done.begin(), done.end());
    if (!m.keptOlder.empty()) {
        sys_.Say("  older backup kept as " + m.keptOlder, "  旧备份另存为:" + m.keptOlder);
        log_->AddLog("Backup Kept", m.keptOlder);
        json += ", \"older_backup_kept_as\": " + JsonString(m.keptOlder);
    }
    if (!m.Moved()) {
        const std::string why =
            (m.failure == MoveAsideResult::Failure::KeepOlder
                 ? "the older backup " + m.backup + " cannot be kept under another name"
                 : "it cannot be renamed to " + m.backup) +
            ": " + Describe(m.why);
        sys_.Say("  not moved: " + why, "  未移开: " +
                                            (m.failure == MoveAsideResult::Failure::KeepOlder
                                                 ? "旧备份" + m.backup + "无法另存"
                                                 : "无法改名为" + m.backup) +
                                            ": " + Describe(m.why));
        if (m.failure == MoveAsideResult::Failure::KeepOlder)
            log_->AddLog("Backup Keep Fail", m.backup);
        log_->AddLog("KillFile Faile", f.path);
        FindingEvent(events::kScanNotMoved, {f.path, why});
        actionFailed_ = true;
        json += ", \"move_error\": " + JsonString(why);
        if (!plan.noRoomForOlder) SaveManifest();
        return;
    }
    ++moved_;
    sys_.Say("  moved aside to " + m.backup +
                 (f.attributes & plat::kAttrReadOnly ? " (read-only, attributes kept)" : ""),
             "  已移开到: " + m.backup);
    log_->AddLog("KillFile", f.path);
    FindingEvent(events::kScanMoved, {f.path, m.backup, f.judgement.verdict, f.judgement.rule});
    json += ", \"moved_to\": " + JsonString(m.backup);
    SaveManifest();
}

bool ScanRun::WriteJson(const std::vector<std::string>& roots, const WalkCounts& c,
                        std::uint64_t ms, int code) {
    auto block = [](const std::vector<std::string>& items) {
        std::string out = "[";
        for (size_t i = 0; i < items.size(); ++i)
            out += std::string(i ? "," : "") + "\n    " + items[i];
        return out + (items.empty() ? "]" : "\n  ]");
    };
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(ms) / 1000.0);
    const std::string text =
        "{\n  \"version\": 1,\n  \"roots\": " + JsonList(roots) +
        ",\n  \"findings\": " + block(jsonFindings_) + ",\n  \"errors\": " + block(jsonErrors_) +
        ",\n  \"revisited\": " + block(jsonRevisits_) +
        ",\n  \"links_not_followed\": " + block(jsonNotFollowed_) +
        ",\n  \"summary\": {\"folders\": " + std::to_string(c.folders) +
        ", \"files\": " + std::to_string(c.files) +
        ", \"findings\": " + std::to_string(c.findings) +
        ", \"errors\": " + std::to_string(c.errors) + ", \"moved\": " + std::to_string(moved_) +
        ", \"seconds\": " + seconds +
        ", \"interrupted\": " + (sys_.Console.Interrupted() ? "true" : "false") +
        "},\n  \"manifest\": " +
        (manifestPath_.empty() ? std::string("null") : JsonString(manifestPath_)) +
        ",\n  \"exit_code\": " + std::to_string(code) + "\n}\n";
    const std::string path = sys_.Files.FullPath(o_.json);
    const plat::IoResult r = sys_.Files.WriteFile(path, text, true);
    if (r.Ok()) return true;
    sys_.Say("error: cannot write " + path + ": " + Describe(r),
             "错误: 无法写入" + path + ": " + Describe(r));
    return false;
}

int ScanRun::Run(const std::vector<std::string>& roots) {
    keepJson_ = !o_.json.empty();
    start_ = lastProgress_ = sys_.Clock.Milliseconds();
    if (o_.moveAside) {
        manifest_.roots = roots;
        if (!ReserveManifest()) return kExitFailed;
        log_.emplace(OpenActionLog(sys_));
        log_->AddLog("Scan and move aside begin", "");
    }
    WalkEvents events;
    events.finding = [this](const Finding& f) { OnFinding(f); };
    events.error = [this](const std::string& p, const std::string& e) { OnError(p, e); };
    events.revisit = [this](const std::string& p) {
        sys_.Say("skipped: " + p + ": a folder visited before (a link)",
                 "跳过: " + p + ": 已扫描过的文件夹(链接)");
        if (keepJson_) jsonRevisits_.push_back(JsonString(p));
    };
    events.notFollowed = [this](const std::string& p, const std::string& target) {
        sys_.Say("skipped: " + p + ": a link to " + target + ", not followed",
                 "跳过: " + p + ": 指向" + target + "的链接, 未进入");
        if (keepJson_)
            jsonNotFollowed_.push_back("{\"path\": " + JsonString(p) +
                                       ", \"target\": " + JsonString(target) + "}");
    };
    events.tick = [this](const WalkCounts& c) { OnTick(c); };
    Walker walker(sys_.Files, sys_.Console, std::move(events));
    walker.SetRoots(roots);
    bool walked = true;
    for (const std::string& root : roots) {
        if (walker.Interrupted()) break;
        sys_.Say("Scanning " + root, "正在扫描 " + root);
        if (log_) log_->AddLog("Scan folder", root);
        walked = walker.Walk(root) && walked;
    }
    sys_.Console.Progress("");
    const std::uint64_t ms = sys_.Clock.Milliseconds() - start_;
    const WalkCounts& c = walker.Counts();
    const bool interrupted = walker.Interrupted() || sys_.Console.Interrupted();
    if (interrupted) sys_.Say("interrupted", "扫描已中止");
    sys_.Say("Summary: " + Count(c.folders, "folder", "folders") + ", " +
                 Count(c.files, "file", "files") + ", " + Count(c.findings, "finding", "findings") +
                 ", " + Count(c.errors, "error", "errors") + ", " + Seconds(ms) +
                 (interrupted ? " (interrupted)" : ""),
             ChineseSummary(c.folders, c.files, c.findings, c.errors) +
                 (interrupted ? " (已中止)" : ""));
    if (log_) {
        sys_.Say("Moved aside: " + Count(static_cast<std::uint64_t>(moved_), "file", "files") +
                     "; manifest: " + manifestPath_,
                 "已移开" + std::to_string(moved_) + "个文件; 清单文件: " + manifestPath_);
        if (moved_ > 0)
            log_->AddLog(std::to_string(moved_) + " virus found.", "");
        else
            log_->AddLog("Virus not found.", "");
        log_->AddLog("Manifest", manifestPath_);
        if (interrupted) log_->AddLog("Scan interrupted", "");
        log_->AddLog("Scan finish.", "");
        FlushActionLog(sys_, *log_);
    }
    int code = !walked || interrupted || actionFailed_ ? kExitFailed
               : c.findings > 0                        ? kExitFound
                                                       : kExitNothingFound;
    if (keepJson_ && !WriteJson(roots, c, ms, code)) code = kExitFailed;
    SummaryEvent(roots, c, code);
    return code;
}

}  // namespace

namespace {

int Dispatch(const ScanOptions& o, ScanServices& sys) {
    if (!o.undo.empty()) return RunUndo(sys, sys.Files.FullPath(o.undo));
    if (o.profiles && o.allUsers)
        ShowAllUsersProfiles(sys);
    else if (o.profiles)
        ShowProfiles(sys);
    std::vector<std::string> roots;
    for (const std::string& p : o.paths) roots.push_back(sys.Files.FullPath(p));
    if (o.removable) {
        const std::vector<std::string> drives = sys.Files.RemovableDrives();
        if (drives.empty()) sys.Say("No removable drive present.", "没有插入移动盘.");
        roots.insert(roots.end(), drives.begin(), drives.end());
    }
    if (roots.empty()) return kExitNothingFound;
    ScanRun run(sys, o);
    return run.Run(roots);
}

}  // namespace

int RunScanner(const std::vector<std::string>& args, ScanServices& sys) {
    ScanOptions o;
    std::string error;
    if (!ParseArgs(args, o, error)) {
        sys.Line("error: " + error);
        sys.Console.Write(kUsage);
        return kExitFailed;
    }
    if (o.help) {
        sys.Console.Write(kUsage);
        return kExitNothingFound;
    }
    sys.Chinese = o.lang.empty() ? sys.Env.ChineseUi() : o.lang == "zh";
    int code = kExitFailed;
    if (!o.stopEvent.empty() && !sys.Console.StopOn(o.stopEvent))
        sys.Say("error: no event " + o.stopEvent + " to stop on",
                "错误: 找不到停止事件" + o.stopEvent);
    else
        code = Dispatch(o, sys);
    if (o.pause) {
        sys.Say("Press any key to close.", "按任意键关闭");
        sys.Console.WaitForKey();
    }
    return code;
}

}  // namespace scan
