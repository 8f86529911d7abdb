// Whether a top-level form that holds judged acts is wholly the acts' own, so
// that cutting it out of the file takes the virus and nothing else: the form
// is an act-carrying call whose arguments compute no more than what the act
// uses, or a definition or block whose every statement holds an act or the
// family's evidence, or is trivial (printing, (vl-load-com), a constant, a
// setq of what the acts use). Any other code in it (a (load "tools") beside
// the virus's call in an S::STARTUP) keeps the form whole and the file is
// left to a person.
#include <algorithm>
#include <unordered_set>

#include "scan/LispActs.h"

namespace scan {

struct LispActs::Part {
    bool holds = false;               // an act or the family's evidence is in it
    bool whole = true;                // and nothing else
    const LispNode* other = nullptr;  // the first part of other code
};

namespace {

constexpr int kDepth = 256;

// Functions without effects: what they compute only feeds the acts.
const std::unordered_set<std::string>& PureFunctions() {
    static const std::unordered_set<std::string> names = {"quote",
                                                          "strcat",
                                                          "chr",
                                                          "ascii",
                                                          "vl-list->string",
                                                          "vl-string->list",
                                                          "list",
                                                          "cons",
                                                          "car",
                                                          "cdr",
                                                          "cadr",
                                                          "caddr",
                                                          "cddr",
                                                          "caar",
                                                          "cdar",
                                                          "nth",
                                                          "last",
                                                          "reverse",
                                                          "append",
                                                          "length",
                                                          "member",
                                                          "assoc",
                                                          "subst",
                                                          "findfile",
                                                          "getvar",
                                                          "getenv",
                                                          "vl-filename-directory",
                                                          "vl-filename-base",
                                                          "vl-filename-extension",
                                                          "vl-filename-mktemp",
                                                          "vl-directory-files",
                                                          "vl-file-directory-p",
                                                          "vl-file-size",
                                                          "vl-file-systime",
                                                          "strcase",
                                                          "substr",
                                                          "strlen",
                                                          "itoa",
                                                          "atoi",
                                                          "atof",
                                                          "rtos",
                                                          "read",
                                                          "not",
                                                          "null",
                                                          "and",
                                                          "or",
                                                          "if",
                                                          "cond",
                                                          "progn",
                                                          "=",
                                                          "/=",
                                                          "<",
                                                          ">",
                                                          "<=",
                                                          ">=",
                                                          "eq",
                                                          "equal",
                                                          "+",
                                                          "-",
                                                          "*",
                                                          "/",
                                                          "1+",
                                                          "1-",
                                                          "vl-string-subst",
                                                          "vl-string-search",
                                                          "vl-string-translate",
                                                          "vl-string-trim",
                                                          "vl-string-left-trim",
                                                          "vl-string-right-trim",
                                                          "wcmatch",
                                                          "type",
                                                          "boundp",
                                                          "vl-symbol-value",
                                                          "vl-registry-read",
                                                          "vlax-product-key",
                                                          "vl-position",
                                                          "function"};
    return names;
}

// Calls that only print or prepare: trivial as statements of a block.
bool IsTrivialCall(const std::string& name) {
    return name == "princ" || name == "prin1" || name == "print" || name == "terpri" ||
           name == "vl-load-com" || name == "close" || name == "gc";
}

bool IsPure(const LispNode& n, int depth = 0) {
    if (n.kind != LispNode::Kind::List || n.quoted || n.items.empty()) return true;
    if (depth > kDepth) return false;
    const LispNode& head = n.items[0];
    if (head.kind != LispNode::Kind::Symbol || !PureFunctions().count(head.text)) return false;
    for (size_t i = 1; i < n.items.size(); ++i)
        if (!IsPure(n.items[i], depth + 1)) return false;
    return true;
}

void Symbols(const LispNode& n, std::unordered_set<std::string>& out, int depth = 0) {
    if (n.kind == LispNode::Kind::Symbol) out.insert(n.text);
    if (n.kind != LispNode::Kind::List || depth > kDepth) return;
    for (const LispNode& item : n.items) Symbols(item, out, depth + 1);
}

// A statement of a block that is trivial beside the acts: pure, a print, or
// a setq of pure values to symbols the acts use.
bool IsTrivial(const LispNode& n, const std::unordered_set<std::string>& used) {
    if (IsPure(n)) return true;
    const LispNode& head = n.items[0];
    if (head.kind != LispNode::Kind::Symbol) return false;
    if (IsTrivialCall(head.text)) {
        for (size_t i = 1; i < n.items.size(); ++i)
            if (!IsPure(n.items[i])) return false;
        return true;
    }
    if (head.text != "setq" || n.items.size() < 3 || n.items.size() % 2 == 0) return false;
    for (size_t i = 1; i + 1 < n.items.size(); i += 2)
        if (n.items[i].kind != LispNode::Kind::Symbol || !used.count(n.items[i].text) ||
            !IsPure(n.items[i + 1]))
            return false;
    return true;
}

// Where a block's statements start; 0 for a form that is no block.
size_t BodyStart(const LispNode& n) {
    const LispNode& head = n.items[0];
    if (head.kind != LispNode::Kind::Symbol) return 0;
    const std::string& h = head.text;
    if (h == "progn" || h == "if" || h == "while" || h == "repeat" || h == "and" || h == "or" ||
        h == "cond")
        return 1;
    if (h == "defun" || h == "defun-q") return 3;
    if (h == "lambda" || h == "foreach") return 2;
    return 0;
}

}  // namespace

bool LispActs::HitAt(std::uint64_t offset) const {
    return std::binary_search(formHits_.begin(), formHits_.end(), offset);
}

LispActs::Part LispActs::Examine(const LispNode& n, int depth) const {
    Part p;
    if (n.kind != LispNode::Kind::List || n.items.empty()) return p;
    if (depth > kDepth) {
        p.holds = true;
        p.whole = false;
        p.other = &n;
        return p;
    }
    if (n.quoted) return n.items.size() == 2 ? Examine(n.items[1], depth + 1) : p;
    const size_t body = BodyStart(n);
    // The parts looked at: a block's statements (a cond's clauses' forms),
    // or a call's arguments and a computed head.
    std::vector<const LispNode*> parts;
    if (body && n.items[0].text == "cond") {
        for (size_t i = 1; i < n.items.size(); ++i) {
            if (n.items[i].kind != LispNode::Kind::List) continue;
            for (const LispNode& form : n.items[i].items) parts.push_back(&form);
        }
    } else {
        for (size_t i = body ? body : 0; i < n.items.size(); ++i)
            if (body || i > 0 || n.items[0].kind == LispNode::Kind::List)
                parts.push_back(&n.items[i]);
    }
    std::vector<bool> holding(parts.size(), false);
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part sub = Examine(*parts[i], depth + 1);
        if (!sub.holds) continue;
        holding[i] = true;
        p.holds = true;
        if (!sub.whole && p.whole) {
            p.whole = false;
            p.other = sub.other;
        }
    }
    p.holds = p.holds || HitAt(n.offset);
    if (!p.holds || !p.whole) return p;
    std::unordered_set<std::string> used;
    if (body)
        for (size_t i = 0; i < parts.size(); ++i)
            if (holding[i]) Symbols(*parts[i], used);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (holding[i]) continue;
        if (body ? IsTrivial(*parts[i], used) : IsPure(*parts[i])) continue;
        p.whole = false;
        p.other = parts[i];
        break;
    }
    return p;
}

