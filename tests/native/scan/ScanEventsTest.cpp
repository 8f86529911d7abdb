// TovraneScan's events (through the recording fake) and --all-users on the
// memory platform: profile list, logged-on users, hive files loaded and
// always unloaded, hives that cannot be loaded.
#include <gtest/gtest.h>

#include "log/Events.h"
#include "scan/Options.h"
#include "scan/RepairEvents.h"
#include "tests/native/scan/ScannerFixture.h"

using Lines = std::vector<std::string>;
using plat::memory::ValueType;

namespace {

// Runs from C:\work on the memory file system and reads events from the recording fake.
struct ScanEvents : ScannerFixture, ::testing::Test {
    ScanEvents() {
        fs.currentDir = "C:\\work";
        fs.AddDir("C:\\work");
    }
    // Each event as its ID and inserts.
    std::vector<Lines> Taken() {
        // Checks each event against its definition (a known ID, the right number of inserts, the
        // right type) and turns it into a row of ID and inserts. The recorded events are cleared,
        // so each call sees only those from the runs since the last call.
        std::vector<Lines> out;
        for (const auto& e : events.events) {
            const events::Definition* d = events::Find(e.id);
            EXPECT_TRUE(d && static_cast<int>(e.inserts.size()) == d->inserts && e.type == d->type)
                << e.id;
            Lines row{std::to_string(e.id)};
            row.insert(row.end(), e.inserts.begin(), e.inserts.end());
            out.push_back(row);
        }
        events.events.clear();
        return out;
    }
};

const char kProfileList[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
const char kAcadKey[] =
    "Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\Profiles\\<<未命名配置>>";

// Four profile entries: the S-1-5-18 system profile, which must never appear in the output, and
// three users, the first with a path that needs %SystemDrive% expanded.
struct AllUsers : ScanEvents {
    AllUsers() {
        env.vars["SystemDrive"] = "C:";
        User("S-1-5-18", "%systemroot%\\system32\\config\\systemprofile");
        User("S-1-5-21-1-2-3-1001", "%SystemDrive%\\Users\\张工");
        User("S-1-5-21-1-2-3-1002", "C:\\Users\\李工");
        User("S-1-5-21-1-2-3-1003", "C:\\Users\\王工");
    }
    void User(const std::string& sid, const std::string& dir) {
        // Profile paths are stored as expandable strings, as the profile list holds them.
        machine.SetValue(std::string(kProfileList) + "\\" + sid, "ProfileImagePath",
                         ValueType::ExpandSz, dir);
    }
    // Writes into the given registry a MenuFile and an ACAD search path under kAcadKey, with the
    // user's support folder first in that path.
    static void Profile(plat::memory::MemoryRegistry& r, const std::string& support) {
        r.SetValue(std::string(kAcadKey) + "\\General Configuration", "MenuFile",
                   ValueType::ExpandSz, support + "\\acad");
        r.SetValue(std::string(kAcadKey) + "\\General", "ACAD", ValueType::ExpandSz,
                   support + ";C:\\Program Files\\AutoCAD 2008\\support");
    }
};

}  // namespace

// With no findings there is one summary event, 1100. With findings there is a 1110 per finding
// (path, description, rule, size) and a 1101 summary whose roots are joined by "; ".
TEST_F(ScanEvents, ARunSaysItsSummaryAndEachFinding) {
    fs.AddFile("D:\\clean\\plan.dwg", "AC1021");
    EXPECT_EQ(Scan({"D:\\clean"}), 0);
    EXPECT_EQ(Taken(),
              (std::vector<Lines>{{"1100", "D:\\clean", "1", "1", "0", "0", "0", "-", "0"}}));

    fs.AddFile("D:\\图纸\\acad.lsp", samples::kCopies);
    fs.AddFile("D:\\图纸\\旧\\logo.gif", samples::kVlx);
    EXPECT_EQ(Scan({"D:\\图纸", "D:\\clean"}), 1);
    EXPECT_EQ(Taken(), (std::vector<Lines>{
                           {"1110", "D:\\图纸\\acad.lsp", "spreads itself", "copies-to-startup",
                            std::to_string(samples::kCopies.size())},
                           {"1110", "D:\\图纸\\旧\\logo.gif", "compiled AutoLISP", "vlx-header",
                            std::to_string(samples::kVlx.size())},
                           {"1101", "D:\\图纸; D:\\clean", "3", "3", "2", "0", "0", "-", "2"}}));
}

// A move gives 1111 (old path, new path, description, rule), a failed rename gives 1112 with its
// reason, and the summary becomes 1102 naming the manifest; a failed move makes the exit code 2.
TEST_F(ScanEvents, MovesAndFailedMovesHaveTheirOwn) {
    fs.AddFile("D:\\图纸\\acad.lsp", samples::kCopies);
    fs.AddFile("D:\\图纸\\acad.fas", samples::kFas);
    fs.FailRename("D:\\图纸\\acad.fas");
    EXPECT_EQ(Scan({"D:\\图纸", "--move-aside", "--manifest", "C:\\work\\m.txt"}), 2);
    const std::vector<Lines> got = Taken();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (Lines{"1111", "D:\\图纸\\acad.lsp", "D:\\图纸\\acad.lsp_", "spreads itself",
                             "copies-to-startup"}));
    EXPECT_EQ(got[1], (Lines{"1112", "D:\\图纸\\acad.fas",
                             "it cannot be renamed to D:\\图纸\\acad.fas_: The request failed."}));
    EXPECT_EQ(got[2], (Lines{"1102", "D:\\图纸", "1", "2", "2", "0", "1", "C:\\work\\m.txt", "2"}));
}

