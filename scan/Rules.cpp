#include "scan/Rules.h"

#include <algorithm>

#include "cleanup/SuspectNames.h"
#include "platform/Text.h"
#include "scan/ContentAnalyzer.h"

namespace scan {

const char kVerdictStartupFile[] = "start-up file";
const char kVerdictNotAnImage[] = "not an image";
const char kRuleStartupName[] = "startup-name";
const char kRuleLogoNotImage[] = "logo-not-image";

namespace {

const char kLogo[] = "logo.gif";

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

bool CharMatches(char pattern, char c) { return pattern == '#' ? IsDigit(c) : pattern == c; }

const char kCompiled[] = "compiled AutoLISP";
const char kSpreads[] = "spreads itself";
const char kWeakens[] = "weakens AutoCAD";
const char kHides[] = "hides its code";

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

// The compiled formats are known by their headers: a FAS file starts with a
// line break and " FAS4-FILE ;" (other digits, or none, in other releases), a
// VLX with "VRTLIB-1", a file of the old "protect" tool with "AutoCAD
// PROTECTED LISP file". The other rules look at calls as AutoLISP reads them.
const std::vector<RuleInfo>& RuleTable() {
    static const std::vector<RuleInfo> rules = {
        {"fas-header", kCompiled, true,
         "starts with a FAS header (`FAS4-FILE`, `FAS-FILE`, ... after any line breaks and "
         "blanks)"},
        {"vlx-header", kCompiled, true, "starts with `VRTLIB-` (a VLX, also stored as `logo.gif`)"},
        {"protected-lisp", kCompiled, true, "starts with `AutoCAD PROTECTED LISP file`"},
        {"copies-to-startup", kSpreads, true,
         "`vl-file-copy` or `vl-file-rename` onto a start-up name"},
        {"writes-startup-file", kSpreads, true,
         "`(open NAME \"w\")` or `\"a\"` of a start-up name"},
        {"modifies-lisp-files", kSpreads, true,
         "opens for `\"w\"`/`\"a\"`, copies or renames onto another `.lsp`, `.mnl`, `.fas` or "
         "`.vlx` file"},
        {"copies-into-folder", kSpreads, true,
         "copies or renames into the drawing's folder or a support folder under a name that may "
         "be code"},
        {"writes-into-folder", kSpreads, true,
         "opens for `\"w\"`/`\"a\"` in the drawing's folder or a support folder a name that may "
         "be code"},
        {"writes-opened-file", kSpreads, false,
         "`write-line`, `princ`, `write-char`, ... to a file opened by a judged act"},
        {"sets-acadlspasdoc", kWeakens, false,
         "ACADLSPASDOC set to 1 (`setvar`, `setenv`, `vl-registry-write`)"},
        {"sets-secureload", kWeakens, false,
         "SECURELOAD set to 0 (`setvar`, `setenv`, `vl-registry-write`)"},
        {"undefines-commands", kWeakens, false,
         "`(command \"undefine\" ...)`, `\"_.undefine\"` and the other spellings"},
        {"redefines-commands", kWeakens, false, "`(command \"redefine\" ...)` and its spellings"},
        {"finds-support-folder", kSpreads, false,
         "`(findfile \"base.dcl\")` or `(findfile \"acad.pat\")`"},
        {"hides-strings", kHides, false,
         "`(chr n)` runs or `vl-list->string` of integers that spell a start-up name, a path, a "
         "registry key or a file or registry function"},
    };
    return rules;
}

const RuleInfo* FindRule(const std::string& id) {
    for (const RuleInfo& r : RuleTable())
        if (id == r.id) return &r;
    return nullptr;
}

std::string Printable(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = 0;
        if (c >= 0x20 && c < 0x7F) {
            len = 1;
        } else if (c >= 0xC2 && c <= 0xF4) {
            // A whole UTF-8 sequence is kept as it is.
            const size_t want = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            size_t k = 1;
            while (k < want && i + k < text.size() &&
                   (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80)
                ++k;
            if (k == want) len = want;
        }
        if (len) {
            out.append(text, i, len);
            i += len;
            continue;
        }
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
        ++i;
    }
    return out;
}

Judgement Judge(const std::string& name, const std::string& content) {
    ContentAnalyzer analyzer(name, content.size());
    for (size_t at = 0; at < content.size(); at += kHeadBytes)
        analyzer.Feed(content.data() + at, std::min(kHeadBytes, content.size() - at));
    return analyzer.Finish();
}

}  // namespace scan
