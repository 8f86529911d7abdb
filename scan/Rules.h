// Which files of a drawing folder are start-up files AutoCAD would load, the
// rules that judge their content, and the judgement a file gets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cleanup/PlantedNames.h"
#include "scan/LispReader.h"

namespace scan {

// The manifest's fingerprint covers this much of a file, and the content is
// fed to the analysis in slices of this size.
constexpr std::size_t kHeadBytes = 64 * 1024;
// A file up to this size is judged whole; a larger one on its first and last
// kHeadBytes.
constexpr std::size_t kJudgeBound = 16 * 1024 * 1024;

// The names looked for: the start-up names that the quick kill and
// protection's watch share.
using ::IsLogoName;
using ::IsStartupName;
using ::MatchesName;
using ::StartupNamePatterns;

// One rule of the content analysis. A judged rule gives the file its
// verdict; the others are supporting evidence, listed with a finding but
// never a verdict alone.
struct RuleInfo {
    const char* id;
    const char* verdict;  // for evidence: what it shows
    bool judged;
    const char* needs;  // what the content must show, as the README's table says
};

// Judged rules first, in the order that picks a verdict, then the evidence.
const std::vector<RuleInfo>& RuleTable();
const RuleInfo* FindRule(const std::string& id);

// The verdict texts of files no judged rule matches.
extern const char kVerdictStartupFile[];  // "start-up file"
extern const char kVerdictNotAnImage[];   // logo.gif that is not an image
extern const char kRuleStartupName[];
extern const char kRuleLogoNotImage[];

// One act or piece of evidence, where it is and what it showed.
struct RuleHit {
    std::string rule;
    std::uint32_t line = 0;    // 1-based; 0 where not known (after a gap)
    std::uint64_t offset = 0;  // of the call, in the file
    std::string matched;       // the call as read, shortened
    std::string decoded;       // what chr or an integer list spelled, printable
};

struct Judgement {
    bool finding = false;  // false for an image named logo.gif and for empty files
    bool judged = false;   // a judged rule gave the verdict
    std::string verdict;
    std::string rule;                  // the rule that gave the verdict
    std::vector<std::string> rules;    // every rule that matched, judged ones first
    std::vector<std::uint32_t> lines;  // the lines of the verdict's acts
    std::string matched, decoded;      // of the verdict's first act
    std::vector<RuleHit> acts;         // every judged act (up to a bound)
    std::vector<RuleHit> evidence;     // supporting evidence
    // The top-level forms that hold judged acts, each said to be cut or not
    // (FormSpan), and those that go with them when they are cut.
    std::vector<FormSpan> forms, companions;
    std::uint64_t topLevelForms = 0;  // every top-level form of the text read
    bool formsComplete = false;       // text read whole, every such form listed
    std::string coverage;             // empty when the whole file was judged
};

// Judges a file of a start-up name from its content (up to kJudgeBound).
Judgement Judge(const std::string& name, const std::string& content);

// Text as the report shows it: control characters and bytes that are not
// UTF-8 as \xNN.
std::string Printable(const std::string& text);

}  // namespace scan
