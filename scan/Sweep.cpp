/*
 * Runs the sweep: ScanInstalls lists this user's AutoCAD profiles, ReachOf gives each the folders
 * it loads from, and SweepRun goes through the profiles in order. For each profile it reads each
 * folder once, judges the Startup Suite, lists weakened settings and names the file each start-up
 * stem resolves to. Every file read is judged once and kept in judged_ by its upper-cased path, so
 * a file met again through a folder, the suite or the load order reuses its first verdict. With
 * repair on, Run reserves the manifest before anything is changed, and each change passes
 * CanChange and the Recorder first; any failure sets failed_, which makes the exit code failed.
 */
#include "scan/Sweep.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "discovery/RegistryWalk.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "scan/ActionLog.h"
#include "scan/FileRepair.h"
#include "scan/LoadOrder.h"
#include "scan/Profiles.h"
#include "scan/Reach.h"
#include "scan/ReadAhead.h"
#include "scan/Recorder.h"
#include "scan/Repair.h"
#include "scan/RepairEvents.h"
#include "scan/Report.h"
#include "scan/StartupSuite.h"
#include "scan/SweptFile.h"
#include "scan/Walk.h"

namespace scan {

namespace {

// The settings listed where they stand weaker than they could.
const char* const kSettings[] = {"SECURELOAD", "SECUREREMOTEACCESS", "TRUSTEDPATHS",
                                 "LEGACYCODESEARCH", "ACADLSPASDOC"};

// Compares the last n characters, upper-cased, against ext, so ext must be given upper-case; the
// name must be strictly longer than the extension, so a file named only ".lsp" does not count.
bool HasExtension(const std::string& name, const char* ext) {
    const size_t n = std::char_traits<char>::length(ext);
    return name.size() > n && text::UpperAscii(name.substr(name.size() - n)) == ext;
}

// What the sweep reads: every AutoLISP text and menu file, and every name
// the family plants (its compiled files and logo.gif).
bool IsSweptName(const std::string& name) {
    return HasExtension(name, ".LSP") || HasExtension(name, ".MNL") || IsStartupName(name);
}

std::string LinesOf(const FormSpan& f) {
    if (!f.firstLine) return "a line after a skipped part";
    return f.firstLine == f.lastLine
               ? "line " + std::to_string(f.firstLine)
               : "lines " + std::to_string(f.firstLine) + "-" + std::to_string(f.lastLine);
}

std::string Bytes(const FormSpan& f) {
    return "bytes " + std::to_string(f.start) + "-" + std::to_string(f.end);
}

// One run's state: the counters that feed the summary and the exit code, the folders and files
// already read, and the removable drives listed once before the profiles are swept.
class SweepRun {
public:
    SweepRun(ScanServices& sys, const ScanOptions& o) : sys_(sys), o_(o) {}
    int Run();

private:
    // record points into Run's installs, which is not changed after the profiles are built, so the
    // pointer holds for the whole run.
    struct Profile {
        TCADInstallInf* record;
        Reach reach;
    };
    void SweepProfile(const Profile& p);
    void SweepFolder(const std::string& folder);
    void ReportFile(SweptFile& s);
    bool CanChange(const std::string& indent);
    void SweepSuite(const Profile& p);
    void ReportSettings(const Profile& p);
    void ReportLoadOrder(const Profile& p);
    std::string Concern(const std::string& file, const Reach& reach);
    // The file read and judged, once a run.
    SweptFile& Judged(const std::string& path);

