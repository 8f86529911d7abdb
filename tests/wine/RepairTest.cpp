// What the repair takes from the real Win32 API: the atomic replace that
// keeps the original as the backup (attributes, read-only, long paths, a file
// another handle holds open), the registry's text values, and the machine's
// registry in its 64-bit view with WOW6432Node below it.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>

#include "discovery/RegistryWalk.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Platform.h"
#include "scan/Repair.h"
#include "tests/common/Harness.h"

using plat::win32::Widen;

namespace {

struct RealReplace : ::testing::Test {
    void SetUp() override { dir = e2e::TempFolder("tovrane-replace-修复"); }
    void TearDown() override {
        for (const char* name : {"ai_utils.lsp", "ai_utils.lsp_", "ai_utils.lsp.tovrane-new"})
            SetFileAttributesW((L"\\\\?\\" + Widen(dir + "\\" + name)).c_str(),
                               FILE_ATTRIBUTE_NORMAL);
        e2e::RemoveTree(dir);
    }
    DWORD Attributes(const std::string& path) {
        return GetFileAttributesW((L"\\\\?\\" + Widen(path)).c_str());
    }
    plat::win32::Win32Files fs{plat::PathRule::Exact};
    std::string dir;
};

}  // namespace

TEST_F(RealReplace, TheNewTextTakesTheNameAndTheOriginalIsTheBackupBothWithItsAttributes) {
    const DWORD guarded = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
    for (const DWORD attributes : {DWORD{FILE_ATTRIBUTE_ARCHIVE}, guarded}) {
        const std::string a = dir + "\\ai_utils.lsp";
        ASSERT_TRUE(e2e::WriteBytes(a, "(defun ai () 1)\r\n(virus)\r\n"));
        ASSERT_TRUE(SetFileAttributesW(Widen(a).c_str(), attributes));
        const scan::TempFile temp = scan::WriteBeside(fs, a, "(defun ai () 1)\r\n\r\n");
        ASSERT_TRUE(temp.result.Ok()) << temp.result.text;
        EXPECT_EQ(temp.path, a + ".tovrane-new");
        const plat::IoResult r = scan::PutInPlace(fs, a, temp, a + "_");
        ASSERT_TRUE(r.Ok()) << r.text;
        EXPECT_EQ(e2e::ReadBytes(a), std::optional<std::string>("(defun ai () 1)\r\n\r\n"));
        EXPECT_EQ(e2e::ReadBytes(a + "_"),
                  std::optional<std::string>("(defun ai () 1)\r\n(virus)\r\n"));
        EXPECT_EQ(Attributes(a) & guarded, attributes & guarded);
        EXPECT_EQ(Attributes(a + "_") & guarded, attributes & guarded);
        EXPECT_EQ(Attributes(temp.path), INVALID_FILE_ATTRIBUTES);
        SetFileAttributesW(Widen(a).c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesW(Widen(a + "_").c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Widen(a + "_").c_str());
    }
}

// AutoCAD (or Tovrane's protection) holds the file open for reading: the
// replace is refused as a sharing violation and nothing is half-written.
TEST_F(RealReplace, AFileHeldOpenIsLockedAndNothingChanges) {
    const std::string a = dir + "\\ai_utils.lsp";
    ASSERT_TRUE(e2e::WriteBytes(a, "(virus)"));
    SetFileAttributesW(Widen(a).c_str(), FILE_ATTRIBUTE_READONLY);
    const plat::win32::FileHandle held(CreateFileW(Widen(a).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                   nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.Valid());
    const scan::TempFile temp = scan::WriteBeside(fs, a, "()");
    ASSERT_TRUE(temp.result.Ok());
    const plat::IoResult r = scan::PutInPlace(fs, a, temp, a + "_");
    EXPECT_EQ(r.status, plat::IoStatus::Locked) << r.text;
    EXPECT_EQ(e2e::ReadBytes(a), std::optional<std::string>("(virus)"));
    EXPECT_EQ(Attributes(a) & FILE_ATTRIBUTE_READONLY, DWORD{FILE_ATTRIBUTE_READONLY});
    EXPECT_EQ(Attributes(a + "_"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Attributes(temp.path), INVALID_FILE_ATTRIBUTES);
}

TEST_F(RealReplace, ATakenBackupNameAndALongPath) {
    const std::string a = dir + "\\ai_utils.lsp";
    ASSERT_TRUE(e2e::WriteBytes(a, "(virus)"));
    ASSERT_TRUE(e2e::WriteBytes(a + "_", "an older backup"));
    const scan::TempFile temp = scan::WriteBeside(fs, a, "()");
    EXPECT_EQ(scan::PutInPlace(fs, a, temp, a + "_").status, plat::IoStatus::Exists);
    EXPECT_EQ(e2e::ReadBytes(a + "_"), std::optional<std::string>("an older backup"));
    EXPECT_EQ(e2e::ReadBytes(a), std::optional<std::string>("(virus)"));

    std::string deep = dir;
    while (deep.size() < 300) {
        deep += "\\很长的文件夹名字-long-folder-name";
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Widen(deep)).c_str(), nullptr));
    }
    const std::string b = deep + "\\acad.mnl";
    ASSERT_TRUE(e2e::WriteBytes("\\\\?\\" + b, "(menu)(virus)"));
    const scan::TempFile deepTemp = scan::WriteBeside(fs, b, "(menu)");
    ASSERT_TRUE(deepTemp.result.Ok()) << deepTemp.result.text;
    ASSERT_TRUE(scan::PutInPlace(fs, b, deepTemp, b + "_").Ok());
    EXPECT_EQ(e2e::ReadBytes("\\\\?\\" + b), std::optional<std::string>("(menu)"));
    EXPECT_EQ(e2e::ReadBytes("\\\\?\\" + b + "_"), std::optional<std::string>("(menu)(virus)"));
}