void LispActs::ClassifyForm(const LispNode& form) {
    verdict_ = FormSpan();
    defines_.clear();
    companion_.clear();
    callOf_.clear();
    if (form.kind != LispNode::Kind::List || form.items.empty() || form.quoted) return;
    const LispNode& head = form.items[0];
    if ((head.IsSymbol("defun") || head.IsSymbol("defun-q")) && form.items.size() >= 3 &&
        form.items[1].kind == LispNode::Kind::Symbol)
        defines_ = form.items[1].text;
    if (!formJudged_) {
        // A plain call with plain arguments that would fail once the forms
        // cut out are gone: it calls a function they define, writes to or
        // closes a file their act opened.
        if (head.kind != LispNode::Kind::Symbol || BodyStart(form)) return;
        for (size_t i = 1; i < form.items.size(); ++i)
            if (!IsPure(form.items[i])) return;
        if (formWrites_) {
            companion_ = "writes to the file an act opened";
        } else if (head.text == "close" && form.items.size() == 2 &&
                   form.items[1].kind == LispNode::Kind::Symbol &&
                   Lookup(form.items[1].text).kind == LispValue::Kind::Handle) {
            companion_ = "closes the file an act opened";
        } else if (!PureFunctions().count(head.text) && !IsTrivialCall(head.text)) {
            callOf_ = head.text;
            companion_ = "calls " + head.text;
        }
        return;
    }
    if (formHitsLost_) {
        verdict_.other = "too many acts in one form to tell them apart";
        return;
    }
    std::sort(formHits_.begin(), formHits_.end());
    const Part p = Examine(form, 0);
    verdict_.cut = p.holds && p.whole;
    if (!verdict_.cut)
        verdict_.other = p.other ? PrintForm(*p.other, 80) : "its acts cannot be told apart";
}

