#include "scan/Repair.h"

#include <algorithm>

#include "platform/Paths.h"

namespace scan {

namespace {

std::string Lines(const FormSpan& f) {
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
    if (IsLogoName(name) || IsCompiled(j.rule)) {
        plan.kind = RepairPlan::Kind::MoveAside;
        plan.why = IsLogoName(name) ? "a logo.gif that is no picture" : "compiled code";
        return plan;
    }
    if (!j.formsComplete || j.forms.empty()) {
        plan.why = j.coverage.empty() ? "not every form of it could be told apart"
                                      : "it is too large to be cut (" + j.coverage + ")";
        return plan;
    }
    for (const FormSpan& f : j.forms) {
        if (f.cut) continue;
        plan.why = Lines(f) + " hold other code as well: " + f.other;
        return plan;
    }
    plan.forms = j.forms;
    plan.forms.insert(plan.forms.end(), j.companions.begin(), j.companions.end());
    std::sort(plan.forms.begin(), plan.forms.end(),
              [](const FormSpan& a, const FormSpan& b) { return a.start < b.start; });
    if (plan.forms.size() >= j.topLevelForms) {
        plan.kind = RepairPlan::Kind::MoveAside;
        plan.why = "every form of it is the virus's";
        plan.forms.clear();
        return plan;
    }
    plan.kind = RepairPlan::Kind::Cut;
    return plan;
}

std::string CutForms(const std::string& bytes, const std::vector<FormSpan>& forms) {
    std::string out;
    out.reserve(bytes.size());
    std::uint64_t at = 0;
    for (const FormSpan& f : forms) {
        if (f.start < at || f.end > bytes.size() || f.end < f.start) continue;
        out.append(bytes, static_cast<size_t>(at), static_cast<size_t>(f.start - at));
        at = f.end;
    }
    out.append(bytes, static_cast<size_t>(at), std::string::npos);
    return out;
}

Rewrite RewriteKeeping(plat::Files& files, const std::string& path, const std::string& bytes,
                       const std::string& backup) {
    Rewrite out;
    // A name of its own beside the file, never one that is taken.
    std::string temp;
    for (int n = 0; n < 100 && temp.empty(); ++n) {
        const std::string name = path + ".tovrane-new" + (n ? std::to_string(n) : "");
        if (files.Kind(name) == plat::PathKind::None) temp = name;
    }
    if (temp.empty()) {
        out.result = plat::IoResult::Fail(plat::IoStatus::Exists, "no free temporary name");
        out.inFolder = true;
        return out;
    }
    out.result = files.WriteFile(temp, bytes, false);
    if (!out.result.Ok()) {
        // A name taken meanwhile is another's file; a part written is ours.
        if (out.result.status != plat::IoStatus::Exists) files.Delete(temp);
        out.inFolder = true;
        return out;
    }
    out.result = files.Replace(path, temp, backup);
    if (!out.result.Ok()) files.Delete(temp);
    return out;
}

}  // namespace scan
