// Other users' registry hives on the real registry: a hive file made with
// RegSaveKeyW, loaded under HKEY_USERS and unloaded again, a damaged and a
// missing file, and the hive of a user who is logged on.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/Wide.h"
#include "platform/win32/Win32Hives.h"
#include "tests/common/Files.h"

using namespace e2e;
using plat::win32::Widen;

namespace {

const char kSid[] = "S-1-5-21-900-900-900-1234";
const wchar_t kSource[] = L"Software\\TovraneHiveTest";
const char kProfile[] = "Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\Profiles\\李工";

// RegSaveKeyW needs the backup privilege (Wine checks it too).
bool EnableBackupPrivilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    TOKEN_PRIVILEGES tp = {};
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    const bool ok = LookupPrivilegeValueW(nullptr, L"SeBackupPrivilege", &tp.Privileges[0].Luid) &&
                    AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr) &&
                    GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    return ok;
}

bool UsersKeyExists(const std::wstring& name) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_USERS, name.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

struct Hives : ::testing::Test {
    void SetUp() override {
        dir = TempFolder("tovrane-hive-user");
        RegDeleteTreeW(HKEY_CURRENT_USER, kSource);
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kSource);
        RemoveTree(dir);
    }
    // NTUSER.DAT in dir: a hive holding one AutoCAD profile, saved from a
    // key of this user's registry.
    bool MakeHiveFile() {
        HKEY key = nullptr;
        const std::wstring general = std::wstring(kSource) + L"\\" + Widen(kProfile) + L"\\General";
        if (RegCreateKeyExW(HKEY_CURRENT_USER, general.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        const std::wstring acad = L"%USERPROFILE%\\support";
        RegSetValueExW(key, L"ACAD", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(acad.c_str()),
                       static_cast<DWORD>((acad.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        if (!EnableBackupPrivilege() ||
            RegOpenKeyExW(HKEY_CURRENT_USER, kSource, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        const LONG rc = RegSaveKeyW(key, Widen(dir + "\\NTUSER.DAT").c_str(), nullptr);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS;
    }
    std::string dir;
};

}  // namespace

TEST_F(Hives, AHiveFileIsLoadedReadAndUnloadedAgain) {
    ASSERT_TRUE(MakeHiveFile());
    const std::wstring loadedName = Widen(std::string("TovraneScan-") + kSid);
    plat::win32::Win32HiveLoader loader;
    {
        std::string problem;
        auto hive = loader.Open(kSid, dir, problem);
        ASSERT_TRUE(hive) << problem;
        EXPECT_TRUE(hive->FromFile());
        EXPECT_TRUE(UsersKeyExists(loadedName));
        auto general = hive->Root().OpenKey(std::string(kProfile) + "\\General", false);
        ASSERT_TRUE(general);
        EXPECT_EQ(general->ReadText("ACAD"), std::optional<std::string>("%USERPROFILE%\\support"));
    }
    EXPECT_FALSE(UsersKeyExists(loadedName));
    // The file is free again: it loads a second time.
    std::string problem;
    EXPECT_TRUE(loader.Open(kSid, dir, problem)) << problem;
    EXPECT_FALSE(UsersKeyExists(loadedName));
}

TEST_F(Hives, ADamagedOrMissingHiveIsRefusedWithTheReason) {
    plat::win32::Win32HiveLoader loader;
    std::string problem;
    EXPECT_FALSE(loader.Open(kSid, dir, problem));  // no NTUSER.DAT
    EXPECT_FALSE(problem.empty());
    ASSERT_TRUE(WriteBytes(dir + "\\NTUSER.DAT", std::string(4096, 'x')));
    problem.clear();
    EXPECT_FALSE(loader.Open(kSid, dir, problem));
    // "The system has attempted to load or restore a file into the registry,
    // but the specified file is not in a registry file format." (Wine leaves
    // an empty key of that name behind; Windows does not.)
    EXPECT_NE(problem.find("registry"), std::string::npos) << problem;
}

TEST_F(Hives, ALoggedOnUsersHiveIsTheOneUnderHkeyUsers) {
    // This user's own SID, as HKEY_USERS lists it.
    std::string sid;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD len = 256;
        if (RegEnumKeyExW(HKEY_USERS, i, name, &len, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        const std::string n = plat::win32::Narrow(std::wstring(name, len));
        if (n.rfind("S-1-5-21-", 0) == 0 && n.find("_Classes") == std::string::npos) sid = n;
    }
    ASSERT_FALSE(sid.empty());
    ASSERT_TRUE(MakeHiveFile());  // in this user's registry, so seen through the hive
    plat::win32::Win32HiveLoader loader;
    std::string problem;
    auto hive = loader.Open(sid, "C:\\nowhere", problem);
    ASSERT_TRUE(hive) << problem;
    EXPECT_FALSE(hive->FromFile());
    EXPECT_TRUE(hive->Root().KeyExists(plat::win32::Narrow(kSource) + "\\" + kProfile));
}
