// The names the acaddoc viruses plant, as the quick kill, the restore, the
// scanner and protection's watch look for them: one list.
#pragma once

#include <string>
#include <vector>

// The fourteen file names the acaddoc viruses use, for one release year.
std::vector<std::string> BuildSuspectNames(const std::string& year);

// The start-up names, lower case, '#' standing for one decimal digit: the
// quick kill's names with the release year as four digits, then the other
// names this family plants, then logo.gif.
const std::vector<std::string>& StartupNamePatterns();

// A long file name (never an 8.3 alias) matches a pattern when it is equal
// but for the case of ASCII letters, '#' matching any one digit.
bool MatchesName(const std::string& pattern, const std::string& name);
bool IsStartupName(const std::string& name);
bool IsLogoName(const std::string& name);

// The folders of a search path (one per line), skipping empty entries and
// those that name no plain folder.
std::vector<std::string> SearchFolders(const std::string& searchPath);
