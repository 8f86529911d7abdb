// The program as a standard user meets it: installed in a folder that user
// may not write to. Run by scripts/standard-user-test.sh as an unprivileged
// account, with this program and Tovrane.exe in a folder owned by root.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "log/LogFile.h"
#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"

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
