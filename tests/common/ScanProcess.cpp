#include "tests/common/ScanProcess.h"

#include "platform/Text.h"
#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"

namespace e2e {

ScanResult RunScan(const std::string& args, const std::string& workDir) {
    ScanResult r;
    const Captured c = RunCapturing("\"" + BinDir() + "TovraneScan.exe\" " + args, workDir,
                                    std::chrono::seconds(60));
    r.code = c.code;
    r.raw = c.output;
    r.lines = text::SplitLines(plat::win32::FromGbk(r.raw));
    return r;
}

}  // namespace e2e
