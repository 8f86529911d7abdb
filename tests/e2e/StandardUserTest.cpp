// The program as a standard user meets it: installed in a folder that user
// may not write to. Run by scripts/standard-user-test.sh as an unprivileged
// account, with this program and Tovrane.exe in a folder owned by root.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "log/LogFile.h"
#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"
#include "tests/common/ScanProcess.h"

using namespace e2e;
using plat::win32::Narrow;
using plat::win32::Widen;

namespace {

struct StandardUser : ::testing::Test {
    void SetUp() override {
        programDir = BinDir();
        programDir.pop_back();
        // The set-up holds only if this account really may not write here.
        const std::string probe = programDir + "\\probe.txt";
        HANDLE h = CreateFileW(Widen(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        const DWORD error = GetLastError();
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        ASSERT_EQ(h, INVALID_HANDLE_VALUE) << "the program folder is writable: not a standard user";
        ASSERT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));

        wchar_t local[MAX_PATH] = {};
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, local, CSIDL_LOCAL_APPDATA, FALSE));
        localAppData = Narrow(local);
        ClearStoredOptions();
        Registry::DeleteTree(kAutoCadKey);
        support = TempFolder("tovrane-std-support");
        Registry::SeedProfile("R17.1\\ACAD-6001:804\\Profiles\\<<未命名配置>>", support + "\\acad",
                              support + ";C:\\Program Files\\AutoCAD 2008\\support");
    }
    void TearDown() override {
        Registry::DeleteTree(kAutoCadKey);
        RemoveTree(support);
    }
    // Starts and stops protection in a copy started in its own folder, as the
    // shortcuts of an installed copy do; the lines it showed.
    std::vector<std::string> ProtectAndStop() {
        App app({programDir, {}});
        EXPECT_TRUE(app.Window());
        app.Press("开启ACADDOC保护");
        EXPECT_TRUE(app.WaitForCaption("停止ACADDOC保护"));
        app.Press("停止ACADDOC保护");
        EXPECT_TRUE(app.WaitForCaption("开启ACADDOC保护"));
        return app.Messages();
    }
    static size_t Count(const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }

    std::string programDir, localAppData, support;
};

}  // namespace

TEST_F(StandardUser, LogGoesToTheUsersOwnFolderWhenTheProgramFolderIsReadOnly) {
    const std::string own = localAppData + "\\Tovrane\\Log.txt";
    const std::vector<std::string> lines = ProtectAndStop();
    EXPECT_EQ(Count(lines, kNoLogMessage), 0u);
    EXPECT_FALSE(ReadBytes(programDir + "\\Log.txt"));
    const std::string log = ReadBytes(own).value_or("");
    EXPECT_NE(log.find("CreateFile->\"" + support + "\\acad.mnl\" "), std::string::npos) << log;
    EXPECT_NE(log.find("VireRavuzar Begin->\"\" "), std::string::npos);
    EXPECT_NE(log.find("VireRavuzar Stop->\"\" "), std::string::npos);

    // The next run of the same user adds to the same file.
    ProtectAndStop();
    const std::string again = ReadBytes(own).value_or("");
    EXPECT_EQ(again.compare(0, log.size(), log), 0);
    EXPECT_GT(again.size(), log.size());
}

TEST_F(StandardUser, TheWatchMovesAStartupFileInTheUsersSupportFolder) {
    App app({programDir, {}});
    ASSERT_TRUE(app.Window());
    app.Press("开启ACADDOC保护");
    ASSERT_TRUE(app.WaitForCaption("停止ACADDOC保护"));
    ASSERT_TRUE(WriteBytes(support + "\\acaddoc.fas", "FAS4-FILE"));
    EXPECT_TRUE(app.WaitForMessage("发现并处理文件:" + support + "\\acaddoc.fas"));
    EXPECT_EQ(ReadBytes(support + "\\acaddoc.fas_"), std::optional<std::string>("FAS4-FILE"));
    app.Press("停止ACADDOC保护");
    ASSERT_TRUE(app.WaitForCaption("开启ACADDOC保护"));
    const std::string log = ReadBytes(localAppData + "\\Tovrane\\Log.txt").value_or("");
    EXPECT_NE(log.find("KillFile->\"" + support + "\\acaddoc.fas\" "), std::string::npos) << log;
}

// Run after the script has made the user's local application data read-only.
TEST_F(StandardUser, NoWritableLogIsSaidOnce) {
    ASSERT_FALSE(CreateDirectoryW(Widen(localAppData + "\\Tovrane-probe").c_str(), nullptr))
        << "the user's local application data is writable";
    const std::vector<std::string> lines = ProtectAndStop();
    EXPECT_EQ(Count(lines, kNoLogMessage), 1u);
    EXPECT_EQ(Count(lines, "保护完成."), 1u);  // the commands still ran
}

// AutoCAD's program folder, made by the script and owned by root: the sweep
// reads it and finds the virus there, but may not write it. Those files are
// said to need an administrator and left as they are; the user's own files
// are repaired.
TEST_F(StandardUser, TheSweepLeavesTheProgramFolderToAnAdministrator) {
    const std::string acad = "C:\\Program Files\\Autodesk\\AutoCAD 2024";
    const std::string ai = acad + "\\Support\\ai_utils.lsp", logo = acad + "\\Help\\logo.gif";
    const std::optional<std::string> aiBytes = ReadBytes(ai), logoBytes = ReadBytes(logo);
    ASSERT_TRUE(aiBytes && logoBytes) << "the script makes AutoCAD's program folder";
    const std::string user = TempFolder("tovrane-std-sweep");
    const std::string mnl = "(defun ai_menu () 1)\r\n(princ)\r\n";
    const std::string virus =
        "(vl-file-copy (findfile \"acad.mnl\") (strcat (getvar \"dwgprefix\") \"acaddoc.lsp\"))";
    ASSERT_TRUE(WriteBytes(user + "\\acad.mnl", mnl + virus + "\r\n"));
    const std::string profile = "R24.3\\ACAD-7101:804\\Profiles\\<<未命名配置>>";
    Registry::SeedProfile(profile, user + "\\acad", user + ";" + acad + "\\Support");
    Registry::SetString("SOFTWARE\\Autodesk\\AutoCAD\\R24.3\\ACAD-7101:804", "Location", acad,
                        REG_SZ, HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);

    const ScanResult r = RunScan("--sweep --repair --manifest m.txt", user);
    Registry::DeleteTree("SOFTWARE\\Autodesk", HKEY_LOCAL_MACHINE);
    EXPECT_EQ(r.code, 2u) << r.raw;
    // The system's own words follow.
    const auto has = [&](const std::string& start) {
        return std::any_of(r.lines.begin(), r.lines.end(),
                           [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(has("    not repaired: needs an administrator (its folder cannot be written: "))
        << r.raw;
    EXPECT_TRUE(
        has("    not repaired: needs an administrator (it cannot be renamed to " + logo + "_: "))
        << r.raw;
    EXPECT_EQ(ReadBytes(ai), aiBytes);
    EXPECT_EQ(ReadBytes(logo), logoBytes);
    EXPECT_FALSE(ReadBytes(ai + ".tovrane-new"));
    // The user's own file is repaired.
    EXPECT_EQ(ReadBytes(user + "\\acad.mnl"), std::optional<std::string>(mnl + "\r\n"));
    EXPECT_EQ(ReadBytes(user + "\\acad.mnl_"), std::optional<std::string>(mnl + virus + "\r\n"));
    RemoveTree(user);
}
