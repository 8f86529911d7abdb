// The real TovraneScan.exe --sweep on a machine whose AutoCAD re-infects
// itself (tests/common/SweepSamples.h): the report, the repair and its undo
// byte for byte, files and registry values, and a file held open.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/Text.h"
#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"
#include "tests/common/ScanProcess.h"
#include "tests/common/SweepSamples.h"

using namespace e2e;
using plat::win32::Widen;
using Lines = std::vector<std::string>;

namespace {

DWORD Attributes(const std::string& path) {
    return GetFileAttributesW((L"\\\\?\\" + Widen(path)).c_str());
}

// Plants the sample files, the two profiles' menu and support paths, SECURELOAD 0, both install
// keys and the Startup Suite. TEMP is pointed at the layout's temporary folder and set back in
// TearDown.
struct Sweep : ::testing::Test {
    void SetUp() override {
        work = TempFolder("tovrane-e2e-sweep-work");
        layout.base = TempFolder("tovrane-e2e-sweep-机器");
        for (const sweep::PlantedFile& f : sweep::Files(layout)) {
            std::string folder = f.path.substr(0, f.path.rfind('\\'));
            // Creates each ancestor below base in turn, then the folder itself. For base\a\b it
            // creates base\, base\a and base\a\b. Folders that already exist just fail, since the
            // results are not checked.
            for (size_t at = layout.base.size() + 1; at != std::string::npos;
                 at = folder.find('\\', at + 1))
                CreateDirectoryW(Widen(folder.substr(0, at)).c_str(), nullptr);
            CreateDirectoryW(Widen(folder).c_str(), nullptr);
            ASSERT_TRUE(WriteBytes(f.path, f.bytes)) << f.path;
        }
        Registry::DeleteTree(kAutoCadKey);
        Registry::DeleteTree(kAutoCadLtKey);
        const std::string p = sweep::Layout::kProfile, lt = sweep::Layout::kLtProfile;
        Registry::SetString(p + "\\General Configuration", "MenuFile",
                            layout.UserSupport() + "\\acad");
        Registry::SetString(p + "\\General", "ACAD", layout.SupportPath());
        Registry::SetString(lt + "\\General Configuration", "MenuFile",
                            layout.LtSupport() + "\\acadlt");
        Registry::SetString(lt + "\\General", "ACAD", layout.LtSupportPath());
        Registry::SetString(p + "\\Variables", "SECURELOAD", "0", REG_SZ);
        Registry::SetString(sweep::Layout::kMachineKey, "Location", layout.Program(), REG_SZ,
                            HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
        // A 32-bit LT: its key below WOW6432Node.
        Registry::SetString(sweep::Layout::kLtMachineKey, "AcadLocation", layout.LtProgram(),
                            REG_SZ, HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
        // The suite holds NumStartup and entries numbered from 1 as "1Startup", "2Startup" and so
        // on.
        const std::vector<std::string> entries = sweep::SuiteEntries(layout);
        Registry::SetString(layout.SuiteKey(), "NumStartup", std::to_string(entries.size()),
                            REG_SZ);
        for (size_t i = 0; i < entries.size(); ++i)
            Registry::SetString(layout.SuiteKey(), std::to_string(i + 1) + "Startup", entries[i],
                                REG_SZ);
        // The entry the virus added lies in the temporary folder.
        wchar_t temp[MAX_PATH] = {};
        // The old TEMP value is kept so TearDown can restore it for the rest of the test process.
        GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH);
        oldTemp = temp;
        SetEnvironmentVariableW(L"TEMP", Widen(layout.Temp()).c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"TEMP", oldTemp.c_str());
        Registry::DeleteTree(kAutoCadKey);
        Registry::DeleteTree(kAutoCadLtKey);
        Registry::DeleteTree("SOFTWARE\\Autodesk", HKEY_LOCAL_MACHINE);
        Registry::DeleteTree("SOFTWARE\\WOW6432Node\\Autodesk", HKEY_LOCAL_MACHINE);
        // Attributes are cleared first because a test marks ai_utils.lsp read-only and hidden
        // before RemoveTree runs.
        for (const sweep::PlantedFile& f : sweep::Files(layout))
            SetFileAttributesW(Widen(f.path).c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveTree(layout.base);
        RemoveTree(work);
    }
    // Every file's bytes and attributes, its backup, and the suite's values.
    std::map<std::string, std::string> Snapshot() {
        std::map<std::string, std::string> all;
        for (const sweep::PlantedFile& f : sweep::Files(layout)) {
            // Each planted file maps to "bytes|attributes" and its backup to its bytes, with "-"
            // for an absent file. One snapshot equalling another means nothing changed.
            all[f.path] =
                ReadBytes(f.path).value_or("-") + "|" + std::to_string(Attributes(f.path));
            all[f.path + "_"] = ReadBytes(f.path + "_").value_or("-");
        }
        for (const char* name : {"NumStartup", "1Startup", "2Startup", "3Startup", "4Startup"}) {
            const auto v = Registry::GetString(layout.SuiteKey(), name);
            // The value is recorded as "type:text", with the registry type as a number, so a
            // change of type also shows.
            all[name] = v ? std::to_string(v->first) + ":" + v->second : "-";
        }
        return all;
    }
    static bool Has(const ScanResult& r, const std::string& line) {
        return std::find(r.lines.begin(), r.lines.end(), line) != r.lines.end();
    }

    sweep::Layout layout;
    std::string work;
    std::wstring oldTemp;
};

}  // namespace

TEST_F(Sweep, ReportRepairAndUndoByteForByte) {
    const std::string ai = layout.Program() + "\\Support\\ai_utils.lsp";
    // The bits are set before the first snapshot, so the final comparison also checks that repair
    // and undo keep them.
    SetFileAttributesW(Widen(ai).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    const auto before = Snapshot();

    const ScanResult report = RunScan("--sweep", work);
    EXPECT_EQ(report.code, 1u) << report.raw;
    for (const std::string& line : Lines{
             "  install folder: " + layout.Program(),
             "  install folder: " + layout.LtProgram(),
             "  found: " + ai + "  (" + std::to_string(sweep::Appended(sweep::kAiUtils).size()) +
                 " bytes, hidden read-only)  spreads itself  [rule: copies-to-startup]",
             "    to repair: cut out 1 form, every other byte kept (--repair)",
             "    needs a person: lines 3-6 hold other code as well: (load \"titleblock\" nil)",
             "    2Startup: " + layout.Temp() +
                 "\\cadfix.lsp  spreads itself  [rule: copies-to-startup]  in a temporary folder",
             "  weakened: SECURELOAD 0 (safer: 1)",
             "    acad2024doc: " + layout.Program() +
                 "\\Support\\zh-CN\\acad2024doc.lsp  Autodesk's own",
         })
        EXPECT_TRUE(Has(report, line)) << line << "\n" << report.raw;
    // A report run without --repair leaves every file, backup and suite value as it was.
    EXPECT_EQ(Snapshot(), before);

    const ScanResult repair = RunScan("--sweep --repair --manifest m.txt", work);
    EXPECT_EQ(repair.code, 1u) << repair.raw;
    EXPECT_EQ(repair.lines.back(),
              "Repaired: 4 files, 1 file moved aside, 1 Startup Suite entry "
              "taken out; manifest: " +
                  work + "\\m.txt");
    // The repaired file keeps its own text plus a CRLF, the backup keeps the infected bytes, and
    // the attributes are unchanged.
    EXPECT_EQ(ReadBytes(ai), std::optional<std::string>(sweep::kAiUtils + "\r\n"));
    EXPECT_EQ(ReadBytes(ai + "_"), std::optional<std::string>(sweep::Appended(sweep::kAiUtils)));
    EXPECT_EQ(Attributes(ai) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN});
    EXPECT_EQ(ReadBytes(layout.Program() + "\\Express\\acetauto.lsp"),
              std::optional<std::string>(sweep::kAcetAuto + "\r\n"));
    EXPECT_EQ(ReadBytes(layout.UserSupport() + "\\acad.mnl"),
              std::optional<std::string>(sweep::kMenuText + "\r\n\r\n"));
    EXPECT_FALSE(ReadBytes(layout.Program() + "\\Help\\logo.gif"));
    // One entry is taken out and the rest are renumbered: the former third entry is now 2Startup,
    // and 3Startup is gone.
    EXPECT_EQ(Registry::GetString(layout.SuiteKey(), "NumStartup")->second, "2");
    EXPECT_EQ(Registry::GetString(layout.SuiteKey(), "2Startup")->second,
              sweep::SuiteEntries(layout)[2]);
    EXPECT_FALSE(Registry::GetString(layout.SuiteKey(), "3Startup"));
    EXPECT_EQ(ReadBytes(work + "\\m.txt").value_or("").rfind("TovraneScan manifest 3\r\n", 0), 0u);

    const ScanResult undo = RunScan("--undo m.txt", work);
    EXPECT_EQ(undo.code, 0u) << undo.raw;
    // Five files come back: the four repaired and the one moved aside. Then the snapshot equals
    // the one taken first, byte for byte.
    EXPECT_EQ(undo.lines.back(), "Undo: 5 files back, 1 Startup Suite back, 0 refused.");
    EXPECT_EQ(Snapshot(), before);
}

// AutoCAD holds a file it loaded open for reading: the sweep reads it, the
// replace is refused, nothing of it is written and no temporary file stays.
TEST_F(Sweep, AFileAutoCadHoldsOpenIsLeftWhole) {
    const std::string ai = layout.Program() + "\\Support\\ai_utils.lsp";
    // The handle shares only reading, so any open for writing, deleting or renaming fails while
    // held lives.
    const plat::win32::FileHandle held(CreateFileW(Widen(ai).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                   nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.Valid());
    const ScanResult r = RunScan("--sweep --repair --manifest m.txt", work);
    EXPECT_EQ(r.code, 2u) << r.raw;
    bool said = false;
    for (const std::string& line : r.lines)
        said = said ||
               line.rfind("    not repaired: AutoCAD or another program holds it open (", 0) == 0;
    EXPECT_TRUE(said) << r.raw;
    EXPECT_EQ(ReadBytes(ai), std::optional<std::string>(sweep::Appended(sweep::kAiUtils)));
    EXPECT_FALSE(ReadBytes(ai + "_"));
    // No temporary .tovrane-new file is left beside the held file.
    EXPECT_EQ(Attributes(ai + ".tovrane-new"), INVALID_FILE_ATTRIBUTES);
    // The manifest has no record of the file that was left unrepaired.
    EXPECT_EQ(ReadBytes(work + "\\m.txt").value_or("").find("ai_utils.lsp"), std::string::npos);
    // The rest is repaired.
    EXPECT_EQ(ReadBytes(layout.Program() + "\\Express\\acetauto.lsp"),
              std::optional<std::string>(sweep::kAcetAuto + "\r\n"));
}

// What the registry's two views give: a 64-bit AutoCAD's folder and a 32-bit
// LT's below WOW6432Node, from a program of either bitness.
TEST_F(Sweep, InstallFoldersFromBothRegistryViews) {
    const ScanResult r = RunScan("--sweep", work);
    EXPECT_TRUE(Has(r, "  install folder: " + layout.Program())) << r.raw;
    EXPECT_TRUE(Has(r, "  install folder: " + layout.LtProgram())) << r.raw;
    // The LT's Support folder, found through the 32-bit view, is read and holds one file.
    EXPECT_TRUE(Has(r, "  read: " + layout.LtProgram() + "\\Support  (1 file)")) << r.raw;
}