// Five findings more than kListCap: only kListCap get their own event, and all are counted in the
// closing summary.
TEST_F(ScanEvents, FindingsBeyondTheCapAreCountedInTheSummaryOnly) {
    const size_t n = events::kListCap + 5;
    for (size_t i = 0; i < n; ++i) fs.AddFile("D:\\p\\" + std::to_string(i) + "\\acad.lsp", "(x)");
    EXPECT_EQ(Scan({"D:\\p"}), 1);
    const std::vector<Lines> got = Taken();
    ASSERT_EQ(got.size(), events::kListCap + 1);
    EXPECT_EQ(got.back()[0], "1101");
    EXPECT_EQ(got.back()[4], std::to_string(n));                 // findings
    EXPECT_EQ(got.back()[8], std::to_string(events::kListCap));  // with an event each
}

// --all-users is accepted only beside --profiles; beside a path or --undo it is refused.
TEST(ScanOptions, AllUsersGoesWithProfiles) {
    scan::ScanOptions o;
    std::string error;
    EXPECT_TRUE(scan::ParseArgs({"--profiles", "--all-users"}, o, error));
    EXPECT_TRUE(o.allUsers);
    EXPECT_FALSE(scan::ParseArgs({"D:\\", "--all-users"}, o, error));
    EXPECT_EQ(error, "--all-users goes with --profiles");
    EXPECT_FALSE(scan::ParseArgs({"--undo", "m.txt", "--all-users"}, o, error));
}

// One user is logged on, one has a hive file to load, and one hive cannot be loaded. Only the
// middle user's hive is loaded, that user's %USERPROFILE% becomes his own folder, and the third
// user is listed as skipped with the load error.
TEST_F(AllUsers, EveryUserIsListedFromHisOwnRegistryAndLoadedHivesGoAgain) {
    hives.AddLoggedOn("S-1-5-21-1-2-3-1001");
    Profile(hives.loggedOn["S-1-5-21-1-2-3-1001"], "C:\\Users\\张工\\support");
    Profile(hives.AddHiveFile("C:\\Users\\李工"), "%USERPROFILE%\\support");
    // The failing load is keyed by the hive file's path, written here in upper case.
    hives.failing["C:\\USERS\\王工\\NTUSER.DAT"] =
        "The process cannot access the file because it is being used by another process.";
    fs.AddDir("C:\\Users\\李工\\support");
    std::set<std::string> loadedDuring;
    // onOpen runs as each user's registry is opened and records any hive still loaded at that
    // moment.
    hives.onOpen = [&](const std::string&) {
        loadedDuring.insert(hives.loaded.begin(), hives.loaded.end());
    };

    EXPECT_EQ(Scan({"--profiles", "--all-users"}), 0);
    const Lines out = Output();
    const auto has = [&](const std::string& line) {
        return std::find(out.begin(), out.end(), line) != out.end();
    };
    EXPECT_TRUE(has("User C:\\Users\\张工 (S-1-5-21-1-2-3-1001), logged on:"));
    EXPECT_TRUE(has("  support folder: C:\\Users\\张工\\support"));
    EXPECT_TRUE(
        has("User C:\\Users\\李工 (S-1-5-21-1-2-3-1002), not logged on (NTUSER.DAT loaded):"));
    // %USERPROFILE% in that user's registry is that user's folder.
    EXPECT_TRUE(has("  support folder: C:\\Users\\李工\\support"));
    EXPECT_TRUE(
        has("skipped: User C:\\Users\\王工 (S-1-5-21-1-2-3-1003): its registry cannot be "
            "loaded: The process cannot access the file because it is being used by "
            "another process."));
    for (const std::string& line : out) EXPECT_EQ(line.find("S-1-5-18"), std::string::npos) << line;
    EXPECT_EQ(hives.loads, 1);
    EXPECT_TRUE(hives.loaded.empty());  // unloaded after its user
    EXPECT_TRUE(loadedDuring.empty());  // ... before the next user's was opened
}

// Interrupting while the first hive is open stops the run before a second load, and that hive is
// still unloaded.
TEST_F(AllUsers, CtrlCOrAnErrorStillUnloadsTheHive) {
    Profile(hives.AddHiveFile("C:\\Users\\张工"), "C:\\Users\\张工\\support");
    Profile(hives.AddHiveFile("C:\\Users\\李工"), "C:\\Users\\李工\\support");
    Profile(hives.AddHiveFile("C:\\Users\\王工"), "C:\\Users\\王工\\support");
    // Ctrl+C while the first user's hive is open: the next one is not loaded.
    hives.onOpen = [&](const std::string& sid) {
        if (sid == "S-1-5-21-1-2-3-1001") console.interrupted = true;
    };
    Scan({"--profiles", "--all-users"});
    EXPECT_EQ(hives.loads, 1);
    EXPECT_TRUE(hives.loaded.empty());
    EXPECT_EQ(Output().back(), "interrupted");

    // An error that ends the run while a hive is open.
    console.interrupted = false;
    // An exception while the third hive is open leaves Scan, yet all three loaded hives are
    // unloaded again.
    hives.onOpen = [&](const std::string& sid) {
        if (sid == "S-1-5-21-1-2-3-1003") throw plat::Error("the registry went away");
    };
    EXPECT_THROW(Scan({"--profiles", "--all-users"}), plat::Error);
    EXPECT_EQ(hives.loads, 3);
    EXPECT_TRUE(hives.loaded.empty());
}
