/*
 * Decides how an infected AutoLISP file is repaired and does the byte-level rewrite. PlanRepair
 * reads a Judgement and picks MoveAside, Cut or the default Person, with a reason. For a Cut,
 * CutForms removes the listed byte spans. WriteBeside then writes the result under a fresh name
 * next to the file, and PutInPlace swaps it in through files.Replace, keeping the original at
 * backup.
 */
#include "scan/Repair.h"

#include <algorithm>

#include "platform/Paths.h"

namespace scan {

namespace {

std::string Lines(const FormSpan& f) {
    // A firstLine of zero means no line is known for the form.
    if (!f.firstLine) return "a form after a skipped part";
    return f.firstLine == f.lastLine
               ? "line " + std::to_string(f.firstLine)
               : "lines " + std::to_string(f.firstLine) + "-" + std::to_string(f.lastLine);
}

bool IsCompiled(const std::string& rule) {
    return rule == "fas-header" || rule == "vlx-header" || rule == "protected-lisp";
}

}  // namespace

RepairPlan PlanRepair(const std::string& name, const Judgement& j) {
    RepairPlan plan;
    // Logo names and the compiled-header rules are moved aside before any form is looked at.
    if (IsLogoName(name) || IsCompiled(j.rule)) {
        plan.kind = RepairPlan::Kind::MoveAside;
        plan.why = IsLogoName(name) ? "a logo.gif that is no picture" : "compiled code";
        return plan;
    }
    // A nonempty coverage means the file was only partly read, which is told apart from forms that
    // could not be separated.
    if (!j.formsComplete || j.forms.empty()) {
        plan.why = j.coverage.empty() ? "not every form of it could be told apart"
                                      : "it is too large to be cut (" + j.coverage + ")";
        return plan;
    }
    // The first virus form that cannot be cut on its own decides Person, naming its lines and the
    // other code they hold.
    for (const FormSpan& f : j.forms) {
        if (f.cut) continue;
        plan.why = Lines(f) + " hold other code as well: " + f.other;
        return plan;
    }
    plan.forms = j.forms;
    // Companion forms join the virus forms and are sorted by start, so CutForms gets file order.
    plan.forms.insert(plan.forms.end(), j.companions.begin(), j.companions.end());
    std::sort(plan.forms.begin(), plan.forms.end(),
              [](const FormSpan& a, const FormSpan& b) { return a.start < b.start; });
    // Cutting at least as many forms as the file has would leave nothing, so the file is moved
    // aside: 3 forms of 3 gives MoveAside.
    if (plan.forms.size() >= j.topLevelForms) {
        plan.kind = RepairPlan::Kind::MoveAside;
        plan.why = "every form of it is the virus's";
        plan.forms.clear();
        return plan;
    }
    plan.kind = RepairPlan::Kind::Cut;
    return plan;
}

std::string CutForms(std::string bytes, const std::vector<FormSpan>& forms) {
    // From the last form back, in place: an appended form costs next to nothing.
    std::uint64_t below = bytes.size();
    for (auto f = forms.rbegin(); f != forms.rend(); ++f) {
        // Spans ending past the last erased start, or reversed, are skipped. With 100 bytes and
        // forms [10,20) and [50,60), 50..60 goes first, then 10..20, leaving 80 bytes.
        if (f->end > below || f->end < f->start) continue;
        bytes.erase(static_cast<size_t>(f->start), static_cast<size_t>(f->end - f->start));
        below = f->start;
    }
    return bytes;
}

TempFile WriteBeside(plat::Files& files, const std::string& path, const std::string& bytes) {
    TempFile temp;
    // The write makes the name new or fails: never one that is taken.
    for (int n = 0; n < 100; ++n) {
        // Names run ".tovrane-new", ".tovrane-new1" and on up to ".tovrane-new99", and the loop
        // stops at the first result that is not Exists.
        temp.path = path + ".tovrane-new" + (n ? std::to_string(n) : "");
        temp.result = files.WriteFile(temp.path, bytes, false);
        if (temp.result.status != plat::IoStatus::Exists) break;
    }
    // A name taken is another's file; a part written is ours.
    if (!temp.result.Ok() && temp.result.status != plat::IoStatus::Exists) files.Delete(temp.path);
    return temp;
}

plat::IoResult PutInPlace(plat::Files& files, const std::string& path, const TempFile& temp,
                          const std::string& backup) {
    const plat::IoResult r = files.Replace(path, temp.path, backup);
    if (!r.Ok()) files.Delete(temp.path);
    return r;
}

}  // namespace scan
