/*
 * Tests the registry scan behind InstallReport. It walks AutoCAD's key release by release, then
 * product, then profile, and reads each profile's MenuFile and ACAD values. From them it builds
 * one TCADInstallInf with support folder, CR-separated search path, upper-cased version name,
 * four-digit year and guard file names, and only then prints the table. The tests cover year
 * extraction, folders that are no plain local or share path, values missing at each level, and
 * errors that end the scan after earlier releases were recorded. They also cover AutoCAD LT
 * profiles, which follow the AutoCAD ones.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "cleanup/PlantedNames.h"
#include "commands/Report.h"
#include "discovery/RegistryWalk.h"
#include "platform/Text.h"
#include "tests/native/Fixture.h"

using plat::memory::ValueType;
using Lines = std::vector<std::string>;

namespace {

// A MenuFile value ends in the menu's base name, so the support folder is what remains once the
// last component is dropped.
const char kMenu2008[] =
    "%USERPROFILE%\\Application Data\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support\\acad";
// The version name is taken from the first entry's folder that starts with AutoCAD, upper-cased,
// as checked below.
const char kAcad2008[] =
    "%USERPROFILE%\\Application Data\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support;"
    "C:\\Program Files\\AutoCAD 2008\\support;C:\\Program Files\\AutoCAD 2008\\fonts";
const char kMenu2010[] =
    "C:\\Users\\张工\\AppData\\Roaming\\Autodesk\\AutoCAD 2010\\R18.0\\chs\\support\\acad";
// The doubled and the trailing semicolon make empty entries, kept as empty lines in SearchPath.
const char kAcad2010[] =
    "C:\\Program Files\\AutoCAD 2010\\support;;C:\\Program Files\\AutoCAD 2010\\fonts;";

struct ScanFixture : SessionFixture, ::testing::Test {
    void Scan() { InstallReport(session); }
    const TCADInstallInfList& Installs() { return session.State.Installs; }
};

}  // namespace

// Records follow the registry's order: releases first, then products, then profiles within each
// product.
TEST_F(ScanFixture, BuildsOneRecordPerProfileInRegistryOrder) {
    AddProfile("R17.1", "ACAD-6001:804", "<<未命名配置>>", kMenu2008, kAcad2008);
    AddProfile("R18.0", "ACAD-8001:804", "<<未命名配置>>", kMenu2010, kAcad2010);
    AddProfile("R18.0", "ACAD-8001:804", "天正建筑", kMenu2010, kAcad2010);
    AddProfile("R18.0", "ACAD-8004:804", "Architecture", kMenu2010, kAcad2010);
    Scan();

    ASSERT_EQ(session.State.InstallCount, 4);
    ASSERT_EQ(Installs().size(), 4u);
    const TCADInstallInf& r = Installs()[0];
    EXPECT_EQ(r.VersionName, "AUTOCAD 2008");
    EXPECT_EQ(r.VersionYear, "2008");
    EXPECT_EQ(r.ReleaseKey, "R17.1");
    EXPECT_EQ(r.ProfileName, "<<未命名配置>>");
    // %USERPROFILE% is expanded from the session's user profile folder and the menu file's base
    // name is dropped.
    EXPECT_EQ(r.SupportDir,
              "C:\\Users\\张工\\Application Data\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support");
    // The ACAD entries are joined with CR in place of ';', with the same expansion applied.
    EXPECT_EQ(r.SearchPath,
              "C:\\Users\\张工\\Application Data\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support\r"
              "C:\\Program Files\\AutoCAD 2008\\support\rC:\\Program Files\\AutoCAD 2008\\fonts");
    // Guard names are built from the version year, so the year slots read acad2008.lsp and
    // acad2008doc.lsp.
    EXPECT_EQ(r.GuardYearLsp.FileName, "acad2008.lsp");
    EXPECT_EQ(r.GuardAcadLsp.FileName, "acad.lsp");
    EXPECT_EQ(r.GuardYearDocLsp.FileName, "acad2008doc.lsp");
    EXPECT_EQ(r.GuardAcadDocLsp.FileName, "acaddoc.lsp");
    EXPECT_EQ(r.GuardAcadMnl.FileName, "acad.mnl");

    EXPECT_EQ(Installs()[1].ProfileName, "<<未命名配置>>");
    EXPECT_EQ(Installs()[2].ProfileName, "天正建筑");
    EXPECT_EQ(Installs()[3].ProfileName, "Architecture");
    EXPECT_EQ(Installs()[3].ReleaseKey, "R18.0");
    // Empty entries of the path stay as empty lines.
    EXPECT_EQ(
        Installs()[1].SearchPath,
        "C:\\Program Files\\AutoCAD 2010\\support\r\rC:\\Program Files\\AutoCAD 2010\\fonts\r");

    // The report is a header, a column line, one tab-separated line per record in record order and
    // a closing empty line.
    EXPECT_EQ(view.lines, (Lines{"本机的AutoCAD配置如下:", "AutoCAD版本\t配置名称",
                                 "AUTOCAD 2008\t<<未命名配置>>", "AUTOCAD 2010\t<<未命名配置>>",
                                 "AUTOCAD 2010\t天正建筑", "AUTOCAD 2010\tArchitecture", ""}));
}

// The year is the version name's first run of four ASCII digits: the user
// folders of AutoCAD 2012 carry the language after it, and registry text can
// hold anything.
TEST_F(ScanFixture, TheYearIsFourDigitsOfTheVersionNameOrNone) {
    // Each case gives the ACAD value and the name and year expected from it; the optional rejected
    // entry is the search path entry reported as no plain folder.
    const struct {
        const char* acad;
        const char* name;
        const char* year;
        const char* rejected = nullptr;  // a search path entry that is no plain folder
    } cases[] = {
        {"C:\\AutoCAD 2008\\support", "AUTOCAD 2008", "2008"},
        {"C:\\Users\\a\\AppData\\Roaming\\Autodesk\\AutoCAD 2010\\R18.0\\enu\\support",
         "AUTOCAD 2010", "2010"},
        {"C:\\Users\\a\\AppData\\Roaming\\Autodesk\\AutoCAD 2011\\R18.1\\chs\\support",
         "AUTOCAD 2011", "2011"},
        {"C:\\Users\\a\\AppData\\Roaming\\Autodesk\\AutoCAD 2012 - English\\R18.2\\enu\\support",
         "AUTOCAD 2012 - ENGLISH", "2012"},
        {"C:\\Users\\a\\AppData\\Roaming\\Autodesk\\AutoCAD 2012 - Simplified Chinese\\R18.2\\chs\\"
         "support",
         "AUTOCAD 2012 - SIMPLIFIED CHINESE", "2012"},
        {"C:\\AutoCAD 机械版 2010\\support", "AUTOCAD 机械版 2010", "2010"},
        {"C:\\x;D:\\AutoCAD 2009;E:\\y", "AUTOCAD 2009;E:", "2009"},
        {"C:\\AutoCAD 20123\\x", "AUTOCAD 20123", ""},  // five digits are no year
        {"C:\\AutoCAD AD ;\\x", "AUTOCAD AD ;", "", "\\x"},
        {"C:\\AutoCAD (x)\\x", "AUTOCAD (X)", ""},
        {"C:\\AutoCAD 20/..\\support", "AUTOCAD 20/..", ""},
        {"C:\\AutoCAD 2*?<\\x", "AUTOCAD 2*?<", ""},
        {"C:\\AutoCAD 20\t8\\x", "AUTOCAD 20\t8", "", "C:\\AutoCAD 20\t8\\x"},
        {"C:\\AutoCAD ２００８\\x", "AUTOCAD ２００８", ""},  // full-width digits
    };
    // A fresh fixture per case keeps the reports and records of earlier cases out of the
    // comparison.
    for (const auto& c : cases) {
        SessionFixture f;
        f.AddProfile("R17.2", "ACAD-7001:804", "P", "D:\\cad\\support\\acad", c.acad);
        InstallReport(f.session);
        ASSERT_EQ(f.session.State.InstallCount, 1) << c.acad;
        TCADInstallInf& r = f.session.State.Installs[0];
        EXPECT_EQ(r.VersionName, c.name);
        EXPECT_EQ(r.VersionYear, c.year) << c.acad;
        // Whatever the year turns out to be, every guard name must be usable as a file name.
        for (TLSPfile* slot : r.GuardSlots())
            EXPECT_TRUE(text::FileNameSafe(slot->FileName)) << slot->FileName;
        Lines report = {"本机的AutoCAD配置如下:", "AutoCAD版本\t配置名称",
                        std::string(c.name) + "\tP"};
        // An empty year adds a line saying the version number cannot be used in file names and is
        // treated as absent.
        if (*c.year == '\0')  // dropped
            report.push_back(std::string(c.name) + ":P的版本号不能用于文件名,按无版本号处理.");
        // The rejected entry is reported after the year line and before the closing empty line.
        if (c.rejected)
            report.push_back(std::string(c.name) + ":P的路径\"" + c.rejected +
                             "\"不是本机或网络文件夹,已跳过.");
        report.push_back("");
        EXPECT_EQ(f.view.lines, report) << c.acad;
    }
}

// Each case stops the registry one level short of a complete profile. No record is built and the
// report prints only the not-installed line.
TEST_F(ScanFixture, ReportsNothingInstalledWhenNoProfileIsComplete) {
    const struct {
        const char* what;
        void (*seed)(plat::memory::MemoryRegistry&);
    } cases[] = {
        {"no AutoCAD key", [](plat::memory::MemoryRegistry&) {}},
        {"no release", [](plat::memory::MemoryRegistry& r) { r.AddKey(kAutoCadKey); }},
        {"no product",
         [](plat::memory::MemoryRegistry& r) { r.AddKey(std::string(kAutoCadKey) + "\\R17.1"); }},
        {"no Profiles",
         [](plat::memory::MemoryRegistry& r) {
             r.AddKey(std::string(kAutoCadKey) + "\\R17.1\\ACAD-6001:804");
         }},
        {"no profile",
         [](plat::memory::MemoryRegistry& r) {
             r.AddKey(std::string(kAutoCadKey) + "\\R17.1\\ACAD-6001:804\\Profiles");
         }},
        {"no General Configuration",
         [](plat::memory::MemoryRegistry& r) {
             r.SetText(std::string(kAutoCadKey) + "\\R17.1\\ACAD-6001:804\\Profiles\\p\\General",
                       "ACAD", "C:\\AutoCAD 2008\\support");
         }},
        {"AutoCAD key unreadable",
         [](plat::memory::MemoryRegistry& r) {
             r.SetText(std::string(kAutoCadKey) +
                           "\\R17.1\\ACAD-6001:804\\Profiles\\p\\"
                           "General Configuration",
                       "MenuFile", "C:\\s\\acad");
             // An AutoCAD key that cannot be opened counts as absent rather than raising an error,
             // unlike a key that fails after opening below.
             r.DenyOpen(kAutoCadKey);
         }},
    };
    for (const auto& c : cases) {
        SessionFixture f;
        c.seed(f.reg);
        InstallReport(f.session);
        EXPECT_EQ(f.session.State.InstallCount, 0) << c.what;
        EXPECT_EQ(f.view.lines, (Lines{"本机的AutoCAD配置如下:", "尚未安装AutoCAD."})) << c.what;
    }
}

// Profile a lacks its General key, b lacks the ACAD value and c has an empty one. All three keep a
// record with empty version, year and search path. Profile d's MenuFile is too short to name a
// folder.
TEST_F(ScanFixture, MissingGeneralKeyOrValuesKeepTheRecordWithEmptyFields) {
    const std::string p = std::string(kAutoCadKey) + "\\R17.1\\ACAD-6001:804\\Profiles\\";
    reg.SetText(p + "a\\General Configuration", "MenuFile", "C:\\s\\acad");  // no General key
    reg.SetText(p + "b\\General Configuration", "MenuFile", "C:\\s\\acad");
    reg.SetText(p + "b\\General", "Other", "x");  // no ACAD value
    reg.AddKey(p + "c\\General Configuration");   // no MenuFile
    reg.SetText(p + "c\\General", "ACAD", "");
    reg.SetText(p + "d\\General Configuration", "MenuFile", "acad");   // five characters or fewer
    reg.SetText(p + "d\\General", "ACAD", "C:\\AutoCAD 08\\support");  // short version name
    Scan();

    ASSERT_EQ(session.State.InstallCount, 4);
    for (int i = 0; i < 3; ++i) {
        const TCADInstallInf& r = Installs()[i];
        EXPECT_EQ(r.VersionName, "") << i;
        EXPECT_EQ(r.VersionYear, "") << i;
        EXPECT_EQ(r.SearchPath, "") << i;
        // With no year the year guard falls back to the bare name.
        EXPECT_EQ(r.GuardYearLsp.FileName, "acad.lsp") << i;
    }
    // The support folder comes from MenuFile alone, so profile a keeps it even without a General
    // key.
    EXPECT_EQ(Installs()[0].SupportDir, "C:\\s");
    EXPECT_EQ(Installs()[2].SupportDir, "");
    EXPECT_EQ(Installs()[3].SupportDir, "");
    EXPECT_EQ(Installs()[3].VersionName, "AUTOCAD 08");
    EXPECT_EQ(Installs()[3].VersionYear, "");
    // A record with no version name prints as a tab followed by the profile name.
    EXPECT_EQ(view.lines,
              (Lines{"本机的AutoCAD配置如下:", "AutoCAD版本\t配置名称", "\ta", "\tb", "\tc",
                     "AUTOCAD 08\td", "AUTOCAD 08:d的版本号不能用于文件名,按无版本号处理.", ""}));
}

// An empty user profile folder turns %USERPROFILE% into empty text. The first entry then starts at
// "\Application Data\", 18 characters, which is a folder of the current drive.
TEST_F(ScanFixture, UnsetUserProfileReplacesByEmptyText) {
    session.Proc.UserProfileDir = "";
    AddProfile("R17.1", "ACAD-6001:804", "p", kMenu2008, kAcad2008);
    Scan();
    ASSERT_EQ(Installs().size(), 1u);
    EXPECT_EQ(Installs()[0].SearchPath.substr(0, 18), "\\Application Data\\");
    // Such a folder would be one of the current drive's: it is reported and
    // left out.
    EXPECT_EQ(Installs()[0].SupportDir, "");
    EXPECT_EQ(Installs()[0].Rejected.front(),
              "\\Application Data\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support");
    // SearchFolders leaves out the rejected entry, so it returns fewer folders than SearchPath has
    // lines.
    EXPECT_TRUE(SearchFolders(Installs()[0].SearchPath).size() <
                text::SplitLines(Installs()[0].SearchPath).size());
}

// Registry text names folders; only plain ones (a drive path or a share)
// are taken, the rest is reported.
TEST_F(ScanFixture, FolderValuesThatAreNoPlainFoldersAreReportedAndSkipped) {
    struct Case {
        const char* value;
        bool plain;
    };
    const Case cases[] = {
        {"C:\\s\\support", true},
        {"\\\\srv\\cad\\support", true},
        {"support", false},
        {"\\support", false},
        {"..\\support", false},
        {"\\\\?\\C:\\s\\support", false},
        {"\\\\.\\PhysicalDrive0", false},
        {"\\\\?\\UNC\\srv\\cad", false},
        {"C:\\s\\NUL", false},
        {"C:\\CON\\support", false},
        {"C:\\s\\com1.txt", false},
        {"\\\\srv", false},
    };
    // The value is used both as the support folder (via MenuFile) and as the second search path
    // entry. A non-plain value is therefore rejected and reported twice.
    for (const Case& c : cases) {
        SessionFixture f;
        f.AddProfile("R17.1", "ACAD-6001:804", "P", std::string(c.value) + "\\acad",
                     std::string("D:\\AutoCAD 2008\\support;") + c.value);
        InstallReport(f.session);
        ASSERT_EQ(f.session.State.InstallCount, 1) << c.value;
        const TCADInstallInf& r = f.session.State.Installs[0];
        EXPECT_EQ(r.SupportDir, c.plain ? c.value : "") << c.value;
        const Lines folders = c.plain ? Lines{"D:\\AutoCAD 2008\\support", c.value}
                                      : Lines{"D:\\AutoCAD 2008\\support"};
        EXPECT_EQ(SearchFolders(r.SearchPath), folders) << c.value;
        const std::string line =
            std::string("AUTOCAD 2008:P的路径\"") + c.value + "\"不是本机或网络文件夹,已跳过.";
        EXPECT_EQ(std::count(f.view.lines.begin(), f.view.lines.end(), line), c.plain ? 0 : 2)
            << c.value;  // the support folder and the search path's entry
    }
}

// The folder is over 5000 characters long; both values must come back in full, and the version
// name is still found after it.
TEST_F(ScanFixture, VeryLongValuesAreReadWhole) {
    const std::string folder = "D:\\" + std::string(5000, 'x');
    AddProfile("R17.1", "ACAD-6001:804", "p", folder + "\\acad",
               folder + "\\AutoCAD 2008\\support");
    Scan();
    ASSERT_EQ(Installs().size(), 1u);
    EXPECT_EQ(Installs()[0].SupportDir, folder);
    EXPECT_EQ(Installs()[0].VersionName, "AUTOCAD 2008");
}

TEST_F(ScanFixture, NonTextValueEndsTheCommandAndKeepsEarlierReleases) {
    AddProfile("R17.1", "ACAD-6001:804", "good", kMenu2008, kAcad2008);
    AddProfile("R18.0", "ACAD-8001:804", "first", kMenu2010, kAcad2010);
    const std::string bad = std::string(kAutoCadKey) + "\\R18.0\\ACAD-8001:804\\Profiles\\bad";
    // A DWORD where text is expected makes the scan throw with the value's name in the message.
    reg.SetValue(bad + "\\General Configuration", "MenuFile", ValueType::Dword, "1");

    try {
        Scan();
        FAIL() << "expected an error";
    } catch (const plat::Error& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'MenuFile'");
    }
    // The list holds the releases read in full; nothing was printed.
    EXPECT_EQ(session.State.InstallCount, 1);
    ASSERT_EQ(Installs().size(), 1u);
    EXPECT_EQ(Installs()[0].ProfileName, "good");
    EXPECT_TRUE(view.lines.empty());

    // A non-text ACAD value fails the same way.
    SessionFixture f;
    f.AddProfile("R17.1", "ACAD-6001:804", "p", kMenu2008, kAcad2008);
    f.reg.SetValue(std::string(kAutoCadKey) + "\\R17.1\\ACAD-6001:804\\Profiles\\p\\General",
                   "ACAD", ValueType::Binary, "\x01");
    EXPECT_THROW(InstallReport(f.session), plat::Error);
}

// FailAfterOpen lets a key open but fails its listing or value read. Each case ends the scan with
// a message that starts with the given text. Only releases finished before the failing key keep
// their records, and nothing is printed.
TEST_F(ScanFixture, KeyThatFailsAfterOpeningEndsTheCommandAndKeepsEarlierReleases) {
    const std::string r18 = std::string(kAutoCadKey) + "\\R18.0";
    const std::string profile = r18 + "\\ACAD-8001:804\\Profiles\\first";
    const struct {
        const char* what;
        std::string key;    // opens, then fails
        std::int32_t kept;  // records of the releases read in full
        std::string message;
    } cases[] = {
        {"AutoCAD's key", kAutoCadKey, 0,
         "Cannot list the sub-keys of \"" + std::string(kAutoCadKey) + "\"."},
        {"the second release", r18, 1, "Cannot list the sub-keys of \"" + r18 + "\"."},
        {"its Profiles key", r18 + "\\ACAD-8001:804\\Profiles", 1, "Cannot list the sub-keys of"},
        {"a General Configuration key", profile + "\\General Configuration", 1,
         "Cannot read 'MenuFile' of \"" + profile + "\\General Configuration\"."},
        {"a General key", profile + "\\General", 1, "Cannot read 'ACAD' of"},
    };
    for (const auto& c : cases) {
        SessionFixture f;
        f.AddProfile("R17.1", "ACAD-6001:804", "good", kMenu2008, kAcad2008);
        f.AddProfile("R18.0", "ACAD-8001:804", "first", kMenu2010, kAcad2010);
        f.reg.FailAfterOpen(c.key);
        try {
            InstallReport(f.session);
            ADD_FAILURE() << c.what << ": expected an error";
        } catch (const plat::Error& e) {
            // rfind(message, 0) == 0 checks that the error text starts with the expected prefix.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.what << ": " << e.what();
        }
        EXPECT_EQ(f.session.State.InstallCount, c.kept) << c.what;
        EXPECT_EQ(f.session.State.Installs.size(), static_cast<size_t>(c.kept)) << c.what;
        EXPECT_TRUE(f.view.lines.empty()) << c.what;  // nothing printed
    }
}

// A second scan replaces the records instead of appending, so one profile still gives one record.
TEST_F(ScanFixture, RescanReplacesTheRecords) {
    AddProfile("R17.1", "ACAD-6001:804", "p", kMenu2008, kAcad2008);
    Scan();
    Scan();
    EXPECT_EQ(session.State.InstallCount, 1);
    EXPECT_EQ(Installs().size(), 1u);
}

TEST_F(ScanFixture, GuardCatalogueFollowsAutoKill) {
    AddProfile("R17.1", "ACAD-6001:804", "p", kMenu2008, kAcad2008);
    session.Proc.Options.AutoKill = true;
    Scan();
    const std::string& mnl = Installs()[0].GuardAcadMnl.Content;
    // With AutoKill on, the .mnl catalogue text ends with the (cleanvirus) call; the last 12
    // characters are compared.
    EXPECT_EQ(mnl.substr(mnl.size() - 12), "(cleanvirus)");
}

// AutoCAD LT runs AutoLISP from LT 2024 (R30) on: those profiles follow
// AutoCAD's in the report, as profiles like any other, named by their
// version folder; their menu file names the support folder by its folder
// alone. Older LT releases are not taken.
TEST_F(ScanFixture, AutoCadLtProfilesFrom2024FollowAutoCadsOlderOnesAreNotTaken) {
    // Writes an LT profile under the LT key as expandable text, with the support folder followed
    // by one program folder in the ACAD value.
    const auto addLt = [&](const std::string& release, const std::string& product,
                           const std::string& folder) {
        const std::string p = std::string(kAutoCadLtKey) + "\\" + release + "\\" + product +
                              "\\Profiles\\<<未命名配置>>";
        reg.SetValue(p + "\\General Configuration", "MenuFile", ValueType::ExpandSz,
                     folder + "\\acadlt");
        reg.SetValue(p + "\\General", "ACAD", ValueType::ExpandSz,
                     folder + ";C:\\Program Files\\Autodesk\\AutoCAD LT 2024\\Support");
    };
    const std::string lt2024 =
        "C:\\Users\\张工\\AppData\\Roaming\\Autodesk\\AutoCAD LT 2024\\R30\\chs\\support";
    // An R29 profile is below the first release that is taken, so it yields no record.
    addLt("R29", "ACADLT-5107:804",
          "C:\\Users\\张工\\AppData\\Roaming\\Autodesk\\AutoCAD LT "
          "2023\\R29\\chs\\support");
    addLt("R30", "ACADLT-7107:804", lt2024);
    AddProfile("R18.0", "ACAD-8001:804", "<<未命名配置>>", kMenu2010, kAcad2010);
    Scan();
    ASSERT_EQ(session.State.InstallCount, 2);
    const TCADInstallInf& lt = Installs()[1];
    EXPECT_TRUE(lt.Lt);
    EXPECT_FALSE(Installs()[0].Lt);
    EXPECT_EQ(lt.ReleaseKey, "R30");
    EXPECT_EQ(lt.SupportDir, lt2024);
    EXPECT_EQ(lt.VersionYear, "2024");
    // ProfileKey builds the registry path of an LT record under the LT key.
    EXPECT_EQ(ProfileKey(lt),
              "Software\\Autodesk\\AutoCAD LT\\R30\\ACADLT-7107:804\\Profiles\\<<未命名配置>>");
    EXPECT_EQ(view.lines,
              (Lines{"本机的AutoCAD配置如下:", "AutoCAD版本\t配置名称",
                     "AUTOCAD 2010\t<<未命名配置>>", "AUTOCAD LT 2024\t<<未命名配置>>", ""}));
    // Only a release key of R and a whole number maps to a year: R30 gives 2024, while a dotted or
    // non-numeric key gives 0.
    EXPECT_EQ(LtReleaseYear("R30"), 2024);
    EXPECT_EQ(LtReleaseYear("R24.3"), 0);
    EXPECT_EQ(LtReleaseYear("Recent"), 0);
}
