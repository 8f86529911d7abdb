// A USB drive plugged in while the program runs: the real window gets the
// shell's arrival message for the prefix's removable drive R:, runs the real
// scanner on it and reports in its message area; the tray menu undoes what
// was moved.
#include <windows.h>
#include <dbt.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/Controls.h"
#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"
#include "tests/common/LogRecords.h"
#include "tests/common/ScanCases.h"
#include "tests/common/WineOnly.h"

using namespace e2e;
using plat::win32::FromGbk;
using plat::win32::Narrow;
using plat::win32::Widen;

namespace {

const std::string kStick = "R:";

std::string ManifestFolder() { return ShellFolder(CSIDL_LOCAL_APPDATA) + "\\Tovrane\\manifests"; }

std::vector<std::string> Children(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(Widen(folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = Narrow(data.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

void Empty(const std::string& folder) {
    for (const std::string& name : Children(folder)) {
        const std::string path = folder + "\\" + name;
        SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileW(Widen(path).c_str())) RemoveTree(path);
    }
}

// How many TovraneScan.exe processes run.
int Scanners() {
    const HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    int n = 0;
    for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry))
        if (_wcsicmp(entry.szExeFile, L"TovraneScan.exe") == 0) ++n;
    CloseHandle(snap);
    return n;
}

// The message the shell broadcasts when a volume arrives (sent, so that the
// window has taken it in when this returns).
void PlugIn(App& app, char letter) {
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << (letter - 'A');
    DWORD_PTR result = 0;
    SendMessageTimeoutW(app.Window(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                        reinterpret_cast<LPARAM>(&volume), SMTO_NORMAL, 5000, &result);
}

// The Unix link Wine makes the drive of.
std::string DriveLink() {
    std::string c = UnixPath("C:\\");  // ".../dosdevices/c:/"
    const size_t at = c.rfind("c:");
    return at == std::string::npos ? std::string() : c.substr(0, at) + "r:";
}

struct DriveArrival : ::testing::Test {
    void SetUp() override {
        TOVRANE_SKIP_UNLESS_WINE("the prefix's drive R: is a folder typed removable");
        ASSERT_EQ(GetDriveTypeW(L"R:\\"), static_cast<UINT>(DRIVE_REMOVABLE))
            << "the test prefix has no removable drive R:";
        ClearStoredOptions();
        Registry::DeleteTree(kAutoCadKey);
        Empty(kStick);
        RemoveTree(ManifestFolder());
        work = TempFolder("tovrane-e2e-drive");
    }
    void TearDown() override {
        // A drive pulled out is put back for the tests after.
        if (pulledOut) RunUnix("/bin/mv \"" + DriveLink() + ".out\" \"" + DriveLink() + "\"");
        WaitFor([] { return GetFileAttributesW(L"R:\\") != INVALID_FILE_ATTRIBUTES; });
        Empty(kStick);
        RemoveTree(ManifestFolder());
        RemoveTree(work);
        ClearStoredOptions();
    }
    // A virus on the stick, a vendor's start-up file and a drawing.
    void SeedInfected() {
        ASSERT_TRUE(WriteBytes(kStick + "\\acaddoc.lsp", scancases::kSpreadingBody));
        CreateDirectoryW(L"R:\\图纸", nullptr);
        ASSERT_TRUE(WriteBytes(kStick + "\\图纸\\acad.lsp", scancases::VendorText()));
        ASSERT_TRUE(WriteBytes(kStick + "\\图纸\\一层平面.dwg", "AC1024"));
    }
    // Folders of many small AutoLISP files, so that a scan takes a while;
    // made from the Unix side, which is much faster than through Wine.
    void SeedLarge(int folders, int files) {
        ASSERT_TRUE(RunShellIn(kStick + "\\", "for d in $(seq 1 " + std::to_string(folders) +
                                                  "); do mkdir big$d && for f in $(seq 1 " +
                                                  std::to_string(files) +
                                                  "); do echo '(defun c:t$f () (princ))' > "
                                                  "big$d/t$f.lsp; done; done"));
    }
    // Ticks the option and applies it, as a user does; stored once applied
    // (a message sent from here would be taken before the posted clicks).
    void TurnOnMoving(App& app) {
        app.Press("插入U盘时自动处理");
        app.Press("应用");
        ASSERT_TRUE(WaitFor([] {
            for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
                if (Registry::GetDword(kOptionsKey, "AutoScanMove", root) == 1u) return true;
            return false;
        }));
    }
    App::Options Options() const {
        App::Options o;
        o.workDir = work;
        return o;
    }
    std::string work;
    bool pulledOut = false;
};

bool Has(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& l : lines)
        if (l.rfind(start, 0) == 0) return true;
    return false;
}

}  // namespace

TEST_F(DriveArrival, WithTheOptionOffFindingsAreOnlyReported) {
    SeedInfected();
    App app(Options());
    PlugIn(app, 'R');
    ASSERT_TRUE(app.WaitForMessage("U盘 R: 发现 2 个可疑文件", 0, 30s));
    const std::vector<std::string> lines = app.Messages();
    EXPECT_TRUE(Has(lines, "发现可疑文件: R:\\acaddoc.lsp (")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "发现可疑文件: R:\\图纸\\acad.lsp ("));
    EXPECT_FALSE(Has(lines, "已移开"));
    EXPECT_EQ(ReadBytes(kStick + "\\acaddoc.lsp"), scancases::kSpreadingBody);
    EXPECT_TRUE(Children(ManifestFolder()).empty());
    app.ChooseTrayMenu(IDM_Menu_UndoDrive);
    EXPECT_TRUE(app.WaitForMessage("没有可撤销的U盘处理."));
}