void LispActs::NoteHit(std::uint64_t offset) {
    if (formHits_.size() < kFormHits)
        formHits_.push_back(offset);
    else
        formHitsLost_ = true;
}

void LispActs::Form(const LispNode& form) {
    ++pieces_;
    Eval(form, 0);
    // A form read whole comes alone before its end; the pieces of a larger
    // one cannot be examined as a whole.
    if (pieces_ == 1) ClassifyForm(form);
}

void LispActs::TopLevelEnd(const FormSpan& span) {
    ++topLevelForms;
    FormSpan f = span;
    const bool whole = pieces_ == 1 && !span.unclosed;
    std::vector<FormSpan>* list = nullptr;
    if (formJudged_) {
        f.cut = whole && verdict_.cut;
        f.other = whole           ? verdict_.other
                  : span.unclosed ? "its closing parenthesis is missing"
                                  : "too large to be examined whole";
        list = &forms;
        if (f.cut && !defines_.empty()) {
            if (cutDefinitions_.size() < kDefinitions)
                cutDefinitions_.push_back(defines_);
            else
                definitionsLost_ = true;
        }
    } else if (whole && !companion_.empty() &&
               (callOf_.empty() || std::find(cutDefinitions_.begin(), cutDefinitions_.end(),
                                             callOf_) != cutDefinitions_.end())) {
        f.cut = true;
        f.companion = companion_;
        list = &companions;
    }
    if (!whole) definitionsLost_ = true;  // a definition there is not known
    if (!defines_.empty() && !(formJudged_ && f.cut)) {
        if (keptDefinitions_.size() < kDefinitions)
            keptDefinitions_.push_back(defines_);
        else
            definitionsLost_ = true;
    }
    if (list) {
        if (list->size() < kForms)
            list->push_back(f);
        else
            formsLost = true;
    }
    formJudged_ = false;
    formWrites_ = false;
    pieces_ = 0;
    formHits_.clear();
    formHitsLost_ = false;
    verdict_ = FormSpan();
    defines_.clear();
    companion_.clear();
    callOf_.clear();
}

void LispActs::Finish() {
    // A call of a function that a form which stays defines as well is that
    // form's call.
    companions.erase(
        std::remove_if(companions.begin(), companions.end(),
                       [&](const FormSpan& f) {
                           const std::string name = f.companion.compare(0, 6, "calls ") == 0
                                                        ? f.companion.substr(6)
                                                        : std::string();
                           return !name.empty() &&
                                  (definitionsLost_ ||
                                   std::find(keptDefinitions_.begin(), keptDefinitions_.end(),
                                             name) != keptDefinitions_.end());
                       }),
        companions.end());
}

}  // namespace scan
