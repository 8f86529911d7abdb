// The walk: order, each folder once, what is read, and the faults of a tree
// that changes or resists while it is walked.
#include <gtest/gtest.h>

#include "scan/Manifest.h"
#include "scan/Walk.h"
#include "tests/native/scan/ScannerFixture.h"

using Lines = std::vector<std::string>;

namespace {

// Drives scan::Walker over the fake file system from ScannerFixture and records what its callbacks
// report: each finding as "path rule", each error as "path: reason", and each revisited link by
// its path. The tests fix the order of the walk, namely a folder's files first and then its
// subfolders depth first in listing order. They also show that only start-up names are read, and
// how many bytes are read. Each folder identity is walked once across links and repeated roots.
// Denied, broken, vanishing or locked entries become errors while the walk goes on. Counts and
// Interrupted report the results after Walk returns.
struct ScannerWalk : ScannerFixture, ::testing::Test {
    Lines found, errors, revisits;
    // This is declared after the three line lists, so the lists already exist when Events() hands
    // out lambdas that push into them. Tests that need a different callback build their own
    // Walker.
    scan::Walker walker{fs, console, Events()};

    scan::WalkEvents Events() {
        scan::WalkEvents e;
        e.finding = [this](const scan::Finding& f) {
            found.push_back(f.path + " " + f.judgement.rule);
        };
        e.error = [this](const std::string& p, const std::string& why) {
            errors.push_back(p + ": " + why);
        };
        e.revisit = [this](const std::string& p) { revisits.push_back(p); };
        return e;
    }
};

}  // namespace

// Listing order here is the order in which files were added. So b is walked before a, and
// acaddoc.lsp comes before logo.gif.
TEST_F(ScannerWalk, FilesOfAFolderComeBeforeItsSubFoldersDepthFirstInListingOrder) {
    fs.AddFile("D:\\dwg\\b\\acad.lsp", samples::kCopies);
    fs.AddFile("D:\\dwg\\acaddoc.lsp", samples::kAddOn);
    fs.AddFile("D:\\dwg\\a\\deep\\acad.fas", samples::kFas);
    fs.AddFile("D:\\dwg\\a\\plan.dwg", "AC1021");
    fs.AddFile("D:\\dwg\\logo.gif", samples::kVlx);
    fs.AddFile("D:\\dwg\\a\\logo.gif", samples::kGif);
    ASSERT_TRUE(walker.Walk("D:\\dwg"));
    EXPECT_EQ(found, (Lines{"D:\\dwg\\acaddoc.lsp startup-name", "D:\\dwg\\logo.gif vlx-header",
                            "D:\\dwg\\b\\acad.lsp copies-to-startup",
                            "D:\\dwg\\a\\deep\\acad.fas fas-header"}));
    // There are four folders: dwg, b, a and deep. The GIF in a and plan.dwg are counted as files
    // but are not findings.
    EXPECT_EQ(walker.Counts().folders, 4u);
    EXPECT_EQ(walker.Counts().files, 6u);
    EXPECT_EQ(walker.Counts().findings, 4u);
    EXPECT_EQ(walker.Counts().errors, 0u);
    EXPECT_TRUE(errors.empty());
}

