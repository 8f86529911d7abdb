// The registry walk on the real registry of the test prefix.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include "discovery/RegistryWalk.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Platform.h"
#include "session/Session.h"
#include "tests/common/Harness.h"

namespace {

std::string Profile(const std::string& release, const std::string& product,
                    const std::string& profile) {
    return std::string(kAutoCadKey) + "\\" + release + "\\" + product + "\\Profiles\\" + profile;
}

// Replaces the key's access list (in SDDL); false when it could not.
bool SetAccess(const std::string& key, const wchar_t* sddl) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, plat::win32::Widen(key).c_str(), 0, WRITE_DAC, &h) !=
        ERROR_SUCCESS)
        return false;
    PSECURITY_DESCRIPTOR sd = nullptr;
    bool ok =
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr) &&
        RegSetKeySecurity(h, DACL_SECURITY_INFORMATION, sd) == ERROR_SUCCESS;
    LocalFree(sd);
    RegCloseKey(h);
    return ok;
}
// Everyone may do everything; the same, less listing sub-keys and reading values.
const wchar_t kEveryoneAll[] = L"D:(A;;KA;;;WD)";
const wchar_t kEveryoneDeniedRead[] = L"D:(D;;0x9;;;WD)(A;;KA;;;WD)";

struct RealRegistryWalk : ::testing::Test {
    void SetUp() override { e2e::Registry::DeleteTree(kAutoCadKey); }
    void TearDown() override {
        SetAccess(std::string(kAutoCadKey) + "\\R18.0", kEveryoneAll);
        e2e::Registry::DeleteTree(kAutoCadKey);
    }

    void AddProfile(const std::string& release, const std::string& product,
                    const std::string& profile, const std::string& menu, const std::string& acad) {
        e2e::Registry::SeedProfile(release + "\\" + product + "\\Profiles\\" + profile, menu, acad);
    }

    void Scan() { ScanInstalls({registry, userProfile, options}, installs, count); }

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
    e2e::Registry::SetString(p + "\\General Configuration", "MenuFile", "D:\\x\\acad", REG_SZ);
    e2e::Registry::SetString(
        std::string(kAutoCadKey) + "\\R17.1\\ACAD-6001:804\\Profiles\\q\\General", "ACAD",
        "D:\\AutoCAD 2008\\x", REG_SZ);  // no General Configuration: skipped
    e2e::Registry::SetString(std::string(kAutoCadKey) + "\\R17.2\\ACAD-7001:804\\NotProfiles\\z",
                             "x", "", REG_SZ);
    Scan();
    ASSERT_EQ(count, 1);
    EXPECT_EQ(installs[0].SupportDir, "D:\\x");
    EXPECT_EQ(installs[0].VersionName, "");
    EXPECT_EQ(installs[0].SearchPath, "");
}

TEST_F(RealRegistryWalk, NoAutoCadKeyFindsNothingAndCreatesNothing) {
    Scan();
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(registry.KeyExists(kAutoCadKey));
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
    e2e::Registry::SetDword(p + "\\General Configuration", "MenuFile", 1);
    try {
        Scan();
        FAIL() << "expected an error";
    } catch (const plat::Error& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'MenuFile'");
    }
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(installs.empty());
}

TEST_F(RealRegistryWalk, KeyDeletedWhileOpenIsAnErrorNotAnEmptyList) {
    AddProfile("R17.1", "ACAD-6001:804", "p", "C:\\s\\acad", "C:\\AutoCAD 2008\\support");
    const std::string release = std::string(kAutoCadKey) + "\\R17.1";
    std::unique_ptr<plat::RegKey> key = registry.OpenKey(release, false);
    std::unique_ptr<plat::RegKey> general =
        registry.OpenKey(Profile("R17.1", "ACAD-6001:804", "p") + "\\General", false);
    ASSERT_TRUE(key && general);
    EXPECT_EQ(key->SubKeyNames(), std::vector<std::string>{"ACAD-6001:804"});
    EXPECT_EQ(general->ReadText("no such value"), std::nullopt);  // missing is no error

    e2e::Registry::DeleteTree(release);  // by another program, say AutoCAD's uninstaller
    const std::string reason = plat::win32::ErrorText(ERROR_KEY_DELETED);
    try {
        key->SubKeyNames();
        ADD_FAILURE() << "expected an error";
    } catch (const plat::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot list the sub-keys of \"" + release + "\". " + reason);
    }
    try {
        general->ReadText("ACAD");
        ADD_FAILURE() << "expected an error";
    } catch (const plat::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot read 'ACAD' of"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(general->ReadInt("x"), std::nullopt);
}

// Wine checks a key's access list when the key is opened. The wrapper opens
// for reading, so a key the user may not read never opens: the walk passes it
// over as absent, and the errors above are the ones left for an open key.
TEST_F(RealRegistryWalk, ReleaseTheUserMayNotReadIsPassedOver) {
    AddProfile("R17.1", "ACAD-6001:804", "p", "C:\\s\\acad", "C:\\AutoCAD 2008\\support");
    AddProfile("R18.0", "ACAD-8001:804", "q", "C:\\t\\acad", "C:\\AutoCAD 2010\\support");
    const std::string denied = std::string(kAutoCadKey) + "\\R18.0";
    ASSERT_TRUE(SetAccess(denied, kEveryoneDeniedRead));
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, plat::win32::Widen(denied).c_str(), 0, KEY_READ, &h),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(registry.OpenKey(denied, false), nullptr);

    Scan();
    ASSERT_EQ(count, 1);
    EXPECT_EQ(installs[0].ReleaseKey, "R17.1");
}
