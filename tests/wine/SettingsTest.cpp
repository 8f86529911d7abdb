// The startup shortcut and the options on the real shell and registry.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include "platform/win32/ComPtr.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Platform.h"
#include "settings/Link.h"
#include "settings/Options.h"
#include "tests/common/Harness.h"

using plat::win32::ComPtr;
using plat::win32::Narrow;
using plat::win32::Widen;

namespace {

struct Com {
    Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~Com() { CoUninitialize(); }
};

struct LinkInfo {
    std::string target, arguments, workFolder;
};

// Reads a .lnk back through the shell link object.
std::optional<LinkInfo> ReadLink(const std::string& path) {
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.PutVoid())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid())) ||
        FAILED(file->Load(Widen(path).c_str(), STGM_READ)))
        return std::nullopt;
    wchar_t buf[MAX_PATH] = {};
    LinkInfo info;
    link->GetPath(buf, MAX_PATH, nullptr, 0);
    info.target = Narrow(buf);
    link->GetArguments(buf, MAX_PATH);
    info.arguments = Narrow(buf);
    link->GetWorkingDirectory(buf, MAX_PATH);
    info.workFolder = Narrow(buf);
    return info;
}

struct RealLink : ::testing::Test {
    void SetUp() override {
        // A target outside C:\ would be recorded through Wine's Z: drive, and
        // Wine reads a link's target back through the ANSI code page: keep it ASCII.
        dir = "C:\\tovrane-link-test";
        CreateDirectoryW(Widen(dir).c_str(), nullptr);
        exe = dir + "\\Tovrane.exe";
        CopyFileW(Widen(e2e::App::ExePath()).c_str(), Widen(exe).c_str(), FALSE);
        DeleteFileW(Widen(Link()).c_str());
    }
    void TearDown() override {
        DeleteFileW(Widen(Link()).c_str());
        e2e::RemoveTree(dir);
    }
    std::string Link() { return GetSpecialFolder(shell, plat::kStartupFolder) + "\\Tovrane.lnk"; }

    Com com;
    plat::win32::Win32Shell shell;
    plat::win32::Win32Files files{plat::PathRule::Windows};
    std::string dir, exe;
};

}  // namespace

TEST_F(RealLink, StartupShortcutIsARealShellLink) {
    const std::string startup = GetSpecialFolder(shell, plat::kStartupFolder);
    EXPECT_NE(startup.find("StartUp"), std::string::npos) << startup;
    EXPECT_NE(startup.back(), '\\');

    ASSERT_TRUE(CreateStartupLink(shell, exe, "", dir + "\\", "Tovrane", true));
    EXPECT_TRUE(StartupLinkExists(shell, files, "Tovrane"));
    std::optional<LinkInfo> info = ReadLink(Link());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->target, exe);
    EXPECT_EQ(info->arguments, "");
    EXPECT_EQ(info->workFolder, dir + "\\");

    // Made again over the old one: replaced.
    const std::string other = dir + "\\Other.exe";
    CopyFileW(Widen(exe).c_str(), Widen(other).c_str(), FALSE);
    ASSERT_TRUE(CreateStartupLink(shell, other, "", dir, "Tovrane", true));
    EXPECT_EQ(ReadLink(Link())->target, other);

    EXPECT_TRUE(DeleteStartupLink(shell, files, "Tovrane"));
    EXPECT_FALSE(StartupLinkExists(shell, files, "Tovrane"));
    EXPECT_FALSE(DeleteStartupLink(shell, files, "Tovrane"));
}

TEST_F(RealLink, LinkIntoAMissingFolderFails) {
    EXPECT_FALSE(CreateShellLink(shell, exe, "", dir, "C:\\no such folder\\x\\Tovrane"));
}

TEST(RealOptions, WrittenAndReadBackFromTheRegistry) {
    e2e::ClearStoredOptions();
    plat::win32::Win32Registry machine(HKEY_LOCAL_MACHINE), user(HKEY_CURRENT_USER);
    TOptions loaded;
    LoadOptions(machine, user, loaded);
    EXPECT_TRUE(loaded.AutoKill);  // first run
    EXPECT_FALSE(loaded.AutoStart || loaded.AutoProtect || loaded.AutoHide);

    TOptions saved;
    saved.AutoStart = saved.AutoHide = true;
    SaveOptions(machine, user, saved);
    EXPECT_EQ(e2e::Registry::GetDword(kOptionsKey, "AutoStart", HKEY_LOCAL_MACHINE),
              std::optional<DWORD>(1));
    EXPECT_EQ(e2e::Registry::GetDword(kOptionsKey, "AutoKill", HKEY_LOCAL_MACHINE),
              std::optional<DWORD>(0));
    TOptions again;
    LoadOptions(machine, user, again);
    EXPECT_TRUE(again.AutoStart && again.AutoHide);
    EXPECT_FALSE(again.AutoProtect || again.AutoKill);
    e2e::ClearStoredOptions();
}
