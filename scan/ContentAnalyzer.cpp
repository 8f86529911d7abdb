#include "scan/ContentAnalyzer.h"

#include <algorithm>

namespace scan {

namespace {

// The format is told from this many bytes at the start.
constexpr std::size_t kStartBytes = 64;
// The report lists at most this many lines of a verdict.
constexpr std::size_t kLines = 64;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(const std::string& text, size_t at, const char* word) {
    for (size_t i = 0; word[i]; ++i)
        if (at + i >= text.size() || Lower(text[at + i]) != word[i]) return false;
    return true;
}

// The header of a compiled format at the start, after blanks and line
// breaks: "FAS4-FILE" (other digits, or none), "VRTLIB-1", "AutoCAD PROTECTED
// LISP file". Empty when there is none.
const char* CompiledRule(const std::string& start, size_t& at, size_t& length) {
    at = 0;
    while (at < start.size() &&
           (start[at] == ' ' || start[at] == '\t' || start[at] == '\r' || start[at] == '\n'))
        ++at;
    if (StartsWithNoCase(start, at, "fas")) {
        size_t i = at + 3;
        while (i < start.size() && start[i] >= '0' && start[i] <= '9') ++i;
        if (StartsWithNoCase(start, i, "-file")) {
            length = i + 5 - at;
            return "fas-header";
        }
    }
    if (StartsWithNoCase(start, at, "vrtlib-")) {
        length = 7;
        while (at + length < start.size() && start[at + length] >= '0' && start[at + length] <= '9')
            ++length;
        return "vlx-header";
    }
    static const char kProtected[] = "autocad protected lisp file";
    if (StartsWithNoCase(start, at, kProtected)) {
        length = sizeof kProtected - 1;
        return "protected-lisp";
    }
    return nullptr;
}

std::string Amount(std::uint64_t n) {
    return n % 1024 == 0 ? std::to_string(n / 1024) + " KB" : std::to_string(n) + " bytes";
}

size_t RuleRank(const std::string& id) {
    const std::vector<RuleInfo>& table = RuleTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (id == table[i].id) return i;
    return table.size();
}

void AddRule(std::vector<std::string>& rules, const std::string& id) {
    if (std::find(rules.begin(), rules.end(), id) == rules.end()) rules.push_back(id);
}

}  // namespace

ContentAnalyzer::ContentAnalyzer(const std::string& name, std::uint64_t size)
    : name_(name), size_(size) {}

void ContentAnalyzer::Feed(const char* data, std::size_t n) {
    fed_ += n;
    offset_ += n;
    switch (mode_) {
        case Mode::Start: {
            const std::size_t take = std::min(n, kStartBytes - start_.size());
            start_.append(data, take);
            if (start_.size() < kStartBytes) return;
            Decide();
            if (mode_ == Mode::Text) reader_.Feed(data + take, n - take);
            if (mode_ == Mode::Image) image_.Feed(data + take, n - take);
            return;
        }
        case Mode::Text:
            reader_.Feed(data, n);
            return;
        case Mode::Image:
            image_.Feed(data, n);
            return;
        case Mode::Compiled:
            return;  // bytes, not text
    }
}

void ContentAnalyzer::Decide() {
    if (IsLogoName(name_) && ImageCheck::Starts(start_)) {
        mode_ = Mode::Image;
        image_.Feed(start_.data(), start_.size());
        return;
    }
    size_t at = 0, length = 0;
    if (const char* rule = CompiledRule(start_, at, length)) {
        mode_ = Mode::Compiled;
        compiled_.rule = rule;
        compiled_.line = static_cast<std::uint32_t>(
            1 + std::count(start_.begin(), start_.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        compiled_.offset = at;
        compiled_.matched = Printable(start_.substr(at, length));
        return;
    }
    mode_ = Mode::Text;
    reader_.Feed(start_.data(), start_.size());
}

void ContentAnalyzer::SkipTo(std::uint64_t offset) {
    if (mode_ == Mode::Start) Decide();
    if (!skipped_) headFed_ = fed_;
    skipped_ = true;
    offset_ = offset;
    if (mode_ == Mode::Text) reader_.Gap(offset);
}

Judgement ContentAnalyzer::Finish() {
    Judgement j;
    if (fed_ == 0) return j;  // an empty file loads nothing
    if (mode_ == Mode::Start) Decide();
    // A picture only when it is one to its end: an image header with code
    // behind it is the virus's hiding place.
    if (mode_ == Mode::Image && image_.Whole() && !skipped_) return j;
    if (mode_ == Mode::Text) {
        reader_.Finish();
        acts_.Finish();
    }
    j.finding = true;
    if (skipped_) {
        const std::uint64_t head = headFed_, tail = fed_ - headFed_;
        j.coverage = head == tail
                         ? "judged on its first and last " + Amount(head)
                         : "judged on its first " + Amount(head) + " and last " + Amount(tail);
    } else if (fed_ < size_) {
        j.coverage = "judged on its first " + Amount(fed_) + " only";
    }
    if (mode_ == Mode::Compiled) {
        j.acts.push_back(compiled_);
    } else {
        j.acts = acts_.acts;
        j.forms = acts_.forms;
        j.companions = acts_.companions;
        j.topLevelForms = acts_.topLevelForms;
        // Cutting needs every form of the file: all of it read, every form
        // holding an act listed.
        j.formsComplete = !skipped_ && fed_ == size_ && !acts_.formsLost;
        // A hidden string that an act already shows is not listed again.
        for (const RuleHit& e : acts_.evidence) {
            bool shown = false;
            for (const RuleHit& act : j.acts)
                shown = shown || (e.rule == "hides-strings" && act.offset == e.offset &&
                                  act.decoded == e.decoded);
            if (!shown) j.evidence.push_back(e);
        }
    }
    // The verdict is the first judged rule of the table that an act shows.
    const RuleHit* first = nullptr;
    for (const RuleHit& act : j.acts)
        if (!first || RuleRank(act.rule) < RuleRank(first->rule)) first = &act;
    if (first) {
        j.judged = true;
        j.rule = first->rule;
        j.verdict = FindRule(j.rule)->verdict;
        j.matched = first->matched;
        j.decoded = first->decoded;
        for (const RuleHit& act : j.acts)
            if (act.rule == j.rule && j.lines.size() < kLines &&
                std::find(j.lines.begin(), j.lines.end(), act.line) == j.lines.end())
                j.lines.push_back(act.line);
        std::vector<const RuleHit*> ranked;
        for (const RuleHit& act : j.acts) ranked.push_back(&act);
        std::stable_sort(ranked.begin(), ranked.end(), [](const RuleHit* a, const RuleHit* b) {
            return RuleRank(a->rule) < RuleRank(b->rule);
        });
        for (const RuleHit* act : ranked) AddRule(j.rules, act->rule);
    } else {
        const bool logo = IsLogoName(name_);
        j.verdict = logo ? kVerdictNotAnImage : kVerdictStartupFile;
        j.rule = logo ? kRuleLogoNotImage : kRuleStartupName;
        j.rules.push_back(j.rule);
        if (mode_ == Mode::Image)
            j.matched = "a picture's header with more behind it than a picture";
    }
    std::vector<const RuleHit*> evidence;
    for (const RuleHit& e : j.evidence) evidence.push_back(&e);
    std::stable_sort(evidence.begin(), evidence.end(), [](const RuleHit* a, const RuleHit* b) {
        return RuleRank(a->rule) < RuleRank(b->rule);
    });
    for (const RuleHit* e : evidence) AddRule(j.rules, e->rule);
    return j;
}

}  // namespace scan
