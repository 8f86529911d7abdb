// The table of synthetic virus-like and add-on start-up files, through the
// whole scanner on the in-memory platform.
#include <gtest/gtest.h>

#include "tests/common/ScanCases.h"
#include "tests/native/scan/ScannerFixture.h"

namespace {

// Puts each case's bytes at D:\cases\<name>\<fileName> on the in-memory file system. The cases
// member is initialized before the constructor body runs, so the loop can already read it.
struct ScannerCases : ScannerFixture, ::testing::Test {
    ScannerCases() {
        fs.currentDir = "C:\\work";
        fs.AddDir("C:\\work");
        for (const scancases::ScanCase& c : cases) fs.AddFile(PathOf(c), c.bytes);
    }
    static std::string PathOf(const scancases::ScanCase& c) {
        return std::string("D:\\cases\\") + c.name + "\\" + c.fileName;
    }
    // The finding line of a case's file, empty when there is none.
    std::string LineOf(const scancases::ScanCase& c) const {
        // A case's file must give exactly one finding line; none or several yields an empty
        // string, which fails the EndsWith check below.
        const std::vector<std::string> lines = LinesStarting("found: " + PathOf(c) + "  (");
        return lines.size() == 1 ? lines[0] : std::string();
    }
    const std::vector<scancases::ScanCase> cases = scancases::Cases();
};

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST_F(ScannerCases, EachFileGetsItsVerdictAndRule) {
    // Exit code 1 means findings were made.
    EXPECT_EQ(Scan({"D:\\cases"}), 1);
    int virusLike = 0, judgedVirusLike = 0, addOns = 0, judgedAddOns = 0;
    for (const scancases::ScanCase& c : cases) {
        const std::string line = LineOf(c);
        EXPECT_TRUE(EndsWith(line, scancases::ExpectedTail(c)))
            << c.name << "\n  got: " << line << "\n  want: ..." << scancases::ExpectedTail(c);
        // A finding counts as judged unless it carries the plain start-up file label with the
        // startup-name rule.
        const bool judged = line.find("  start-up file  [rule: startup-name]") == std::string::npos;
        if (scancases::Judged(c)) {
            ++virusLike;
            judgedVirusLike += judged;
        } else {
            ++addOns;
            judgedAddOns += judged;
        }
    }
    // Every virus-like case must be judged and no add-on, over at least ten of each.
    EXPECT_EQ(judgedVirusLike, virusLike);
    EXPECT_EQ(judgedAddOns, 0);
    EXPECT_GE(virusLike, 10);
    EXPECT_GE(addOns, 10);
    std::printf("virus-like judged: %d of %d; add-ons judged: %d of %d\n", judgedVirusLike,
                virusLike, judgedAddOns, addOns);
}

TEST_F(ScannerCases, JudgedOnlyMovesTheJudgedAndListsTheOthers) {
    // With --judged-only, judged files are renamed with a trailing underscore, while the others
    // stay in place and each gets a "not moved: not judged" line.
    EXPECT_EQ(Scan({"D:\\cases", "--move-aside", "--judged-only", "--manifest", "m.txt"}), 1);
    int notMoved = 0;
    for (const scancases::ScanCase& c : cases) {
        EXPECT_EQ(Exists(PathOf(c) + "_"), scancases::Judged(c)) << c.name;
        EXPECT_EQ(Exists(PathOf(c)), !scancases::Judged(c)) << c.name;
        notMoved += !scancases::Judged(c);
    }
    EXPECT_EQ(LinesStarting("  not moved: not judged").size(), static_cast<size_t>(notMoved));
    // Without --move-aside it means nothing and is refused.
    EXPECT_EQ(Scan({"D:\\cases", "--judged-only"}), 2);
    EXPECT_EQ(Output()[0], "error: --judged-only goes with --move-aside");
}
