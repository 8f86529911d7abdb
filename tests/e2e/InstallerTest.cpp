// The installer and its uninstaller, run silently as an administrator would.
#include <shlobj.h>

#include <gtest/gtest.h>

#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"

using namespace e2e;
using plat::win32::Widen;

namespace {

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovrane";

bool Exists(const std::string& path) {
    return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool KeyExists(const std::string& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(key).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

}  // namespace

TEST(Installer, InstallsAndUninstallsOnlyItsOwnFiles) {
    ClearStoredOptions();
    const std::string setup = BinDir() + "..\\Tovrane-" TOVRANE_VERSION "-setup.exe";
    ASSERT_TRUE(Exists(setup)) << setup;
    const std::string dir = ShellFolder(CSIDL_PROGRAM_FILES) + "\\Tovrane";
    const std::string menu = ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Tovrane\\Tovrane.lnk";

    ASSERT_EQ(RunAndWait("\"" + setup + "\" /S"), 0u);
    EXPECT_TRUE(Exists(dir + "\\Tovrane.exe"));
    EXPECT_TRUE(Exists(dir + "\\uninstall.exe"));
    // The scanner beside it runs.
    EXPECT_EQ(RunAndWait("\"" + dir + "\\TovraneScan.exe\" --help"), 0u);
    EXPECT_TRUE(Exists(menu)) << menu;
    EXPECT_TRUE(KeyExists(kUninstallKey));

    // The installed program runs and makes files of its own.
    App app({dir, {}, dir + "\\Tovrane.exe"});
    ASSERT_TRUE(app.Window());
    WriteBytes(dir + "\\Log.txt", "\r\nrecord\" \r\n");
    const std::string startup = ShellFolder(CSIDL_STARTUP) + "\\Tovrane.lnk";  // as "应用" makes it
    WriteBytes(startup, "L");

    EXPECT_EQ(RunAndWait("\"" + dir + "\\uninstall.exe\" /S"), 0u);
    // The uninstaller runs on from a copy of itself and asks the program to end.
    EXPECT_TRUE(app.WaitForExit(30s));
    // Its last step is the registry entry.
    EXPECT_TRUE(WaitFor([&] { return !KeyExists(kUninstallKey); }, 30s));
    EXPECT_FALSE(Exists(dir + "\\Tovrane.exe"));
    EXPECT_FALSE(Exists(dir + "\\TovraneScan.exe"));
    EXPECT_TRUE(WaitFor([&] { return !Exists(dir + "\\uninstall.exe"); }, 10s));
    EXPECT_FALSE(Exists(menu));
    EXPECT_FALSE(Exists(startup));
    EXPECT_EQ(ReadBytes(dir + "\\Log.txt"), std::optional<std::string>("\r\nrecord\" \r\n"));
    RemoveTree(dir);
    ClearStoredOptions();
}

TEST(Installer, ThePortableZipHoldsBothPrograms) {
    const auto zip = ReadBytes(BinDir() + "..\\Tovrane-" TOVRANE_VERSION "-portable.zip");
    ASSERT_TRUE(zip);
    auto u16 = [&](size_t at) {
        return static_cast<size_t>(static_cast<unsigned char>((*zip)[at]) |
                                   static_cast<unsigned char>((*zip)[at + 1]) << 8);
    };
    // The names in the central directory, which the end record points to.
    const size_t end = zip->rfind("PK\x05\x06");
    ASSERT_NE(end, std::string::npos);
    std::vector<std::string> names;
    size_t at = u16(end + 16) | u16(end + 18) << 16;
    for (size_t n = u16(end + 10); n > 0 && zip->compare(at, 4, "PK\x01\x02") == 0; --n) {
        names.push_back(zip->substr(at + 46, u16(at + 28)));
        at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Tovrane.exe", "TovraneScan.exe", "README.txt"}));
}
