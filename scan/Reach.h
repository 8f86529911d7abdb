// Where the sweep looks for one profile: every folder of its support file
// search path, in order, then the product's own Support folder, its language
// folder, Express and Help below the install folder, each folder once.
#pragma once

#include <string>
#include <vector>

#include "discovery/InstallInf.h"
#include "scan/Services.h"

namespace scan {

struct Reach {
    std::string installFolder;   // empty when the machine's registry names none
    std::string installProblem;  // why a value there was not taken
    std::string language;        // the language folder's name ("zh-CN"), empty when not known
    std::vector<std::string> supportPath;  // the plain folders of the search path, in order
    std::vector<std::string> folders;      // every folder read, each once
    // The product's own Support folder and its language folder, where
    // AutoCAD 2013 SP1 and later take acad<year>.lsp and acad<year>doc.lsp.
    std::vector<std::string> reservedFolders;
};

// The language folder of a product key's locale ("ACAD-7101:804" gives
// "zh-CN"), empty for a locale not known here.
std::string LanguageFolder(const std::string& productKey);

Reach ReachOf(ScanServices& sys, const TCADInstallInf& r);

// The path lies in the folder or below it, ASCII letters compared as Windows
// compares them.
bool IsInside(const std::string& path, const std::string& folder);

}  // namespace scan
