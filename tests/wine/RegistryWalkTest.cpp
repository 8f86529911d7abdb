// The registry walk on the real registry of the test prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/MainState.h"
#include "discovery/Report.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Platform.h"

using plat::win32::Widen;

namespace {

const char kRoot[] = "Software\\Autodesk\\AutoCAD";

void SetString(const std::string& key, const std::string& name, DWORD type,
               const std::string& value) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Widen(key).c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &h, nullptr),
              ERROR_SUCCESS);
    const std::wstring w = Widen(value);
    RegSetValueExW(h, Widen(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(w.c_str()),
                   static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
}

void SetDword(const std::string& key, const std::string& name, DWORD value) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Widen(key).c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(h, Widen(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
    RegCloseKey(h);
}

std::string Profile(const std::string& release, const std::string& product,
                    const std::string& profile) {
    return std::string(kRoot) + "\\" + release + "\\" + product + "\\Profiles\\" + profile;
}

struct RealRegistryWalk : ::testing::Test {
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, Widen(kRoot).c_str()); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, Widen(kRoot).c_str()); }

    void AddProfile(const std::string& release, const std::string& product,
                    const std::string& profile, const std::string& menu, const std::string& acad) {
        const std::string p = Profile(release, product, profile);
        SetString(p + "\\General Configuration", "MenuFile", REG_EXPAND_SZ, menu);
        SetString(p + "\\General", "ACAD", REG_EXPAND_SZ, acad);
    }

    void Scan() {
        ScanInstalls({registry, userProfile, options}, installs, count);
    }

    plat::win32::Win32Registry registry{HKEY_CURRENT_USER};
    std::string userProfile = "C:\\users\\张工";
    TOptions options;
    TCADInstallInfList installs;
    std::int32_t count = -1;
};

}  // namespace

TEST_F(RealRegistryWalk, ReadsProfilesInEnumerationOrderWithValuesUnexpanded) {
    // Created out of order: the registry enumerates sub-keys sorted by name.
    AddProfile("R18.0", "ACAD-8001:804", "天正建筑",
               "%USERPROFILE%\\AppData\\Roaming\\Autodesk\\AutoCAD 2010\\R18.0\\chs\\support\\acad",
               "%USERPROFILE%\\AppData\\Roaming\\Autodesk\\AutoCAD 2010\\R18.0\\chs\\support;"
               "C:\\Program Files\\AutoCAD 2010\\support");
    AddProfile("R18.0", "ACAD-8001:804", "<<未命名配置>>", "C:\\cad2010\\support\\acad",
               "C:\\Program Files\\AutoCAD 2010\\support;;");
    AddProfile("R17.1", "ACAD-6001:804", "<<Unnamed Profile>>", "C:\\cad2008\\support\\acad",
               "C:\\Program Files\\AutoCAD 2008\\support");
    Scan();

    ASSERT_EQ(count, 3);
    EXPECT_EQ(installs[0].ReleaseKey, "R17.1");
    EXPECT_EQ(installs[0].VersionName, "AUTOCAD 2008");
    EXPECT_EQ(installs[1].ProfileName, "<<未命名配置>>");
    EXPECT_EQ(installs[1].SearchPath, "C:\\Program Files\\AutoCAD 2010\\support\r\r");
    EXPECT_EQ(installs[2].ProfileName, "天正建筑");
    EXPECT_EQ(installs[2].SupportDir,
              "C:\\users\\张工\\AppData\\Roaming\\Autodesk\\AutoCAD 2010\\R18.0\\chs\\support");
    EXPECT_EQ(installs[2].VersionYear, "2010");
    EXPECT_EQ(installs[2].GuardYearDocLsp.FileName, "acad2010doc.lsp");
}

TEST_F(RealRegistryWalk, PlainStringsAndMissingPiecesAsInMemory) {
    const std::string p = Profile("R17.1", "ACAD-6001:804", "p");
    SetString(p + "\\General Configuration", "MenuFile", REG_SZ, "D:\\x\\acad");
    SetString(std::string(kRoot) + "\\R17.1\\ACAD-6001:804\\Profiles\\q\\General", "ACAD", REG_SZ,
              "D:\\AutoCAD 2008\\x");  // no General Configuration: skipped
    SetString(std::string(kRoot) + "\\R17.2\\ACAD-7001:804\\NotProfiles\\z", "x", REG_SZ, "");
    Scan();
    ASSERT_EQ(count, 1);
    EXPECT_EQ(installs[0].SupportDir, "D:\\x");
    EXPECT_EQ(installs[0].VersionName, "");
    EXPECT_EQ(installs[0].SearchPath, "");
}

TEST_F(RealRegistryWalk, NoAutoCadKeyFindsNothingAndCreatesNothing) {
    Scan();
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(registry.KeyExists(kRoot));
}

TEST_F(RealRegistryWalk, LongValueIsReadWhole) {
    const std::string folder = "D:\\" + std::string(3000, 'y') + "\\AutoCAD 2009";
    AddProfile("R17.2", "ACAD-7001:804", "p", folder + "\\acad", folder + "\\support");
    Scan();
    ASSERT_EQ(count, 1);
    EXPECT_EQ(installs[0].SupportDir, folder);
    EXPECT_EQ(installs[0].SearchPath, folder + "\\support");
}

TEST_F(RealRegistryWalk, DwordWhereTextIsExpectedIsAnError) {
    const std::string p = Profile("R17.1", "ACAD-6001:804", "p");
    SetDword(p + "\\General Configuration", "MenuFile", 1);
    try {
        Scan();
        FAIL() << "expected an error";
    } catch (const plat::Error& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'MenuFile'");
    }
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(installs.empty());
}
