// The README's sweep run: lays out the machine of tests/common/SweepSamples.h
// in the prefix (files below C:, the registry of both AutoCAD profiles, the
// install folders, the Startup Suite), then runs the real TovraneScan.exe as
// a user would: the report, the repair and its undo, each printed with its
// exit code (scripts/sweep-demo.sh).
#include <windows.h>

#include <cstdio>

#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"
#include "tests/common/ScanProcess.h"
#include "tests/common/SweepSamples.h"

using namespace e2e;
using plat::win32::Widen;

namespace {

void MakeFolders(const std::string& path) {
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryW(Widen(path.substr(0, at)).c_str(), nullptr);
    CreateDirectoryW(Widen(path).c_str(), nullptr);
}

void Run(const std::string& args, const std::string& work) {
    std::printf("> TovraneScan %s\n", args.c_str());
    const ScanResult r = RunScan(args, work);
    for (const std::string& line : r.lines) std::printf("%s\n", line.c_str());
    std::printf("(exit code %lu)\n", static_cast<unsigned long>(r.code));
}

}  // namespace

int main() {
    const sweep::Layout layout{"C:"};
    for (const sweep::PlantedFile& f : sweep::Files(layout)) {
        MakeFolders(f.path.substr(0, f.path.rfind('\\')));
        WriteBytes(f.path, f.bytes);
    }
    const std::string p = sweep::Layout::kProfile, lt = sweep::Layout::kLtProfile;
    Registry::SetString(p + "\\General Configuration", "MenuFile", layout.UserSupport() + "\\acad");
    Registry::SetString(p + "\\General", "ACAD", layout.SupportPath());
    Registry::SetString(lt + "\\General Configuration", "MenuFile",
                        layout.LtSupport() + "\\acadlt");
    Registry::SetString(lt + "\\General", "ACAD", layout.LtSupportPath());
    Registry::SetString(p + "\\Variables", "SECURELOAD", "0", REG_SZ);
    Registry::SetString(p + "\\Variables", "SECUREREMOTEACCESS", "0", REG_SZ);
    Registry::SetString(sweep::Layout::kMachineKey, "Location", layout.Program(), REG_SZ,
                        HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
    Registry::SetString(sweep::Layout::kLtMachineKey, "AcadLocation", layout.LtProgram(), REG_SZ,
                        HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
    const std::vector<std::string> entries = sweep::SuiteEntries(layout);
    Registry::SetString(layout.SuiteKey(), "NumStartup", std::to_string(entries.size()), REG_SZ);
    for (size_t i = 0; i < entries.size(); ++i)
        Registry::SetString(layout.SuiteKey(), std::to_string(i + 1) + "Startup", entries[i],
                            REG_SZ);
    SetEnvironmentVariableW(L"TEMP", Widen(layout.Temp()).c_str());
    SetEnvironmentVariableW(L"USERPROFILE", Widen("C:\\Users\\张工").c_str());

    const std::string work = "C:\\Users\\张工\\Documents";
    MakeFolders(work);
    Run("--sweep", work);
    Run("--sweep --repair --manifest 修复记录.txt", work);
    std::printf("> type 修复记录.txt\n%s", ReadBytes(work + "\\修复记录.txt").value_or("").c_str());
    Run("--undo 修复记录.txt", work);
    return 0;
}
