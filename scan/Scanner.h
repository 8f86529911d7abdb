// TovraneScan: the whole program on the platform services, so that it runs
// on the real Windows and on the in-memory platform alike.
#pragma once

#include <string>
#include <vector>

#include "scan/Services.h"

namespace scan {

// args are the command-line arguments after the program name. Returns the
// exit code.
int RunScanner(const std::vector<std::string>& args, ScanServices& sys);

}  // namespace scan