// Only acaddoc.lsp is read. plan.dwg and the backup name are skipped by name, and the empty
// acad.lsp is never opened.
TEST_F(ScannerWalk, OnlyStartUpNamesAreReadAndEachIsReadWhole) {
    fs.AddFile("D:\\dwg\\plan.dwg", std::string(100000, 'x'));
    fs.AddFile("D:\\dwg\\acad.lsp_", samples::kCopies);
    // The 70000 spaces are more than kHeadBytes, so a scanner that read only the head would miss
    // the act. The file stays under kJudgeBound, though, so it is read whole.
    const std::string appended = std::string(70000, ' ') + samples::kCopies;
    fs.AddFile("D:\\dwg\\acaddoc.lsp", appended);
    fs.AddFile("D:\\dwg\\acad.lsp", "");
    scan::Finding finding;
    scan::WalkEvents e = Events();
    e.finding = [&](const scan::Finding& f) { finding = f; };
    scan::Walker w(fs, console, e);
    ASSERT_TRUE(w.Walk("D:\\dwg"));
    ASSERT_EQ(fs.reads.size(), 1u);  // the empty acad.lsp is not even opened
    EXPECT_EQ(fs.reads[0], std::make_pair(std::string("D:\\dwg\\acaddoc.lsp"), appended.size()));
    // The act lies beyond the first 64 KB.
    EXPECT_EQ(finding.judgement.rule, "copies-to-startup");
    // The note stays empty when the whole file was judged.
    EXPECT_EQ(finding.note, "");
    // The manifest's fingerprint is of the first 64 KB still.
    EXPECT_EQ(finding.headCrc, scan::Crc32(appended.substr(0, scan::kHeadBytes)));
}

TEST_F(ScannerWalk, AFileOverTheBoundIsJudgedOnItsHeadAndTailAndSaysSo) {
    // An infection appended after more than the bound of filler.
    std::string big = samples::kUndefine;
    // This pushes the file past kJudgeBound, so kUndefine falls in the head and kCopies in the
    // tail. Only 2 * kHeadBytes bytes are read, and the deciding rule comes from the tail.
    big.resize(scan::kJudgeBound + 10, ' ');
    big += "\r\n" + samples::kCopies;
    fs.AddFile("D:\\big\\acaddoc.lsp", big);
    scan::Finding finding;
    scan::WalkEvents e = Events();
    e.finding = [&](const scan::Finding& f) { finding = f; };
    scan::Walker w(fs, console, e);
    ASSERT_TRUE(w.Walk("D:\\big"));
    ASSERT_EQ(fs.reads.size(), 1u);
    EXPECT_EQ(fs.reads[0].second, 2 * scan::kHeadBytes);
    EXPECT_EQ(finding.judgement.rule, "copies-to-startup");
    EXPECT_EQ(finding.note, "judged on its first and last 64 KB");
    EXPECT_EQ(finding.headCrc, scan::Crc32(big.substr(0, scan::kHeadBytes)));
}

// Hidden, system and read-only attributes neither skip a file nor stop a folder from being walked.
// The Finding carries both the attributes and the size.
TEST_F(ScannerWalk, HiddenSystemAndReadOnlyFilesAreFound) {
    fs.AddFile("D:\\u\\acad.lsp", samples::kCopies);
    fs.SetAttributesOf("D:\\u\\acad.lsp",
                       plat::kAttrHidden | plat::kAttrSystem | plat::kAttrReadOnly);
    fs.AddFile("D:\\u\\sys\\acaddoc.fas", samples::kFas);
    fs.SetAttributesOf("D:\\u\\sys", plat::kAttrHidden | plat::kAttrSystem);
    scan::Finding first;
    scan::WalkEvents e = Events();
    e.finding = [&](const scan::Finding& f) {
        if (first.path.empty()) first = f;
        found.push_back(f.path);
    };
    scan::Walker w(fs, console, e);
    ASSERT_TRUE(w.Walk("D:\\u"));
    EXPECT_EQ(found, (Lines{"D:\\u\\acad.lsp", "D:\\u\\sys\\acaddoc.fas"}));
    EXPECT_EQ(first.attributes, plat::kAttrHidden | plat::kAttrSystem | plat::kAttrReadOnly);
    EXPECT_EQ(first.size, samples::kCopies.size());
}