TEST_F(DriveArrival, WithTheOptionOnTheVirusIsMovedAsideAndTheTrayMenuPutsItBack) {
    SeedInfected();
    App app(Options());
    TurnOnMoving(app);
    const size_t before = app.Messages().size();
    PlugIn(app, 'R');
    ASSERT_TRUE(app.WaitForMessage("U盘 R: 发现 2 个可疑文件", before, 30s))
        << ::testing::PrintToString(app.Messages());
    const std::vector<std::string> lines = app.Messages();
    EXPECT_TRUE(Has(lines, "已移开1个文件; 清单文件: " + ManifestFolder() + "\\USB-R-"))
        << ::testing::PrintToString(lines);
    // The virus went; the vendor's file, not judged one, stays.
    EXPECT_FALSE(ReadBytes(kStick + "\\acaddoc.lsp"));
    EXPECT_EQ(ReadBytes(kStick + "\\图纸\\acad.lsp"), scancases::VendorText());
    EXPECT_TRUE(Has(lines, "  未移开: 未判定为病毒(可能属于插件)"));
    // The scanner's records go into the window's own log.
    const std::vector<std::string> records =
        LogRecords(FromGbk(ReadBytes(work + "\\Log.txt").value_or("")));
    EXPECT_NE(std::find(records.begin(), records.end(), "KillFile->\"R:\\acaddoc.lsp\""),
              records.end())
        << ::testing::PrintToString(records);

    const size_t mark = app.Messages().size();
    app.ChooseTrayMenu(IDM_Menu_UndoDrive);
    ASSERT_TRUE(WaitFor([&] { return Has(app.Messages(), "撤销上次U盘处理: "); }, 30s));
    EXPECT_EQ(ReadBytes(kStick + "\\acaddoc.lsp"), scancases::kSpreadingBody);
    const std::vector<std::string> all = app.Messages();
    const std::vector<std::string> undo(all.begin() + static_cast<long>(mark), all.end());
    EXPECT_TRUE(Has(undo, "撤销上次U盘处理: " + ManifestFolder()))
        << ::testing::PrintToString(undo);
    EXPECT_TRUE(Has(undo, "已恢复: ")) << ::testing::PrintToString(undo);
    // Undone once: nothing is left to undo.
    app.ChooseTrayMenu(IDM_Menu_UndoDrive);
    EXPECT_TRUE(app.WaitForMessage("没有可撤销的U盘处理.", mark));
}

