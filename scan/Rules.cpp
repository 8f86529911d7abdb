#include "scan/Rules.h"

#include "cleanup/SuspectNames.h"
#include "platform/Text.h"

namespace scan {

const char kVerdictStartupFile[] = "start-up file";
const char kVerdictNotAnImage[] = "not an image";
const char kRuleStartupName[] = "startup-name";
const char kRuleLogoNotImage[] = "logo-not-image";

namespace {

const char kLogo[] = "logo.gif";

const char kCompiled[] = "compiled AutoLISP";
const char kSpreads[] = "spreads itself";
const char kWeakens[] = "weakens AutoCAD";
const char kHides[] = "hides its code";

// The year-named start-up files: in a drawing folder the release is not
// known, so any four digits stand for the year.
const char kAnyYear[] = "####";

std::vector<std::string> BuildPatterns() {
    std::vector<std::string> names = BuildSuspectNames(kAnyYear);
    for (const char* extra :
         {"acad.vlx", "acaddoc.vlx", "acadiso.lsp", "acadappcad.lsp", "acadapp.fas", kLogo})
        names.push_back(extra);
    return names;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool CharMatches(char pattern, char c) { return pattern == '#' ? IsDigit(c) : pattern == c; }

bool MatchesAt(const std::string& text, size_t at, const std::string& pattern) {
    if (text.size() - at < pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (!CharMatches(pattern[i], text[at + i])) return false;
    return true;
}

size_t FindFrom(const std::string& text, const std::string& pattern, size_t from) {
    if (pattern.empty() || text.size() < pattern.size()) return std::string::npos;
    for (size_t at = from; at + pattern.size() <= text.size(); ++at) {
        if (pattern[0] != '#') {
            const size_t hit = text.find(pattern[0], at);
            if (hit == std::string::npos) return std::string::npos;
            at = hit;
        }
        if (MatchesAt(text, at, pattern)) return at;
    }
    return std::string::npos;
}

bool AnyPresent(const std::string& text, const std::string& alternatives) {
    for (const std::string& alt : text::Split(alternatives, '|'))
        if (FindFrom(text, alt, 0) != std::string::npos) return true;
    return false;
}

bool RuleMatches(const ContentRule& rule, const std::string& text) {
    switch (rule.match) {
        case Match::Start: {
            size_t at = 0;
            while (at < text.size() && text[at] == ' ') ++at;
            return MatchesAt(text, at, rule.pattern);
        }
        case Match::All:
            for (const std::string& term : text::Split(rule.pattern, '&'))
                if (!AnyPresent(text, term)) return false;
            return true;
        case Match::Count: {
            int n = 0;
            const std::string pattern = rule.pattern;
            for (size_t at = FindFrom(text, pattern, 0); at != std::string::npos;
                 at = FindFrom(text, pattern, at + pattern.size()))
                if (++n >= rule.minCount) return true;
            return false;
        }
    }
    return false;
}

// Image signatures: a logo.gif holding one of these is a picture.
bool IsImage(const std::string& head) {
    for (const std::string& magic : {std::string("GIF87a"), std::string("GIF89a"),
                                     std::string("\x89PNG\r\n\x1a\n"), std::string("\xFF\xD8\xFF")})
        if (head.compare(0, magic.size(), magic) == 0) return true;
    return false;
}

}  // namespace

const std::vector<std::string>& StartupNamePatterns() {
    static const std::vector<std::string> patterns = BuildPatterns();
    return patterns;
}

bool MatchesName(const std::string& pattern, const std::string& name) {
    if (pattern.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (!CharMatches(pattern[i], Lower(name[i]))) return false;
    return true;
}

bool IsStartupName(const std::string& name) {
    // Start-up names are short: most names are ruled out by their length.
    if (name.size() < 7 || name.size() > 15) return false;
    for (const std::string& pattern : StartupNamePatterns())
        if (MatchesName(pattern, name)) return true;
    return false;
}

bool IsLogoName(const std::string& name) { return MatchesName(kLogo, name); }

// The content table, most telling rows first. The compiled formats are known
// by their headers: a FAS file starts with a line break and " FAS4-FILE ;"
// (FAS5 and other digits in other releases), a VLX with "VRTLIB-1", a file of
// the old "protect" tool with "AutoCAD PROTECTED LISP file".
const std::vector<ContentRule>& ContentRules() {
    static const std::vector<ContentRule> rules = {
        {"fas-header", kCompiled, Match::Start, "fas#-file", 0},
        {"vlx-header", kCompiled, Match::Start, "vrtlib-1", 0},
        {"protected-lisp", kCompiled, Match::Start, "autocad protected lisp file", 0},
        // Copies a file to a start-up name, or into the drawing's folder.
        {"copies-to-startup", kSpreads, Match::All,
         "(vl-file-copy&acad.lsp|acad.fas|acad.vlx|acad.mnl|acaddoc.|acadapp.|acadiso.|"
         "acad####|cad.lsp|cad.fas|logo.gif|dwgprefix",
         0},
        // base.dcl lies only in the program's support folder.
        {"finds-support-folder", kSpreads, Match::All, "(findfile \"base.dcl\")", 0},
        // Opens a start-up file for writing or appending.
        {"writes-startup-file", kSpreads, Match::All,
         "(open&acad.mnl|acaddoc.lsp|acad.lsp|acad####doc.lsp|acad####.lsp&\"w\")|\"a\")", 0},
        {"sets-acadlspasdoc", kWeakens, Match::All,
         "(setvar \"acadlspasdoc\"|(setenv \"acadlspasdoc\"|\"acadlspasdoc\" 1", 0},
        {"undefines-commands", kWeakens, Match::All,
         "\"undefine\"|\"_undefine\"|\"_.undefine\"|\"._undefine\"|\".undefine\"", 0},
        {"hides-strings-list", kHides, Match::All,
         "(vl-list->string '(|(vl-list->string (list|(vl-list->string (quote", 0},
        // A few (chr 10) or (chr 34) are common; many calls spell out text.
        {"hides-strings-chr", kHides, Match::Count, "(chr #", 8},
    };
    return rules;
}

std::string NormalizeContent(const std::string& head) {
    std::string out;
    out.reserve(head.size());
    bool blank = false;
    for (char c : head) {
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        if (blank && !out.empty() && out.back() != '(' && c != ')') out += ' ';
        blank = false;
        out += Lower(c);
    }
    return out;
}

Judgement Judge(const std::string& name, const std::string& head) {
    Judgement j;
    if (head.empty()) return j;  // an empty file loads nothing
    const bool logo = IsLogoName(name);
    if (logo && IsImage(head)) return j;
    j.finding = true;
    const std::string text = NormalizeContent(head);
    for (const ContentRule& rule : ContentRules()) {
        if (!RuleMatches(rule, text)) continue;
        if (j.rules.empty()) {
            j.verdict = rule.verdict;
            j.rule = rule.id;
        }
        j.rules.push_back(rule.id);
        // Compiled code is judged by its format; its bytes are not text.
        if (rule.match == Match::Start) break;
    }
    if (j.rules.empty()) {
        j.verdict = logo ? kVerdictNotAnImage : kVerdictStartupFile;
        j.rule = logo ? kRuleLogoNotImage : kRuleStartupName;
        j.rules.push_back(j.rule);
    }
    return j;
}

}  // namespace scan
