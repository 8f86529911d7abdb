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
#include "scan/Recorder.h"
#include "scan/Report.h"
#include "scan/Sweep.h"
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
    Recorder recorder_{sys_};
    int moved_ = 0;
    bool actionFailed_ = false;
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
    events::Report(
        sys_.Events, id,
        {walked, std::to_string(c.folders), std::to_string(c.files), std::to_string(c.findings),
         std::to_string(c.errors), std::to_string(moved_),
         recorder_.Path().empty() ? "-" : recorder_.Path(), std::to_string(findingEvents_)});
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
    if (!recorder_.Recording()) {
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
    const Recorder::Move move = recorder_.MoveAside(f.path, f.size, f.headCrc, f.attributes);
    if (!move.recorded) {
        actionFailed_ = true;
        sys_.Say("  not moved: its move cannot be recorded in the manifest",
                 "  未移开: 无法记入清单文件");
        json += ", \"move_error\": \"not recorded\"";
        FindingEvent(events::kScanNotMoved, {f.path, "its move cannot be recorded"});
        return;
    }
    const MoveAsideResult& m = move.result;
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
        return;
    }
    ++moved_;
    sys_.Say("  moved aside to " + m.backup +
                 (f.attributes & plat::kAttrReadOnly ? " (read-only, attributes kept)" : ""),
             "  已移开到: " + m.backup);
    log_->AddLog("KillFile", f.path);
    FindingEvent(events::kScanMoved, {f.path, m.backup, f.judgement.verdict, f.judgement.rule});
    json += ", \"moved_to\": " + JsonString(m.backup);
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
        (recorder_.Path().empty() ? std::string("null") : JsonString(recorder_.Path())) +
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
        if (!recorder_.Reserve(o_.manifest, roots, {"Nothing was scanned", "未进行扫描"},
                               {"Nothing more is moved.", "不再移开任何文件."}))
            return kExitFailed;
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
                     "; manifest: " + recorder_.Path(),
                 "已移开" + std::to_string(moved_) + "个文件; 清单文件: " + recorder_.Path());
        if (moved_ > 0)
            log_->AddLog(std::to_string(moved_) + " virus found.", "");
        else
            log_->AddLog("Virus not found.", "");
        log_->AddLog("Manifest", recorder_.Path());
        if (interrupted) log_->AddLog("Scan interrupted", "");
        log_->AddLog("Scan finish.", "");
        FlushActionLog(sys_, *log_);
    }
    int code = !walked || interrupted || actionFailed_ || recorder_.Failed() ? kExitFailed
               : c.findings > 0                                              ? kExitFound
                                                                             : kExitNothingFound;
    if (keepJson_ && !WriteJson(roots, c, ms, code)) code = kExitFailed;
    SummaryEvent(roots, c, code);
    return code;
}

}  // namespace

namespace {

int Dispatch(const ScanOptions& o, ScanServices& sys) {
    if (!o.undo.empty()) return RunUndo(sys, sys.Files.FullPath(o.undo));
    if (o.sweep) return RunSweep(sys, o);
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