TEST_F(DriveArrival, ACleanDriveIsSaidToBeClean) {
    CreateDirectoryW(L"R:\\图纸", nullptr);
    ASSERT_TRUE(WriteBytes(kStick + "\\图纸\\一层平面.dwg", "AC1024"));
    ASSERT_TRUE(WriteBytes(kStick + "\\mytool.lsp", "(defun c:mt () (princ))"));
    App app(Options());
    // Plugged in twice at once: the second waits for the first.
    PlugIn(app, 'R');
    PlugIn(app, 'R');
    auto clean = [&] {
        const std::vector<std::string> lines = app.Messages();
        return std::count(lines.begin(), lines.end(), "U盘 R: 未发现可疑文件");
    };
    EXPECT_TRUE(WaitFor([&] { return clean() == 2; }, 30s))
        << ::testing::PrintToString(app.Messages());
    EXPECT_FALSE(Has(app.Messages(), "发现可疑文件"));
}

TEST_F(DriveArrival, ADrivePulledOutDuringItsScanEndsItWithOneWordAndTheWindowAnswersMeanwhile) {
    SeedLarge(100, 200);
    App app(Options());
    PlugIn(app, 'R');
    ASSERT_TRUE(WaitFor([] { return Scanners() > 0; }));
    // The scan runs beside the window, which answers at once.
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutW(app.Window(), WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result));
    app.Press("显示 CAD信息");
    EXPECT_TRUE(app.WaitForMessage("尚未安装AutoCAD.", 0, 5s));
    EXPECT_GT(Scanners(), 0) << "the scan ended before the drive was pulled out";

    pulledOut = RunUnix("/bin/mv \"" + DriveLink() + "\" \"" + DriveLink() + ".out\"");
    ASSERT_TRUE(pulledOut);
    ASSERT_TRUE(WaitFor([] { return GetFileAttributesW(L"R:\\") == INVALID_FILE_ATTRIBUTES; }));
    ASSERT_TRUE(app.WaitForMessage("U盘 R: 扫描未完成(U盘已拔出或无法读取)", 0, 30s));
    EXPECT_FALSE(Has(app.Messages(), "U盘 R: 未发现可疑文件"));
    EXPECT_TRUE(WaitFor([] { return Scanners() == 0; }));
}

TEST_F(DriveArrival, ClosingTheProgramDuringAScanLeavesNoScannerAndAManifestThatUndoesItsMoves) {
    SeedLarge(100, 200);
    // A virus in every tenth folder, some moved before the program ends.
    std::vector<std::string> planted;
    for (int d = 1; d <= 100; d += 10) {
        planted.push_back(kStick + "\\big" + std::to_string(d) + "\\acaddoc.lsp");
        ASSERT_TRUE(WriteBytes(planted.back(), scancases::kSpreadingBody));
    }
    App app(Options());
    TurnOnMoving(app);
    PlugIn(app, 'R');
    ASSERT_TRUE(WaitFor([] { return Scanners() > 0; }));
    auto moved = [&] {
        size_t n = 0;
        for (const std::string& path : planted) n += !ReadBytes(path).has_value();
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return moved() > 0; }, 30s));
    EXPECT_LT(moved(), planted.size()) << "the scan ended before the program";
    app.ChooseTrayMenu(IDM_Menu_Exit);
    ASSERT_TRUE(app.WaitForExit(20s));
    EXPECT_TRUE(WaitFor([] { return Scanners() == 0; }, 5s));

    const std::vector<std::string> manifests = Children(ManifestFolder());
    ASSERT_EQ(manifests.size(), 1u);
    const Captured undo = RunCapturing("\"" + BinDir() + "TovraneScan.exe\" --undo \"" +
                                           ManifestFolder() + "\\" + manifests[0] + "\"",
                                       work);
    EXPECT_EQ(undo.code, 0u) << undo.output;
    for (const std::string& path : planted)
        EXPECT_EQ(ReadBytes(path), scancases::kSpreadingBody) << path;
}
