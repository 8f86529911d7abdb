// The real TovraneScan.exe run from a test: its exit code and output.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

struct ScanResult {
    DWORD code = static_cast<DWORD>(-1);
    std::string raw;                 // the bytes written to standard output
    std::vector<std::string> lines;  // decoded from code page 936
};

// Runs TovraneScan.exe (next to the test program) with its output in a pipe,
// in workDir. Without a console of its own the program writes code page 936.
ScanResult RunScan(const std::string& args, const std::string& workDir);

}  // namespace e2e
