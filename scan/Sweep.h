// --sweep: for each profile of AutoCAD and AutoCAD LT, what re-infects it
// once the planted files are gone. Every .lsp and .mnl (and every start-up
// name, logo.gif included) of the folders it loads from is read and judged;
// the Startup Suite's entries are judged by the files they load; weakened
// settings are listed; and for each start-up name the file AutoCAD loads is
// named. With --repair, infected files lose exactly the virus's top-level
// forms (the original kept as name_), files that are the virus's alone are
// moved aside, and Startup Suite entries that load one are taken out, each
// change written ahead into the manifest that --undo reads.
#pragma once

#include "scan/Options.h"
#include "scan/Services.h"

namespace scan {

// Returns the exit code.
int RunSweep(ScanServices& sys, const ScanOptions& options);

}  // namespace scan
