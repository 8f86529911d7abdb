/*
 * Holds the rule table and the verdict and rule names that the report also uses. FindRule looks an
 * id up in RuleTable. Printable escapes bytes so the text can be shown. Judge feeds a file's
 * content to ContentAnalyzer in chunks of kHeadBytes and returns its Finish.
 */
#include "scan/Rules.h"

#include <algorithm>

#include "platform/Text.h"
#include "scan/ContentAnalyzer.h"

namespace scan {

const char kVerdictStartupFile[] = "start-up file";
const char kVerdictNotAnImage[] = "not an image";
const char kRuleStartupName[] = "startup-name";
const char kRuleLogoNotImage[] = "logo-not-image";

namespace {

const char kCompiled[] = "compiled AutoLISP";
const char kSpreads[] = "spreads itself";
const char kWeakens[] = "weakens AutoCAD";
const char kHides[] = "hides its code";

}  // namespace

// The compiled formats are known by their headers: a FAS file starts with a
// line break and " FAS4-FILE ;" (other digits, or none, in other releases), a
// VLX with "VRTLIB-1", a file of the old "protect" tool with "AutoCAD
// PROTECTED LISP file". The other rules look at calls as AutoLISP reads them.
const std::vector<RuleInfo>& RuleTable() {
    // Built on the first call and never changed afterwards, so the pointers that FindRule returns
    // stay valid.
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
    // The search is linear, and an unknown id gives nullptr.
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
        // Any other byte is written as \x and two upper-case hex digits, so a tab gives "\x09".
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
        ++i;
    }
    return out;
}

Judgement Judge(const std::string& name, const std::string& content) {
    ContentAnalyzer analyzer(name, content.size());
    // Content two and a half chunks long is fed in three calls, the last one half a chunk; empty
    // content calls only Finish.
    for (size_t at = 0; at < content.size(); at += kHeadBytes)
        analyzer.Feed(content.data() + at, std::min(kHeadBytes, content.size() - at));
    return analyzer.Finish();
}

}  // namespace scan