namespace {
// This is shared by two tests so that the same link layout is checked with and without listing
// indexes.
void WalkLinks(ScannerWalk& t) {
    auto& fs = t.fs;
    auto& walker = t.walker;
    auto& found = t.found;
    auto& revisits = t.revisits;
    fs.AddFile("D:\\p\\a\\acad.lsp", samples::kCopies);
    fs.AddLink("D:\\p\\a\\up", "D:\\p");       // back to an ancestor
    fs.AddLink("D:\\p\\a\\self", "D:\\p\\a");  // to itself
    fs.AddLink("D:\\p\\z", "D:\\p\\a");        // to a sibling walked before
    fs.AddLink("D:\\p\\b\\x", "D:\\p\\b\\y");  // to a sibling not walked yet
    fs.AddFile("D:\\p\\b\\y\\acaddoc.lsp", samples::kAddOn);
    ASSERT_TRUE(walker.Walk("D:\\p"));
    EXPECT_EQ(found, (Lines{"D:\\p\\a\\acad.lsp copies-to-startup",
                            "D:\\p\\b\\x\\acaddoc.lsp startup-name"}));
    // up, self and z point at folders already walked. b\x is listed before y, so y is reached
    // through x first, and its own entry is the revisit.
    EXPECT_EQ(revisits, (Lines{"D:\\p\\a\\up", "D:\\p\\a\\self", "D:\\p\\z", "D:\\p\\b\\y"}));
    EXPECT_EQ(walker.Counts().folders, 4u);  // p, a, b, and y once (as b\x)
    // A root given again, or inside one walked, is not walked again.
    EXPECT_TRUE(walker.Walk("D:\\p\\a"));
    EXPECT_EQ(found.size(), 2u);
}
}  // namespace

TEST_F(ScannerWalk, LinksThatLoopAndLinksToFoldersSeenBeforeAreWalkedOnce) { WalkLinks(*this); }

TEST_F(ScannerWalk, LinksAreWalkedOnceAlsoWhereListingsGiveNoIndexes) {
    // Without indexes in the listings, the walker still has to recognise that a link leads to a
    // folder it has already walked.
    fs.indexInListings = false;  // as on some network shares
    WalkLinks(*this);
}

TEST_F(ScannerWalk, AnUnreadableFolderIsReportedAndTheWalkGoesOn) {
    fs.AddFile("D:\\s\\locked\\acad.lsp", samples::kCopies);
    fs.AddFile("D:\\s\\open\\acad.lsp", samples::kCopies);
    fs.DenyList("D:\\s\\locked");
    ASSERT_TRUE(walker.Walk("D:\\s"));
    // The denied folder gives one error line, and its sibling is still walked.
    EXPECT_EQ(errors, Lines{"D:\\s\\locked: cannot read the folder: Access is denied."});
    EXPECT_EQ(found, Lines{"D:\\s\\open\\acad.lsp copies-to-startup"});
    EXPECT_EQ(walker.Counts().errors, 1u);
    // An unreadable root is a walk that could not be done.
    fs.DenyList("D:\\t");
    fs.AddDir("D:\\t");
    // Walk returns false when the root cannot be listed, does not exist, or is a file rather than
    // a folder.
    EXPECT_FALSE(walker.Walk("D:\\t"));
    EXPECT_FALSE(walker.Walk("D:\\missing"));
    EXPECT_FALSE(walker.Walk("D:\\s\\open\\acad.lsp"));
}

TEST_F(ScannerWalk, AListingThatBreaksOffIsReported) {
    fs.AddFile("D:\\n\\1.dwg", "x");
    fs.AddFile("D:\\n\\acad.lsp", samples::kCopies);
    // The listing breaks after one entry, so acad.lsp is never listed and only the error shows.
    fs.BreakListing("D:\\n", 1);
    ASSERT_TRUE(walker.Walk("D:\\n"));
    EXPECT_EQ(errors, Lines{"D:\\n: the listing stopped early: The network connection was lost."});
    EXPECT_TRUE(found.empty());
}

