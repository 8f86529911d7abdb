// The installer and its uninstaller, run silently as an administrator would.
#include <shlobj.h>

#include <gtest/gtest.h>

#include "platform/Text.h"
#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"

using namespace e2e;
using plat::win32::Widen;

namespace {

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovrane";
const char kEventSourceKey[] =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Tovrane";

// A value of the event source's key, with its type.
std::optional<std::pair<DWORD, std::wstring>> SourceValue(const wchar_t* name) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(kEventSourceKey).c_str(), 0, KEY_READ, &h) !=
        ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, size = 0;
    std::wstring data(512, L'\0');
    size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    const LONG rc =
        RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS) return std::nullopt;
    if (type == REG_DWORD)
        return std::make_pair(type, std::to_wstring(*reinterpret_cast<DWORD*>(data.data())));
    data.resize(size / sizeof(wchar_t));
    while (!data.empty() && data.back() == L'\0') data.pop_back();
    return std::make_pair(type, data);
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool KeyExists(const std::string& key, HKEY root = HKEY_LOCAL_MACHINE) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, Widen(key).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

// The default value of a key under HKEY_CLASSES_ROOT.
std::string ClassesText(const std::string& key) {
    wchar_t data[1024] = {};
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CLASSES_ROOT, Widen(key).c_str(), nullptr, RRF_RT_REG_SZ, nullptr, data,
                     &size) != ERROR_SUCCESS)
        return std::string();
    return plat::win32::Narrow(data);
}

const char* const kExplorerKeys[] = {"Drive\\shell\\TovraneScan", "Directory\\shell\\TovraneScan"};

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
    // The event source: the installed program's message table, three types.
    EXPECT_EQ(
        SourceValue(L"EventMessageFile"),
        std::make_optional(std::make_pair(DWORD{REG_EXPAND_SZ}, Widen(dir + "\\Tovrane.exe"))));
    EXPECT_EQ(SourceValue(L"TypesSupported"),
              std::make_optional(std::make_pair(DWORD{REG_DWORD}, std::wstring(L"7"))));
    // "用 Tovrane 扫描" on drives and folders; its command scans a folder whose
    // name holds spaces and Chinese characters, and says what it found in Chinese.
    for (const char* key : kExplorerKeys) {
        EXPECT_EQ(ClassesText(key), "用 Tovrane 扫描") << key;
        const std::string command = ClassesText(std::string(key) + "\\command");
        EXPECT_EQ(command, "\"" + dir + "\\TovraneScan.exe\" --lang zh --pause \"%1\\.\"") << key;
    }
    const std::string folder = TempFolder("tovrane 工程 图纸");
    WriteBytes(folder + "\\acad.lsp", "(vl-file-copy \"x\" \"acad.lsp\")");
    const std::string command = ClassesText("Directory\\shell\\TovraneScan\\command");
    const Captured run = RunCapturing(text::ReplaceAll(command, "%1", folder), folder);
    EXPECT_EQ(run.code, 1u) << run.output;
    const std::string said = plat::win32::FromGbk(run.output);
    EXPECT_NE(said.find("正在扫描 " + folder + "\r\n"), std::string::npos) << said;
    EXPECT_NE(said.find("发现可疑文件: " + folder + "\\acad.lsp"), std::string::npos) << said;
    EXPECT_NE(said.find("按任意键关闭"), std::string::npos) << said;
    RemoveTree(folder);

    // The Group Policy template and the fleet scripts beside the programs.
    for (const char* file :
         {"PolicyDefinitions\\Tovrane.admx", "PolicyDefinitions\\en-US\\Tovrane.adml",
          "PolicyDefinitions\\zh-CN\\Tovrane.adml", "deploy\\Detect-TovraneFindings.ps1",
          "deploy\\Tovrane-Subscription.xml"})
        EXPECT_TRUE(Exists(dir + "\\" + file)) << file;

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
    EXPECT_FALSE(KeyExists(kEventSourceKey));
    for (const char* key : kExplorerKeys) EXPECT_FALSE(KeyExists(key, HKEY_CLASSES_ROOT)) << key;
    EXPECT_FALSE(Exists(dir + "\\PolicyDefinitions"));
    EXPECT_FALSE(Exists(dir + "\\deploy"));
    EXPECT_EQ(ReadBytes(dir + "\\Log.txt"), std::optional<std::string>("\r\nrecord\" \r\n"));
    RemoveTree(dir);
    ClearStoredOptions();
}

TEST(Installer, ThePortableZipHoldsBothProgramsThePolicyTemplateAndTheScripts) {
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
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "Tovrane.exe", "TovraneScan.exe", "README.txt", "PolicyDefinitions/Tovrane.admx",
                  "PolicyDefinitions/en-US/Tovrane.adml", "PolicyDefinitions/zh-CN/Tovrane.adml",
                  "deploy/Detect-TovraneFindings.ps1", "deploy/Detect-TovraneInstalled.ps1",
                  "deploy/Remediate-TovraneFindings.ps1", "deploy/Tovrane-Subscription.xml"}));
}
