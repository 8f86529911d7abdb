// The registry walk on the real registry of the test prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include "session/Session.h"
#include "discovery/RegistryWalk.h"
#include "platform/win32/Win32Platform.h"
#include "tests/common/Harness.h"

namespace {

const char kRoot[] = "Software\\Autodesk\\AutoCAD";

std::string Profile(const std::string& release, const std::string& product,
                    const std::string& profile) {
    return std::string(kRoot) + "\\" + release + "\\" + product + "\\Profiles\\" + profile;
}

struct RealRegistryWalk : ::testing::Test {
    void SetUp() override { e2e::Registry::DeleteTree(kRoot); }
    void TearDown() override { e2e::Registry::DeleteTree(kRoot); }

    void AddProfile(const std::string& release, const std::string& product,
                    const std::string& profile, const std::string& menu, const std::string& acad) {
        e2e::Registry::SeedProfile(release + "\\" + product + "\\Profiles\\" + profile, menu, acad);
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
    e2e::Registry::SetString(p + "\\General Configuration", "MenuFile", "D:\\x\\acad", REG_SZ);
    e2e::Registry::SetString(std::string(kRoot) + "\\R17.1\\ACAD-6001:804\\Profiles\\q\\General", "ACAD", "D:\\AutoCAD 2008\\x", REG_SZ);  // no General Configuration: skipped
    e2e::Registry::SetString(std::string(kRoot) + "\\R17.2\\ACAD-7001:804\\NotProfiles\\z", "x", "", REG_SZ);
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
