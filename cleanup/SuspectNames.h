// The names the acaddoc viruses plant, as the quick kill, the restore and
// the scanner look for them.
#pragma once

#include <string>
#include <vector>

// The fourteen file names the acaddoc viruses use, for one release year.
std::vector<std::string> BuildSuspectNames(const std::string& year);

// The folders of a search path (one per line), skipping empty entries and
// those that name no plain folder.
std::vector<std::string> SearchFolders(const std::string& searchPath);
