// Which files of a drawing folder are start-up files AutoCAD would load, and
// what their content says about them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace scan {

// Only this much of a file is read to judge it.
constexpr std::size_t kHeadBytes = 64 * 1024;

// The names looked for, lower case, '#' standing for one decimal digit: the
// quick kill's names with the release year as four digits, then the other
// names this family plants next to drawings, then logo.gif.
const std::vector<std::string>& StartupNamePatterns();

// A long file name (never an 8.3 alias) matches a pattern when it is equal
// but for the case of ASCII letters, '#' matching any one digit.
bool MatchesName(const std::string& pattern, const std::string& name);
bool IsStartupName(const std::string& name);
bool IsLogoName(const std::string& name);

enum class Match {
    Start,  // the content begins with the pattern, after any blanks and line breaks
    All,    // every '&'-separated term is present; a term is '|'-separated alternatives
    Count,  // the pattern is present at least minCount times
};

// One row of the content table. Patterns are lower case and compared with the
// content lower-cased (ASCII), runs of blanks and line breaks read as one blank,
// and no blank after "(" or before ")"; '#' matches any one digit.
struct ContentRule {
    const char* id;
    const char* verdict;
    Match match;
    const char* pattern;
    int minCount;
};

const std::vector<ContentRule>& ContentRules();

// The verdict texts of the rows, and of files no row matches.
extern const char kVerdictStartupFile[];  // "start-up file"
extern const char kVerdictNotAnImage[];   // logo.gif that is not an image
extern const char kRuleStartupName[];
extern const char kRuleLogoNotImage[];

struct Judgement {
    bool finding = false;  // false for an image named logo.gif and for empty files
    std::string verdict;
    std::string rule;                // the first row that matched
    std::vector<std::string> rules;  // every row that matched
};

// Judges a file of a start-up name from the first kHeadBytes of its content.
Judgement Judge(const std::string& name, const std::string& head);

// The content as the patterns see it.
std::string NormalizeContent(const std::string& head);

}  // namespace scan