TEST_F(ScannerWalk, FilesThatVanishOrGetLockedDuringTheWalk) {
    fs.AddFile("D:\\w\\acad.lsp", samples::kCopies);
    fs.AddFile("D:\\w\\acaddoc.lsp", samples::kCopies);
    fs.AddFile("D:\\w\\logo.gif", samples::kVlx);
    fs.AddFile("D:\\w\\acad.fas", samples::kFas);
    fs.VanishWhenListed("D:\\w\\acad.lsp");
    fs.LockWhenListed("D:\\w\\acaddoc.lsp");
    fs.LockWhenListed("D:\\w\\logo.gif");
    ASSERT_TRUE(walker.Walk("D:\\w"));
    const std::string locked =
        ": cannot read the file: The process cannot access the file because it is being used by "
        "another process.";
    EXPECT_EQ(errors, (Lines{"D:\\w\\acad.lsp: vanished during the walk",
                             "D:\\w\\acaddoc.lsp" + locked, "D:\\w\\logo.gif" + locked}));
    // A locked start-up name is reported by its name; a locked logo.gif may be a picture.
    EXPECT_EQ(found, (Lines{"D:\\w\\acaddoc.lsp startup-name", "D:\\w\\acad.fas fas-header"}));
    EXPECT_EQ(walker.Counts().errors, 3u);
}

// A folder that carries a start-up name is descended into and never read as a file, so the one
// read is the file inside it.
TEST_F(ScannerWalk, AFolderOfAStartUpNameIsWalkedNotRead) {
    fs.AddDir("D:\\f\\acad.lsp");
    fs.AddFile("D:\\f\\acad.lsp\\acaddoc.lsp", samples::kAddOn);
    ASSERT_TRUE(walker.Walk("D:\\f"));
    EXPECT_EQ(found, Lines{"D:\\f\\acad.lsp\\acaddoc.lsp startup-name"});
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(fs.reads.size(), 1u);
}

// The path is built past 400 bytes of multi-byte names to check that length and non-ASCII names do
// not change the walk.
TEST_F(ScannerWalk, ChineseAndLongPathsAreWalkedAsAnyOther) {
    std::string deep = "D:\\工程\\图纸";
    while (deep.size() < 400) deep += "\\子文件夹-很长的名字";
    fs.AddFile(deep + "\\acaddoc.lsp", samples::kList);
    ASSERT_TRUE(walker.Walk("D:\\工程"));
    EXPECT_EQ(found, Lines{deep + "\\acaddoc.lsp startup-name"});
}

TEST_F(ScannerWalk, ItStopsBetweenTwoFilesWhenAsked) {
    fs.AddFile("D:\\i\\acad.lsp", samples::kCopies);
    fs.AddFile("D:\\i\\acaddoc.lsp", samples::kCopies);
    fs.AddFile("D:\\i\\sub\\acad.lsp", samples::kCopies);
    // The first read sets the interrupt flag. The walker finishes the file in hand, looks at
    // nothing more, and Walk still returns true.
    fs.onRead = [&](const std::string&) { console.interrupted = true; };
    ASSERT_TRUE(walker.Walk("D:\\i"));
    EXPECT_TRUE(walker.Interrupted());
    // The file being checked is finished; nothing after it is looked at.
    EXPECT_EQ(found, Lines{"D:\\i\\acad.lsp copies-to-startup"});
    EXPECT_EQ(fs.reads.size(), 1u);
    EXPECT_EQ(walker.Counts().files, 1u);
}

// Identities are spread over three volumes by i % 3. The second pass finds every one of them
// already present, so growing the set lost none. The last insert shares an index but uses a new
// volume, which brings the size to 5001.
TEST(ScannerFileIdSet, KeepsEveryIdentityThroughGrowth) {
    scan::FileIdSet set;
    for (std::uint64_t i = 0; i < 5000; ++i)
        ASSERT_TRUE(set.Insert({static_cast<std::uint32_t>(i % 3), i}));
    for (std::uint64_t i = 0; i < 5000; ++i)
        ASSERT_FALSE(set.Insert({static_cast<std::uint32_t>(i % 3), i}));
    // The same index on another volume is another folder.
    EXPECT_TRUE(set.Insert({7, 1}));
    EXPECT_EQ(set.Size(), 5001u);
}
