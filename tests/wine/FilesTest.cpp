// File services on the real Win32 API: code page 936 text, deny-write locks,
// pattern listing.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win32/Wide.h"
#include "platform/win32/Win32Platform.h"
#include "tests/common/Harness.h"

using plat::win32::Widen;

namespace {

std::string RawBytes(const std::string& path) {
    return e2e::ReadBytes(path).value_or("<unreadable>");
}

struct RealFiles : ::testing::Test {
    void SetUp() override {
        dir = e2e::TempFolder("tovrane-files-测试-" + std::to_string(GetCurrentProcessId()));
    }
    void TearDown() override { e2e::RemoveTree(dir); }
    std::string Path(const std::string& name) { return dir + "\\" + name; }

    plat::win32::Win32FileSystem fs;
    std::string dir;
};

}  // namespace

TEST_F(RealFiles, TextIsWrittenAndReadAsCodePage936) {
    fs.WriteText(Path("acad.mnl"), "(princ \"acad.lsp 保护中\")\r\n");
    EXPECT_EQ(RawBytes(Path("acad.mnl")), "(princ \"acad.lsp \xB1\xA3\xBB\xA4\xD6\xD0\")\r\n");
    EXPECT_EQ(fs.ReadText(Path("acad.mnl")), "(princ \"acad.lsp 保护中\")\r\n");
    EXPECT_EQ(fs.ReadFirstByte(Path("acad.mnl")), '(');

    fs.WriteText(Path("empty.lsp"), "");
    EXPECT_EQ(RawBytes(Path("empty.lsp")), "");
    EXPECT_EQ(fs.ReadFirstByte(Path("empty.lsp")), -1);
    EXPECT_TRUE(fs.FileExists(Path("empty.lsp")));
    EXPECT_FALSE(fs.DirExists(Path("empty.lsp")));
    EXPECT_TRUE(fs.DirExists(dir));
    EXPECT_FALSE(fs.FileExists(dir));
}

