// Which file AutoCAD loads for a start-up name, as far as the registry tells:
// the library search through the support path in its order, then the program
// folder (a drawing's own folder and the Start-in folder, searched first, are
// not known here). The search stops in the first folder that holds any of
// name.lsp, name.fas, name.vlx; there the newest is loaded, VLX before FAS
// before LSP when their times are equal. From AutoCAD 2013 SP1 on,
// acad<year>.lsp and acad<year>doc.lsp come only from the program's Support
// folder and its language folder.
#pragma once

#include <string>
#include <vector>

#include "platform/Files.h"

namespace scan {

// The start-up names of a profile in the order AutoCAD loads them:
// acad<year>, acad, acad<year>doc, acaddoc (without a year, only acad and
// acaddoc), and for AutoCAD LT also acadlt and acadltdoc.
std::vector<std::string> StartupStems(const std::string& year, bool lt);

// Whether AutoCAD of this release takes the stem only from the program's own
// folders: acad<year> and acad<year>doc from 2013 on (its SP1 assumed).
bool ReservedStem(const std::string& stem, const std::string& year);

// The file loaded for stem from these folders, in order; empty when none of
// them holds one.
std::string ChooseStartupFile(plat::Files& files, const std::vector<std::string>& folders,
                              const std::string& stem);

}  // namespace scan