    ScanServices& sys_;
    const ScanOptions& o_;
    // Built from sys_, which is declared above it and so is already set when this member is
    // initialised.
    Recorder recorder_{sys_};
    // Opened only with repair on; Run checks whether it is there to decide on the repair summary
    // and the action log.
    std::optional<ActivityLog> log_;
    std::set<std::string> swept_;              // folders read, upper-cased
    std::map<std::string, SweptFile> judged_;  // every file read, by its upper-cased path
    // Roots of the removable drives, read once in Run before any profile; Concern compares each
    // suite entry's root with them.
    std::vector<std::string> removable_;
    // Counters for the summary; findings_ above zero turns the exit code to kExitFound, while
    // persons_ and errors_ only show in the summary.
    std::uint64_t folders_ = 0, files_ = 0, findings_ = 0, persons_ = 0, errors_ = 0;
    std::uint64_t repaired_ = 0, movedAside_ = 0, entries_ = 0;
    // Set by any change that could not be made or recorded; Run then returns kExitFailed.
    bool failed_ = false;
};

// Looks up the upper-cased path first, so the same file named with different case is read only
// once. Otherwise it reads the file with ReadAndJudge, takes its attributes when Info succeeds,
// and stores it. The reference returned stays valid while judged_ grows, because std::map never
// moves its elements.
SweptFile& SweepRun::Judged(const std::string& path) {
    const std::string key = text::UpperAscii(path);
    auto it = judged_.find(key);
    if (it != judged_.end()) return it->second;
    SweptFile s;
    s.path = path;
    s.name = plat::LeafName(path);
    plat::FileInfo info;
    if (sys_.Files.Info(path, info).Ok()) s.attributes = info.attributes;
    ReadAndJudge(sys_.Files, s);
    return judged_.emplace(key, std::move(s)).first->second;
}

// Once stopped, or once a change cannot be recorded, nothing more is changed.
bool SweepRun::CanChange(const std::string& indent) {
    // The interrupt is checked before the recorder, so a stopped run is not counted as a failed
    // change here.
    if (sys_.Console.Interrupted()) {
        sys_.Line(indent + "not repaired: interrupted");
        return false;
    }
    // A change the manifest cannot hold could not be reversed by undo, so it is refused and
    // counted as a failure.
    if (!recorder_.Recording()) {
        sys_.Line(indent + "not repaired: the change cannot be recorded in the manifest");
        failed_ = true;
        return false;
    }
    return true;
}

// Folders are compared upper-cased, so a folder reached by two profiles, or twice by one, is read
// the first time and only mentioned after that.
void SweepRun::SweepFolder(const std::string& folder) {
    const std::string key = text::UpperAscii(folder);
    if (swept_.count(key)) {
        sys_.Line("  read above: " + folder);
        return;
    }
    swept_.insert(key);
    if (sys_.Files.Kind(folder) != plat::PathKind::Folder) {
        sys_.Line("  not there: " + folder);
        return;
    }
    // Only non-empty files with a swept name are kept. The listing's status is taken after the
    // listing ends, so an error midway still keeps the entries listed before it.
    plat::IoResult r;
    std::vector<plat::DirEntry> entries;
    if (std::unique_ptr<plat::DirListing> listing = sys_.Files.List(folder, r)) {
        plat::DirEntry entry;
        while (listing->Next(entry))
            if (!entry.IsFolder() && entry.size > 0 && IsSweptName(entry.name))
                entries.push_back(entry);
        r = listing->Status();
    }
    // A read error is counted, but the entries listed before it are still judged; the method stops
    // here only when none were listed.
    if (!r.Ok()) {
        ++errors_;
        sys_.Line("error: " + folder + ": cannot read the folder: " + Describe(r));
        if (entries.empty()) return;
    }
    // folders_ counts only folders whose entries go on to be judged.
    ++folders_;
    sys_.Line("  read: " + folder + "  (" + Count(entries.size(), "file", "files") + ")");
    // Read ahead while judged; what is found is reported (and repaired) once
    // the folder is read, when nothing else reads its files any more.
    std::vector<std::string> toRead;
    // Files judged earlier in the run, through a previous folder, the suite or a load order, are
    // not read again.
    for (const plat::DirEntry& entry : entries) {
        const std::string path = plat::ChildPath(folder, entry.name);
        if (!judged_.count(text::UpperAscii(path))) toRead.push_back(path);
    }
    {
        // Next hands back each file's bytes in the order of toRead. An interrupt stops the loop,
        // and the files left are not in judged_, so the loop below skips them.
        ReadAhead ahead(sys_.Files, toRead, kJudgeBound, kHeadBytes);
        FileBytes read;
        for (size_t i = 0; i < toRead.size() && ahead.Next(read); ++i) {
            if (sys_.Console.Interrupted()) break;
            SweptFile s;
            s.path = read.path;
            s.name = plat::LeafName(read.path);
            JudgeBytes(s, std::move(read));
            judged_.emplace(text::UpperAscii(s.path), std::move(s));
        }
    }
    // Each entry is matched back to judged_ by its upper-cased path; an entry not found there,
    // because an interrupt stopped its reading, is skipped and not counted in files_.
    for (const plat::DirEntry& entry : entries) {
        if (sys_.Console.Interrupted()) return;
        const auto it = judged_.find(text::UpperAscii(plat::ChildPath(folder, entry.name)));
        if (it == judged_.end()) continue;
        ++files_;
        SweptFile& s = it->second;
        // The listing's attributes replace any taken when the file was first judged.
        s.attributes = entry.attributes;
        // Only an infected file read whole keeps its bytes, so only such a file gets the write
        // time that the repair later expects to find.
        if (!s.bytes.empty()) NoteWriteTime(sys_.Files, s);
        if (!s.error.empty()) {
            ++errors_;
            sys_.Line("error: " + s.path + ": cannot read the file: " + s.error);
            continue;
        }
        if (s.Infected()) ReportFile(s);
        // Swapping with an empty string frees the bytes' memory once the file is reported or
        // repaired; clear() would keep the capacity.
        std::string().swap(s.bytes);
    }
}

// Prints the finding with its forms and companions, then follows PlanRepair. A plan that needs a
// person is only counted. Without repair on, the plan is only described. With repair on, the file
// is cut or moved aside through FileRepair.
void SweepRun::ReportFile(SweptFile& s) {
    ++findings_;
    Finding f;
    f.path = s.path;
    f.size = s.size;
    f.attributes = s.attributes;
    f.judgement = s.judgement;
    f.note = s.judgement.coverage;
    sys_.Line("  " + FindingLine(f));
    for (const std::string& line : FindingDetails(f)) sys_.Line("  " + line);
    for (const FormSpan& form : s.judgement.forms)
        sys_.Line("    virus form: " + LinesOf(form) + " (" + Bytes(form) + ")" +
                  (form.cut ? "" : ", with other code"));
    for (const FormSpan& form : s.judgement.companions)
        sys_.Line("    goes with it: " + LinesOf(form) + " (" + Bytes(form) + "), " +
                  form.companion);
    const RepairPlan plan = PlanRepair(s.name, s.judgement);
    if (plan.kind == RepairPlan::Kind::Person) {
        ++persons_;
        sys_.Line("    needs a person: " + plan.why);
        return;
    }
    if (!o_.repair) {
        sys_.Line(plan.kind == RepairPlan::Kind::Cut
                      ? "    to repair: cut out " + Count(plan.forms.size(), "form", "forms") +
                            ", every other byte kept (--repair)"
                      : "    to repair: move it aside, " + plan.why + " (--repair)");
        return;
    }
    if (!CanChange("    ")) return;
    FileRepair repair(sys_, recorder_, *log_, "    ");
    // Success adds to repaired_ for a cut and to movedAside_ for a move; a failure of either sets
    // failed_.
    const bool cut = plan.kind == RepairPlan::Kind::Cut;
    if (!(cut ? repair.Cut(s, plan) : repair.MoveAside(s)))
        failed_ = true;
    else
        ++(cut ? repaired_ : movedAside_);
}

// Returns empty when the file lies in a folder the program uses itself; otherwise it says why the
// file's place is a concern, checking a removable drive first, then TEMP or TMP, then being
// outside all of those folders. A removable drive matches the file's root with or without a
// trailing backslash, both upper-cased, so "E:" and "E:\" are the same drive.
std::string SweepRun::Concern(const std::string& file, const Reach& reach) {
    const std::string root = plat::SplitPath(file).root;
    for (const std::string& drive : removable_)
        if (text::UpperAscii(drive) == text::UpperAscii(root) ||
            text::UpperAscii(drive) == text::UpperAscii(root + "\\"))
            return "on a removable drive";
    for (const char* var : {"TEMP", "TMP"}) {
        const std::optional<std::string> temp = sys_.Env.GetVar(var);
        // An unset or empty TEMP or TMP is passed over.
        if (temp && !temp->empty() && IsInside(file, *temp)) return "in a temporary folder";
    }
    std::vector<std::string> own = reach.folders;
    own.push_back(reach.installFolder);
    for (const char* var : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"})
        own.push_back(sys_.Env.GetVar(var).value_or(std::string()));
    const std::string data = sys_.Env.GetVar("ProgramData").value_or(std::string());
    // Only the Autodesk folder under ProgramData counts as the program's own, not ProgramData as a
    // whole.
    if (!data.empty()) own.push_back(plat::ChildPath(data, "Autodesk"));
    for (const std::string& folder : own)
        if (IsInside(file, folder)) return std::string();
    return "outside the program's folders (a drawing folder?)";
}

// Judges each suite entry by the file it names: a plain path to an existing file is read through
// Judged. The entry counts as a finding when that file is infected or when Concern objects to its
// place. Only infected entries are marked for removal, and only a regular suite is changed. The
// settings are recorded with Intend before they are written, and Settle then gets the settings
// left written.
void SweepRun::SweepSuite(const Profile& p) {
    const StartupSuite suite =
        ReadStartupSuite(sys_.CurrentUser, StartupSuiteKey(ProfileKey(*p.record)));
    if (!suite.present) {
        sys_.Line("  Startup Suite: none");
        return;
    }
    sys_.Line("  Startup Suite: " + Count(suite.entries.size(), "entry", "entries") +
              (suite.problem.empty() ? "" : " (" + suite.problem + ")"));
    std::vector<size_t> remove;
    for (size_t i = 0; i < suite.entries.size(); ++i) {
        const std::string& file = suite.entries[i].text;
        std::string verdict;
        bool judged = false;
        // A value that is not a plain path is neither checked nor read, and it gets no concern.
        if (!IsPlainPath(file)) {
            verdict = "names no plain file: not read";
        } else if (sys_.Files.Kind(file) != plat::PathKind::File) {
            verdict = "not there";
        } else {
            const SweptFile& s = Judged(file);
            judged = s.Infected();
            // An error is reported first; a file read without fault that is not infected is
            // reported as "not judged".
            verdict = !s.error.empty() ? "not read: " + s.error
                      : judged         ? s.judgement.verdict + "  [rule: " + s.judgement.rule + "]"
                                       : "not judged";
        }
        const std::string concern = IsPlainPath(file) ? Concern(file, p.reach) : std::string();
        // Entries are numbered from 1, as in the registry names, so index 0 prints as 1Startup.
        sys_.Line("    " + std::to_string(i + 1) + "Startup: " + file + "  " + verdict +
                  (concern.empty() ? "" : "  " + concern));
        // A concern alone counts as a finding but never marks the entry for removal.
        if (judged || !concern.empty()) ++findings_;
        if (judged) remove.push_back(i);
    }
    if (remove.empty()) return;
    const std::string what = Count(remove.size(), "entry", "entries");
    // RemovalSettings works only on a regular suite, so an irregular suite is counted for a person
    // and left as it is.
    if (!suite.regular) {
        ++persons_;
        sys_.Line("    needs a person: the suite is not as AutoCAD writes it (" + suite.problem +
                  "): its " + what + " that load a judged file stay");
        return;
    }
    if (!o_.repair) {
        sys_.Line("    to repair: take " + what + " out, number the others again (--repair)");
        return;
    }
    if (!CanChange("    ")) return;
    // Intend writes these settings ahead into the manifest before any value changes, so undo can
    // find them even if the writing stops midway.
    const std::vector<ManifestEntry> settings = RemovalSettings(suite, remove);
    if (!recorder_.Intend(settings)) {
        failed_ = true;
        sys_.Line("    not repaired: the change cannot be recorded in the manifest");
        ReportRepairFailed(sys_, "the Startup Suite " + suite.key,
                           "the change cannot be recorded in the manifest");
        return;
    }
    std::string why;
    // With back false, each setting's after value is written; on a failure, some values may
    // already have been written.
    if (!ApplySettings(sys_.CurrentUser, settings, false, why)) {
        failed_ = true;
        std::string back;
        // What was written goes back; when it cannot, the manifest keeps it for undo.
        recorder_.Settle(ApplySettings(sys_.CurrentUser, settings, true, back)
                             ? std::vector<ManifestEntry>()
                             : settings);
        sys_.Line("    not repaired: " + why);
        if (log_) log_->AddLog("Startup Entry Remove Faile", suite.key);
        ReportRepairFailed(sys_, "the Startup Suite " + suite.key, why);
        return;
    }
    recorder_.Settle(settings);
    entries_ += remove.size();
    sys_.Line("    taken out: " + what + ", the others numbered again");
    std::string files;
    // The removed files are joined with "; " for the report, e.g. "a.lsp; b.lsp".
    for (size_t i : remove) files += (files.empty() ? "" : "; ") + suite.entries[i].text;
    ReportSuiteRepaired(sys_, suite.key, files, recorder_.Path());
    // log_ is there whenever this point is reached, because repair is on and Run opens the log
    // before sweeping any profile.
    for (size_t i : remove) log_->AddLog("Startup Entry Removed", suite.entries[i].text);
}

// For each name in kSettings, reads the profile's variable. A read problem is listed as unreadable
// and a missing value is passed over. Otherwise the variable is printed only when SaferValue
// offers a value, with an empty value shown as "(empty)".
void SweepRun::ReportSettings(const Profile& p) {
    const std::unique_ptr<plat::RegKey> variables =
        sys_.CurrentUser.OpenKey(ProfileKey(*p.record) + "\\Variables", false);
    for (const char* name : kSettings) {
        std::string problem;
        const std::optional<std::string> value = ReadVariable(variables.get(), name, problem);
        if (!problem.empty()) {
            sys_.Line(std::string("  unreadable: ") + name + " (" + problem + ")");
            continue;
        }
        if (!value) continue;
        if (const std::optional<std::string> safer = SaferValue(name, *value))
            sys_.Line(std::string("  weakened: ") + name + " " +
                      (value->empty() ? "(empty)" : *value) + " (safer: " + *safer + ")");
    }
}

// For each start-up stem of the version, names the file that would be loaded and whose it looks to
// be. Reserved stems are looked up only in the reserved folders and need the install folder; the
// other stems are looked up in the support path followed by the install folder. The verdict is
// chosen in order: a read error, a finding, a known guard file, the program's own stem.lsp in a
// reserved folder (acad and acaddoc excepted), and otherwise an add-on's.
void SweepRun::ReportLoadOrder(const Profile& p) {
    const TCADInstallInf& r = *p.record;
    sys_.Line(
        "  AutoCAD loads, by the support path and then the program folder (a drawing's own "
        "folder and the Start-in folder come first and are not known here):");
    std::vector<std::string> library = p.reach.supportPath;
    if (!p.reach.installFolder.empty()) library.push_back(p.reach.installFolder);
    for (const std::string& stem : StartupStems(r.VersionYear, r.Lt)) {
        const bool reserved = ReservedStem(stem, r.VersionYear);
        if (reserved && p.reach.installFolder.empty()) {
            sys_.Line("    " + stem + ": not known (no install folder)");
            continue;
        }
        const std::string file =
            ChooseStartupFile(sys_.Files, reserved ? p.reach.reservedFolders : library, stem);
        if (file.empty()) {
            sys_.Line("    " + stem + ": none");
            continue;
        }
        const SweptFile& s = Judged(file);
        std::string whose;
        std::string head;
        bool guard = false;
        // The head is read once, at the first guard, up to 1024 bytes beyond that guard's size;
        // equality with that guard then needs the file to be exactly its bytes, since any further
        // byte read makes head longer.
        for (const std::string& bytes : GuardBytes(sys_.Files, r, s.name)) {
            if (head.empty()) sys_.Files.ReadHead(file, bytes.size() + 1024, head);
            guard = guard || head == bytes;
        }
        bool own = false;
        for (const std::string& folder : p.reach.reservedFolders)
            own =
                own || (IsInside(file, folder) &&
                        text::UpperAscii(plat::LeafName(file)) == text::UpperAscii(stem + ".lsp") &&
                        stem != "acad" && stem != "acaddoc");
        if (!s.error.empty())
            whose = "not read: " + s.error;
        else if (s.Infected())
            whose = "a finding: " + s.judgement.verdict;
        else if (guard)
            whose = "Tovrane's guard";
        else if (own)
            whose = "Autodesk's own";
        else
            whose = "an add-on's";
        sys_.Line("    " + stem + ": " + file + "  " + whose);
    }
}

// Prints the profile's heading, its rejected folders and its install folder, then sweeps its
// folders before the suite and the load order, so files met there are judged once and reused
// through Judged. An interrupt after the folders skips the suite, the settings and the load order.
void SweepRun::SweepProfile(const Profile& p) {
    const TCADInstallInf& r = *p.record;
    sys_.Line((r.VersionName.empty() ? r.ReleaseKey : r.VersionName) + "  " + r.ProfileName +
              "  (" + (r.Lt ? "AutoCAD LT " : "") + r.ReleaseKey + "\\" + r.ProductKey + ")");
    for (const std::string& folder : r.Rejected)
        sys_.Line("  skipped: " + folder + " (a folder value that names no plain folder)");
    // Shows the install folder, or why it was not taken, or that the machine's registry names
    // none.
    sys_.Line("  install folder: " + (!p.reach.installFolder.empty() ? p.reach.installFolder
                                      : p.reach.installProblem.empty()
                                          ? std::string("not found in the machine's registry")
                                          : "not taken: " + p.reach.installProblem));
    for (const std::string& folder : p.reach.folders) SweepFolder(folder);
    if (sys_.Console.Interrupted()) return;
    SweepSuite(p);
    ReportSettings(p);
    ReportLoadOrder(p);
}

// If ScanInstalls throws plat::Error, the run still goes on with the profiles counted so far, but
// walked is false, which turns the exit code to failed.
int SweepRun::Run() {
    TCADInstallInfList installs;
    std::int32_t count = 0;
    const std::string profileDir = sys_.Env.GetVar("USERPROFILE").value_or(std::string());
    const TOptions options;
    bool walked = true;
    try {
        ScanInstalls({sys_.CurrentUser, profileDir, options}, installs, count);
    } catch (const plat::Error& e) {
        walked = false;
        sys_.Line(std::string("error: AutoCAD's registry keys cannot be read: ") + e.what());
    }
    std::vector<Profile> profiles;
    std::vector<std::string> roots;
    // roots gathers each profile's folders in first-seen order, with exact duplicates dropped, for
    // Reserve.
    for (std::int32_t i = 0; i < count; ++i) {
        Profile p{&installs[static_cast<size_t>(i)],
                  ReachOf(sys_, installs[static_cast<size_t>(i)])};
        for (const std::string& folder : p.reach.folders)
            if (std::find(roots.begin(), roots.end(), folder) == roots.end())
                roots.push_back(folder);
        profiles.push_back(std::move(p));
    }
    if (profiles.empty()) {
        sys_.Line("No AutoCAD profile found for this user.");
        // No profile gives kExitNothingFound, unless the registry walk failed.
        return walked ? kExitNothingFound : kExitFailed;
    }
    if (o_.repair) {
        // The manifest is reserved before anything is changed; when this fails, nothing is swept.
        // Each message pair is given in English and Chinese.
        if (!recorder_.Reserve(o_.manifest, roots, {"Nothing was swept", "未进行清查"},
                               {"Nothing more is changed.", "不再做任何改动."}))
            return kExitFailed;
        log_.emplace(OpenActionLog(sys_));
        log_->AddLog("Sweep and repair begin", "");
    }
    // Drives are listed once here, before the first call to Concern.
    removable_ = sys_.Files.RemovableDrives();
    sys_.Line("Sweeping the AutoCAD profiles of this user");
    for (const Profile& p : profiles) {
        if (sys_.Console.Interrupted()) break;
        SweepProfile(p);
    }
    recorder_.Flush();
    const bool interrupted = sys_.Console.Interrupted();
    if (interrupted) sys_.Line("interrupted");
    sys_.Line("Summary: " + Count(profiles.size(), "profile", "profiles") + ", " +
              Count(folders_, "folder", "folders") + ", " + Count(files_, "file", "files") +
              " read, " + Count(findings_, "finding", "findings") + ", " +
              std::to_string(persons_) + " for a person, " + Count(errors_, "error", "errors"));
    if (log_) {
        sys_.Line("Repaired: " + Count(repaired_, "file", "files") + ", " +
                  Count(movedAside_, "file", "files") + " moved aside, " +
                  Count(entries_, "Startup Suite entry", "Startup Suite entries") +
                  " taken out; manifest: " + recorder_.Path());
        // changed adds up repaired files, files moved aside and removed suite entries, e.g. 1 + 1
        // + 2 gives "4 virus found."
        const std::uint64_t changed = repaired_ + movedAside_ + entries_;
        log_->AddLog(changed ? std::to_string(changed) + " virus found." : "Virus not found.", "");
        log_->AddLog("Manifest", recorder_.Path());
        if (interrupted) log_->AddLog("Sweep interrupted", "");
        log_->AddLog("Sweep finish.", "");
        FlushActionLog(sys_, *log_);
    }
    // The exit code is failed after a registry walk error, an interrupt, a change not made, or a
    // recorder failure; otherwise it is found when findings_ is above zero. Read errors alone
    // never change it.
    if (!walked || interrupted || failed_ || recorder_.Failed()) return kExitFailed;
    return findings_ > 0 ? kExitFound : kExitNothingFound;
}

}  // namespace

// Each call builds a fresh SweepRun, so nothing is carried over from one sweep to the next.
int RunSweep(ScanServices& sys, const ScanOptions& options) {
    SweepRun run(sys, options);
    return run.Run();
}

}  // namespace scan