namespace {

const char kSuite[] = "Software\\Tovrane-test\\Dialogs\\Appload\\Startup";

struct RealValues : ::testing::Test {
    void SetUp() override { e2e::Registry::DeleteTree("Software\\Tovrane-test"); }
    void TearDown() override {
        e2e::Registry::DeleteTree("Software\\Tovrane-test");
        e2e::Registry::DeleteTree("SOFTWARE\\Tovrane-test", HKEY_LOCAL_MACHINE);
        e2e::Registry::DeleteTree("SOFTWARE\\WOW6432Node\\Tovrane-test", HKEY_LOCAL_MACHINE);
    }
    plat::win32::Win32Registry user{HKEY_CURRENT_USER};
};

}  // namespace

TEST_F(RealValues, TextValuesAreListedWrittenAndDeletedWithTheirTypes) {
    e2e::Registry::SetString(kSuite, "NumStartup", "2", REG_SZ);
    e2e::Registry::SetString(kSuite, "1Startup", "C:\\工具\\a.lsp", REG_SZ);
    e2e::Registry::SetString(kSuite, "2Startup", "%APPDATA%\\b.lsp", REG_EXPAND_SZ);
    e2e::Registry::SetDword(kSuite, "Count", 3);
    {
        const auto key = user.OpenKey(kSuite, false);
        ASSERT_TRUE(key);
        // In the registry's order, which is not the order they were made in.
        std::map<std::string, plat::RegType> values;
        for (const plat::RegValueInfo& v : key->Values()) values[v.name] = v.type;
        EXPECT_EQ(values,
                  (std::map<std::string, plat::RegType>{{"NumStartup", plat::RegType::Text},
                                                        {"1Startup", plat::RegType::Text},
                                                        {"2Startup", plat::RegType::ExpandText},
                                                        {"Count", plat::RegType::Int}}));
        // Opened for reading only.
        EXPECT_FALSE(key->WriteText("1Startup", "x", false));
        EXPECT_FALSE(key->DeleteValue("2Startup"));
    }
    const auto key = user.OpenKey(kSuite, true);
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->WriteText("1Startup", "C:\\工具\\c.lsp", true));
    EXPECT_TRUE(key->DeleteValue("2Startup"));
    EXPECT_TRUE(key->DeleteValue("3Startup"));  // not there: gone all the same
    EXPECT_EQ(
        e2e::Registry::GetString(kSuite, "1Startup"),
        std::make_optional(std::make_pair(DWORD{REG_EXPAND_SZ}, std::string("C:\\工具\\c.lsp"))));
    EXPECT_EQ(e2e::Registry::GetString(kSuite, "2Startup"), std::nullopt);
}

// A 32-bit program reads HKLM\SOFTWARE as WOW6432Node unless it asks for the
// 64-bit view: there both the 64-bit key and WOW6432Node are seen.
TEST_F(RealValues, TheMachinesInstallFoldersInBothViews) {
    TCADInstallInf r;
    r.ReleaseKey = "R24.3";
    r.ProductKey = "ACAD-7101:804";
    const std::string key = "SOFTWARE\\Autodesk\\AutoCAD\\R24.3\\ACAD-7101:804";
    e2e::Registry::SetString(key, "Location", "C:\\Program Files\\Autodesk\\AutoCAD 2024", REG_SZ,
                             HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
    plat::win32::Win32Registry machine(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
    EXPECT_EQ(FindInstallFolder(machine, r).folder, "C:\\Program Files\\Autodesk\\AutoCAD 2024");
    e2e::Registry::DeleteTree(key, HKEY_LOCAL_MACHINE);

    r.Lt = true;
    r.ReleaseKey = "R30";
    r.ProductKey = "ACADLT-7107:804";
    const std::string lt = "SOFTWARE\\Autodesk\\AutoCAD LT\\R30\\ACADLT-7107:804";
    e2e::Registry::SetString(lt, "AcadLocation", "C:\\Program Files (x86)\\AutoCAD LT 2024\\",
                             REG_SZ, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
    EXPECT_EQ(FindInstallFolder(machine, r).folder, "C:\\Program Files (x86)\\AutoCAD LT 2024");
    e2e::Registry::DeleteTree("SOFTWARE\\WOW6432Node\\Autodesk\\AutoCAD LT\\R30",
                              HKEY_LOCAL_MACHINE);
}