TEST_F(RealFiles, CreateWritesOnlyWhereNothingIsYet) {
    EXPECT_TRUE(fs.CreateText(Path("acad.mnl"), "(princ \"保护中\")\r\n"));
    EXPECT_EQ(RawBytes(Path("acad.mnl")), "(princ \"\xB1\xA3\xBB\xA4\xD6\xD0\")\r\n");
    // A file of the name, read-only or hidden too, or a folder, stays as it is.
    ASSERT_TRUE(e2e::WriteBytes(Path("acad.lsp"), "(virus)"));
    SetFileAttributesW(Widen(Path("acad.lsp")).c_str(),
                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(CreateDirectoryW(Widen(Path("acaddoc.lsp")).c_str(), nullptr));
    for (const char* name : {"acad.mnl", "acad.lsp", "acaddoc.lsp"})
        EXPECT_FALSE(fs.CreateText(Path(name), "guard")) << name;
    EXPECT_EQ(RawBytes(Path("acad.mnl")), "(princ \"\xB1\xA3\xBB\xA4\xD6\xD0\")\r\n");
    EXPECT_EQ(RawBytes(Path("acad.lsp")), "(virus)");
    EXPECT_TRUE(fs.DirExists(Path("acaddoc.lsp")));
    SetFileAttributesW(Widen(Path("acad.lsp")).c_str(), FILE_ATTRIBUTE_NORMAL);
    // Any other failure is an error with its reason, as for WriteText.
    try {
        fs.CreateText(Path("no\\such.lsp"), "x");
        FAIL() << "expected an error";
    } catch (const plat::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file"), std::string::npos) << e.what();
    }
}

TEST_F(RealFiles, WriteIntoMissingFolderThrowsWithTheReason) {
    try {
        fs.WriteText(Path("no\\such.lsp"), "x");
        FAIL() << "expected an error";
    } catch (const plat::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file"), std::string::npos) << e.what();
    }
}

TEST_F(RealFiles, LockDeniesOthersWriteDeleteAndRenameUntilClosed) {
    ASSERT_TRUE(e2e::WriteBytes(Path("acaddoc.lsp"), "(virus)"));
    {
        plat::FileLock lock = fs.OpenDenyWrite(Path("acaddoc.lsp"));
        ASSERT_TRUE(lock.Valid());

        const e2e::ChangeAttempts a = e2e::TryToChange(Path("acaddoc.lsp"));
        EXPECT_EQ(a.write, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(a.rename, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(e2e::TryToDelete(Path("acaddoc.lsp")),
                  static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(fs.Delete(Path("acaddoc.lsp")));

        // Readers still get in, and a second lock shares the same way.
        EXPECT_EQ(fs.ReadText(Path("acaddoc.lsp")), "(virus)");
        plat::FileLock second = fs.OpenDenyWrite(Path("acaddoc.lsp"));
        EXPECT_TRUE(second.Valid());
        EXPECT_TRUE(second.Close());
        EXPECT_FALSE(second.Close());
    }
    EXPECT_TRUE(fs.RenameFile(Path("acaddoc.lsp"), Path("moved.lsp")));
    EXPECT_TRUE(fs.Delete(Path("moved.lsp")));
}

TEST_F(RealFiles, FileHeldForWritingByAnotherCannotBeReadOrLocked) {
    ASSERT_TRUE(e2e::WriteBytes(Path("held.lsp"), "x"));
    plat::win32::FileHandle other = e2e::HoldExclusively(Path("held.lsp"));
    ASSERT_TRUE(other.Valid());
    EXPECT_THROW(fs.ReadFirstByte(Path("held.lsp")), plat::Error);
    EXPECT_THROW(fs.ReadText(Path("held.lsp")), plat::Error);
    EXPECT_FALSE(fs.OpenDenyWrite(Path("held.lsp")).Valid());
    EXPECT_FALSE(fs.OpenDenyWrite(Path("missing.lsp")).Valid());
}

TEST_F(RealFiles, ListingTakesEveryAttributeButOnlyLongNameMatches) {
    ASSERT_TRUE(e2e::WriteBytes(Path("a.lsp"), "1"));
    ASSERT_TRUE(e2e::WriteBytes(Path("hidden.lsp"), "1"));
    SetFileAttributesW(Widen(Path("hidden.lsp")).c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
    CreateDirectoryW(Widen(Path("folder.lsp")).c_str(), nullptr);
    ASSERT_TRUE(e2e::WriteBytes(Path("acad.lsp_"), "1"));
    ASSERT_TRUE(e2e::WriteBytes(Path("b.lspx"), "1"));
    ASSERT_TRUE(e2e::WriteBytes(Path("中文.LSP"), "1"));

    std::vector<std::string> names = fs.ListNames(dir + "\\*.lsp");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.lsp", "folder.lsp", "hidden.lsp", "中文.LSP"}));
    EXPECT_TRUE(fs.ListNames(Path("none\\*.lsp")).empty());
}

TEST_F(RealFiles, AppendTrialLeavesNothingBehindAndSeesWhatBlocksAWrite) {
    EXPECT_TRUE(fs.CanAppend(Path("Log.txt")));
    EXPECT_FALSE(fs.FileExists(Path("Log.txt")));  // the trial file went with its handle
    ASSERT_TRUE(e2e::WriteBytes(Path("old.txt"), "old"));
    EXPECT_TRUE(fs.CanAppend(Path("old.txt")));
    EXPECT_EQ(RawBytes(Path("old.txt")), "old");
    HANDLE other = CreateFileW(Widen(Path("old.txt")).c_str(), GENERIC_READ, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(fs.CanAppend(Path("old.txt")));
    CloseHandle(other);
    EXPECT_FALSE(fs.CanAppend(Path("no\\Log.txt")));

    EXPECT_TRUE(fs.CreateDirs(Path("a\\b")));
    EXPECT_TRUE(fs.DirExists(Path("a\\b")));
    EXPECT_TRUE(fs.CreateDirs(Path("a\\b")));  // already there
    RemoveDirectoryW(Widen(Path("a\\b")).c_str());
}

TEST(RealEnvironment, ReadsVariablesAndProgramPath) {
    plat::win32::Win32Environment env;
    SetEnvironmentVariableW(L"TOVRANE_TEST_VAR", Widen("值").c_str());
    EXPECT_EQ(env.GetVar("TOVRANE_TEST_VAR"), std::optional<std::string>("值"));
    SetEnvironmentVariableW(L"TOVRANE_TEST_VAR", L"");
    EXPECT_EQ(env.GetVar("TOVRANE_TEST_VAR"), std::optional<std::string>(""));
    SetEnvironmentVariableW(L"TOVRANE_TEST_VAR", nullptr);
    EXPECT_EQ(env.GetVar("TOVRANE_TEST_VAR"), std::nullopt);
    const std::string exe = env.ExeFilePath();
    EXPECT_EQ(exe.substr(exe.size() - 14), "wine_tests.exe");
}
