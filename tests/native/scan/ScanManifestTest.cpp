// The manifest of a --move-aside run and --undo.
#include <gtest/gtest.h>

#include "scan/Manifest.h"
#include "scan/Rules.h"
#include "tests/native/scan/ScannerFixture.h"

using scan::Manifest;
using scan::ManifestEntry;
using Lines = std::vector<std::string>;

namespace {

// Builds a manifest that covers each kind of line a move-aside run writes: two roots, one a drive
// folder with a non-ASCII name and one a share. The kept backup comes before the move that needed
// its name: acad.lsp_ goes to acad.lsp_1 first, and only then can acad.lsp take the name
// acad.lsp_.
Manifest Sample() {
    Manifest m;
    m.created = "20261216-083000";
    m.roots = {"D:\\工程", "\\\\srv\\dwg"};
    // The last entry's trailing false clears its done flag, so it is written as a rename only
    // intended ("moving"). The first two keep the default and are written as renames made ("kept",
    // "moved").
    m.entries = {
        {ManifestEntry::Kind::Kept, "D:\\工程\\acad.lsp_", "D:\\工程\\acad.lsp_1", 12, 0xDEADBEEF,
         0x20},
        {ManifestEntry::Kind::Moved, "D:\\工程\\acad.lsp", "D:\\工程\\acad.lsp_", 99, 0x01020304,
         0x27},
        {ManifestEntry::Kind::Moved, "\\\\srv\\dwg\\a\\logo.gif", "\\\\srv\\dwg\\a\\logo.gif_", 5,
         0, 0, false},
    };
    return m;
}

// A manifest with the right checksum for these entries, as anyone can write one.
std::string Written(const std::vector<ManifestEntry>& entries,
                    const std::vector<std::string>& roots = {"D:\\a"}) {
    // The created value is arbitrary and there is one root by default. FormatManifest computes the
    // checksum itself, so any refusal comes from ParseManifest's checks on content and not from
    // the checksum.
    Manifest m;
    m.created = "x";
    m.roots = roots;
    m.entries = entries;
    return scan::FormatManifest(m);
}

// Only the two paths vary. Size 1, CRC 0 and attributes 0 stand in for a file's recorded state,
// and done keeps its default.
ManifestEntry Moved(const std::string& from, const std::string& to) {
    return ManifestEntry{ManifestEntry::Kind::Moved, from, to, 1, 0, 0};
}

// The parsed manifest is thrown away. Callers look only at the result and at the reason
// ParseManifest leaves in why.
bool Parses(const std::string& bytes, std::string& why) {
    Manifest m;
    return scan::ParseManifest(bytes, m, why);
}

}  // namespace

// Formatting and then parsing must give back the same created stamp, roots and entries. The CRC-32
// used for the checksum is checked on its own here as well.
TEST(ScannerManifest, FormatAndParseGiveBackTheSameEntries) {
    const std::string text = scan::FormatManifest(Sample());
    // Because the search starts at 0, rfind only matches at the start, so this is a prefix check.
    // The text opens with a version-2 header, then created, then each root in order, then the
    // first entry. Lines end in CRLF and fields are split by tabs.
    EXPECT_EQ(text.rfind("TovraneScan manifest 2\r\ncreated\t20261216-083000\r\nroot\tD:\\工程\r\n"
                         "root\t\\\\srv\\dwg\r\nkept\t",
                         0),
              0u);
    // An entry line holds from, to, the size in decimal, the CRC as eight hex digits (01020304
    // keeps its leading zero), and then the attributes in hex.
    EXPECT_NE(text.find("moved\tD:\\工程\\acad.lsp\tD:\\工程\\acad.lsp_\t99\t01020304\t27\r\n"),
              std::string::npos);
    // A rename only intended so far.
    EXPECT_NE(text.find("moving\t\\\\srv\\dwg\\a\\logo.gif\t"), std::string::npos);
    Manifest back;
    std::string why;
    // ParseManifest returns false and fills why on refusal, so the reason is printed if this
    // assertion fails.
    ASSERT_TRUE(scan::ParseManifest(text, back, why)) << why;
    EXPECT_EQ(back.created, "20261216-083000");
    EXPECT_EQ(back.roots, Sample().roots);
    // Entries compare equal field by field, done included. So the "moving" line must parse back to
    // an entry whose done flag is false.
    EXPECT_EQ(back.entries, Sample().entries);
    EXPECT_EQ(scan::Crc32("123456789"), 0xCBF43926u);  // the standard check value
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    // The fox sentence gives a second known value, which the loop below uses to check incremental
    // computation.
    EXPECT_EQ(scan::Crc32(fox), 0x414FA339u);
    // Slice by slice, at any cut, it is the same.
    for (size_t cut = 0; cut <= fox.size(); ++cut)
        EXPECT_EQ(scan::Crc32(fox.data() + cut, fox.size() - cut, scan::Crc32(fox.substr(0, cut))),
                  0x414FA339u)
            << cut;
}

// No strict prefix of a good manifest may parse, and no copy with a single flipped bit may parse
// either, wherever the damage falls.
TEST(ScannerManifest, EveryCutAndEveryByteChangedIsRefused) {
    const std::string text = scan::FormatManifest(Sample());
    std::string why;
    // n stops short of text.size(), so the whole text, which does parse, is never tested here.
    for (size_t n = 0; n < text.size(); ++n)
        EXPECT_FALSE(Parses(text.substr(0, n), why)) << "cut at " << n;
    for (size_t i = 0; i < text.size(); ++i) {
        std::string edited = text;
        // XOR with 0x01 changes every byte, including those in the header and the end line, not
        // only those inside entries. The checksum or the header checks must catch each one.
        edited[i] = static_cast<char>(edited[i] ^ 0x01);
        EXPECT_FALSE(Parses(edited, why)) << "byte " << i;
    }
}

// Each kind of refusal has its own sentence in why, and these exact sentences are what undo shows
// the user.
TEST(ScannerManifest, TheReasonIsSaid) {
    const std::string text = scan::FormatManifest(Sample());
    std::string why;
    // The last "end\t" starts the final line, which holds the entry count and the checksum.
    // Cutting just before it gives a text that is complete apart from that line.
    const size_t endLine = text.rfind("end\t");
    EXPECT_FALSE(Parses(text.substr(0, endLine), why));
    EXPECT_EQ(why, "it has no end line (cut short?)");
    std::string edited = text;
    // Changing 99 to 98 keeps the line well formed and the same length. Only the checksum can tell
    // that the entry was changed.
    edited.replace(edited.find("\t99\t"), 4, "\t98\t");
    EXPECT_FALSE(Parses(edited, why));
    EXPECT_EQ(why, "its checksum does not match (edited by hand?)");
    EXPECT_FALSE(Parses("hello\r\n", why));
    EXPECT_EQ(why, "it is not a TovraneScan manifest");
    // A header of the right form with an unknown version number gets a reason of its own, with the
    // number echoed back.
    EXPECT_FALSE(Parses("TovraneScan manifest 7\r\n", why));
    EXPECT_EQ(why, "it is of a version this program does not know (7)");
}

// Anyone can write a manifest with a right checksum: what undo accepts is
// what a run of this program could have written.
TEST(ScannerManifest, OnlyWhatARunCouldHaveWrittenIsAccepted) {
    // Each case pairs a hand-written but correctly checksummed manifest with the exact reason it
    // must be refused for. what labels a failing case.
    struct Case {
        const char* what;
        std::vector<ManifestEntry> entries;
        std::vector<std::string> roots;
        const char* why;
    };
    const char* notARunsMove = "line 4 is not a move this program makes";
    const std::vector<Case> cases = {
        {"out of its folder",
         {Moved("D:\\a\\acad.lsp", "D:\\b\\acad.lsp_")},
         {"D:\\"},
         notARunsMove},
        {"onto another name",
         {Moved("D:\\a\\acad.lsp", "D:\\a\\acad.lsp_x")},
         {"D:\\a"},
         notARunsMove},
        {"a kept backup without its _",
         {ManifestEntry{ManifestEntry::Kind::Kept, "D:\\a\\acad.lsp", "D:\\a\\acad.lsp1", 1, 0, 0}},
         {"D:\\a"},
         notARunsMove},
        {"relative", {Moved("acad.lsp", "acad.lsp_")}, {"D:\\a"}, notARunsMove},
        {"\\\\?\\ form",
         {Moved("\\\\?\\D:\\a\\acad.lsp", "\\\\?\\D:\\a\\acad.lsp_")},
         {"D:\\a"},
         notARunsMove},
        {"\\\\.\\ form",
         {Moved("\\\\.\\D:\\a\\acad.lsp", "\\\\.\\D:\\a\\acad.lsp_")},
         {"D:\\a"},
         notARunsMove},
        {"a .. segment",
         {Moved("D:\\a\\..\\Windows\\acad.lsp", "D:\\a\\..\\Windows\\acad.lsp_")},
         {"D:\\a"},
         notARunsMove},
        {"a . segment",
         {Moved("D:\\a\\.\\acad.lsp", "D:\\a\\.\\acad.lsp_")},
         {"D:\\a"},
         notARunsMove},
        {"a stream", {Moved("D:\\a\\x:acad.lsp", "D:\\a\\x:acad.lsp_")}, {"D:\\a"}, notARunsMove},
        {"an empty name",
         {Moved("D:\\a\\\\acad.lsp", "D:\\a\\\\acad.lsp_")},
         {"D:\\a"},
         notARunsMove},
        {"outside its roots",
         {Moved("C:\\Windows\\acad.lsp", "C:\\Windows\\acad.lsp_")},
         {"D:\\a"},
         "line 4 moves a file outside the roots of its run"},
        {"a root's look-alike",
         {Moved("D:\\ab\\acad.lsp", "D:\\ab\\acad.lsp_")},
         {"D:\\a"},
         "line 4 moves a file outside the roots of its run"},
        {"no root at all",
         {Moved("D:\\a\\acad.lsp", "D:\\a\\acad.lsp_")},
         {},
         "line 3 moves a file outside the roots of its run"},
        {"a root that is no plain path",
         {Moved("D:\\a\\acad.lsp", "D:\\a\\acad.lsp_")},
         {"\\\\?\\D:\\a"},
         "line 3 names a root that is no plain path"},
        {"one entry twice",
         {Moved("D:\\a\\acad.lsp", "D:\\a\\acad.lsp_"),
          Moved("D:\\a\\acad.lsp", "D:\\a\\acad.lsp_")},
         {"D:\\a"},
         "line 5 moves a file that an earlier line moves already"},
        {"one file by two names",
         {Moved("D:\\a\\acad.lsp", "D:\\a\\acad.lsp_"),
          Moved("D:\\A\\ACAD.LSP", "D:\\A\\ACAD.LSP_")},
         {"D:\\a"},
         "line 5 moves a file that an earlier line moves already"},
    };
    // Written gives every case a right checksum, so each refusal shows a rule that undo applies to
    // content.
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(Parses(Written(c.entries, c.roots), why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
    // What a run writes is accepted: a share, a drive root, a kept backup
    // before the finding that made room for it, names ending in a dot.
    std::string why;
    // A share root is accepted, and so is a folder named "a." that keeps its trailing dot.
    EXPECT_TRUE(Parses(
        Written({Moved("\\\\srv\\share\\p\\a.\\acad.lsp", "\\\\srv\\share\\p\\a.\\acad.lsp_")},
                {"\\\\srv\\share"}),
        why))
        << why;
    EXPECT_TRUE(Parses(Written({ManifestEntry{ManifestEntry::Kind::Kept, "E:\\acad.lsp_",
                                              "E:\\acad.lsp_1", 1, 0, 0},
                                Moved("E:\\acad.lsp", "E:\\acad.lsp_")},
                               {"E:\\"}),
                       why))
        << why;
    // An earlier version's manifest named no roots.
    EXPECT_FALSE(Parses("TovraneScan manifest 1\r\ncreated\tx\r\nend\t0\t00000000\r\n", why));
    EXPECT_EQ(why.rfind("it was written by an earlier TovraneScan", 0), 0u) << why;
}

namespace {

// Joins ScannerFixture, which gives the in-memory fs, Scan, Bytes, Output, LinesStarting and
// LogEvents, with gtest's Test so that TEST_F can use it.
struct ScannerUndo : ScannerFixture, ::testing::Test {
    // A --move-aside run over D:\dwg; returns its manifest's path.
    std::string MoveAside() {
        // A move-aside run that finds something ends in 1. The manifest is given an absolute path
        // so that undo can name the same file.
        EXPECT_EQ(Scan({"D:\\dwg", "--move-aside", "--manifest", "C:\\m.txt"}), 1);
        return "C:\\m.txt";
    }
};

}  // namespace

// Undo checks each entry against the disk before renaming it. It moves back only files that are
// still as they were recorded and only into names that are free. Every other entry is refused with
// its reason.
TEST_F(ScannerUndo, UndoMovesBackExactlyWhatWasMovedAndSaysWhatItRefuses) {
    fs.AddFile("D:\\dwg\\acad.lsp", samples::kCopies);
    fs.AddFile("D:\\dwg\\acad.lsp_", "(older backup)");
    fs.AddFile("D:\\dwg\\a\\acaddoc.lsp", samples::kAddOn);
    fs.AddFile("D:\\dwg\\b\\acad.fas", samples::kFas);
    fs.AddFile("D:\\dwg\\c\\cad.lsp", samples::kUndefine);
    // After the run, the older backup sits at acad.lsp_1 and the finding has taken acad.lsp_,
    // which the two checks below confirm.
    const std::string manifest = MoveAside();
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp_1"), "(older backup)");
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp_"), samples::kCopies);

    // Since: the virus came back to a; b's name holds an empty file, which
    // is never replaced either; c's backup was replaced; a file of another
    // name appeared that is not listed.
    fs.AddFile("D:\\dwg\\a\\acaddoc.lsp", "(new virus)");
    // A zero-byte file still takes the name, so undo will not rename b's backup onto it.
    fs.AddFile("D:\\dwg\\b\\acad.fas", "");
    // c's backup no longer matches the size and CRC recorded for it, so undo refuses that entry
    // instead of restoring other bytes.
    fs.AddFile("D:\\dwg\\c\\cad.lsp_", "(something else)");
    // This name is in no entry, so undo never looks at it.
    fs.AddFile("D:\\dwg\\acaddoc.lsp_", "(not ours)");

    // Any refused entry makes the undo end in 2.
    EXPECT_EQ(Scan({"--undo", manifest}), 2);
    // Entries are undone last first: c, b and a, then acad.lsp_ back to acad.lsp, and only then
    // acad.lsp_1 back to acad.lsp_. In the opposite order the kept backup would find acad.lsp_
    // still taken.
    EXPECT_EQ(
        Output(),
        (Lines{"refused: D:\\dwg\\c\\cad.lsp: D:\\dwg\\c\\cad.lsp_ is not the file that was "
               "moved aside (gone or changed since)",
               "refused: D:\\dwg\\b\\acad.fas: the name is taken by another file or folder",
               "refused: D:\\dwg\\a\\acaddoc.lsp: the name is taken by another file or folder",
               "moved back: D:\\dwg\\acad.lsp_ -> D:\\dwg\\acad.lsp",
               "moved back: D:\\dwg\\acad.lsp_1 -> D:\\dwg\\acad.lsp_",
               "Undo: 2 files back, 3 refused."}));
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp"), samples::kCopies);
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp_"), "(older backup)");
    EXPECT_FALSE(Exists("D:\\dwg\\acad.lsp_1"));
    EXPECT_EQ(Bytes("D:\\dwg\\b\\acad.fas"), "");
    EXPECT_EQ(Bytes("D:\\dwg\\b\\acad.fas_"), samples::kFas);
    EXPECT_EQ(Bytes("D:\\dwg\\a\\acaddoc.lsp"), "(new virus)");
    EXPECT_EQ(Bytes("D:\\dwg\\a\\acaddoc.lsp_"), samples::kAddOn);
    EXPECT_EQ(Bytes("D:\\dwg\\acaddoc.lsp_"), "(not ours)");

    // The last eight log events belong to the undo. Their strings are compared exactly as the log
    // writes them.
    const Lines events = LogEvents();
    EXPECT_EQ(Lines(events.end() - 8, events.end()),
              (Lines{"Recover file begin.->\"\"", "File Recover Fail->\"D:\\dwg\\c\\cad.lsp\"",
                     "FileExists, Can't Recover->\"D:\\dwg\\b\\acad.fas\"",
                     "FileExists, Can't Recover->\"D:\\dwg\\a\\acaddoc.lsp\"",
                     "File Recover Successful->\"D:\\dwg\\acad.lsp\"",
                     "File Recover Successful->\"D:\\dwg\\acad.lsp_\"",
                     "2 files of bakup found.->\"\"", "Recover file finish.->\"\""}));

    // Once more: what is back is said to be, the rest is still refused.
    EXPECT_EQ(Scan({"--undo", manifest}), 2);
    // A second undo finds the two restored files already in place and says so. The three refusals
    // stand, so it ends in 2 again.
    EXPECT_EQ(LinesStarting("already back"),
              (Lines{"already back: D:\\dwg\\acad.lsp", "already back: D:\\dwg\\acad.lsp_"}));
}

// A manifest that fails to parse stops undo before any rename, leaves one error line, and adds
// nothing to the log.
TEST_F(ScannerUndo, AnEditedOrTruncatedManifestMovesNothing) {
    fs.AddFile("D:\\dwg\\acad.lsp", samples::kCopies);
    fs.AddFile("D:\\dwg\\x\\acaddoc.lsp", samples::kCopies);
    const std::string manifest = MoveAside();
    // The good manifest and the log as it stands are kept so that each bad variant can be written
    // over the manifest and the log compared afterwards.
    const std::string text = Bytes(manifest);
    const std::string log = Bytes("Log.txt");
    // Three damaged copies: the last 10 bytes cut off, which breaks the end line; everything from
    // the last "moved" line on cut off; and one path letter changed from x to y. The last keeps
    // the length, so only the checksum can refuse it.
    for (const std::string& bad :
         {text.substr(0, text.size() - 10), text.substr(0, text.rfind("moved")), [&] {
              std::string t = text;
              t.replace(t.find("x\\acaddoc"), 1, "y");
              return t;
          }()}) {
        fs.AddFile(manifest, bad);
        EXPECT_EQ(Scan({"--undo", manifest}), 2);
        ASSERT_EQ(Output().size(), 1u);
        EXPECT_EQ(Output()[0].rfind("error: the manifest C:\\m.txt is refused: ", 0), 0u)
            << Output()[0];
        EXPECT_NE(Output()[0].find(". Nothing was moved."), std::string::npos);
        EXPECT_TRUE(Exists("D:\\dwg\\acad.lsp_"));
        EXPECT_TRUE(Exists("D:\\dwg\\x\\acaddoc.lsp_"));
        EXPECT_EQ(Bytes("Log.txt"), log);  // nothing to record
    }
    // A manifest that cannot be read at all gets a different message from one that is read and
    // refused.
    EXPECT_EQ(Scan({"--undo", "C:\\none.txt"}), 2);
    EXPECT_EQ(Output()[0].rfind("error: cannot read the manifest C:\\none.txt: ", 0), 0u)
        << Output()[0];
}

// An interruption that arrives during a rename is acted on only before the next entry, so the file
// being moved back is finished first.
TEST_F(ScannerUndo, UndoStopsBetweenTwoFilesWhenInterrupted) {
    fs.AddFile("D:\\dwg\\acad.lsp", samples::kCopies);
    fs.AddFile("D:\\dwg\\x\\acaddoc.lsp", samples::kCopies);
    fs.AddFile("D:\\dwg\\y\\cad.fas", samples::kFas);
    const std::string manifest = MoveAside();
    // Every rename calls onMove. The first move back sets the interrupted flag, and undo sees it
    // before trying the next entry.
    fs.onMove = [&](const std::string&, const std::string&) { console.interrupted = true; };
    EXPECT_EQ(Scan({"--undo", manifest}), 2);
    // Undo goes last first, so the one file restored is cad.fas in y, the last one moved aside.
    EXPECT_EQ(LinesStarting("moved back"),
              Lines{"moved back: D:\\dwg\\y\\cad.fas_ -> D:\\dwg\\y\\cad.fas"});
    EXPECT_EQ(Output().back(), "Undo: 1 file back, 0 refused, 2 not tried.");
    EXPECT_NE(console.text.find("\ninterrupted\n"), std::string::npos);
    // The first finding's backup is still in place because its entry was never reached.
    EXPECT_TRUE(Exists("D:\\dwg\\acad.lsp_"));
}

// Every rename is in the manifest on disk before it is made: a run ended at
// any point (here: after any one of its renames, its manifest's own included)
// leaves a manifest from which undo puts every file back.
TEST(ScannerWriteAhead, ARunEndedAtAnyPointLeavesAManifestUndoFinishesFrom) {
    // Ended carries nothing. It is thrown out of the rename hook so that the run stops at that
    // rename, as if the process had ended there.
    struct Ended {};
    int point = 1;
    for (;; ++point) {
        // Each point gets a new fixture, so no file or manifest from an earlier point is left
        // behind.
        auto f = std::make_unique<ScannerFixture>();
        f->fs.AddFile("D:\\dwg\\acad.lsp", samples::kCopies);
        f->fs.AddFile("D:\\dwg\\acad.lsp_", "(older)");
        f->fs.AddFile("D:\\dwg\\x\\acaddoc.fas", samples::kFas);
        int moves = 0;
        // moves counts every rename of the run, the manifest's own renames included, and throws
        // when the count reaches point. Both are captured by reference.
        f->fs.onMove = [&](const std::string&, const std::string&) {
            if (++moves == point) throw Ended{};
        };
        bool ended = false;
        try {
            f->Scan({"D:\\dwg", "--move-aside", "--manifest", "C:\\m.txt"});
        } catch (const Ended&) {
            ended = true;
        }
        // The hook is cleared before undo, so undo's own renames neither count nor throw.
        f->fs.onMove = nullptr;
        // When a whole run finishes without reaching point, every possible stopping place has been
        // tried.
        if (!ended) break;  // past the last rename of a whole run
        ASSERT_TRUE(f->Exists("C:\\m.txt")) << point;
        // Undo from whatever manifest was left must succeed with exit 0 and restore all three
        // files. Neither underscore name may remain.
        EXPECT_EQ(f->Scan({"--undo", "C:\\m.txt"}), 0) << point << "\n" << f->console.text;
        EXPECT_EQ(f->Bytes("D:\\dwg\\acad.lsp"), samples::kCopies) << point;
        EXPECT_EQ(f->Bytes("D:\\dwg\\acad.lsp_"), "(older)") << point;
        EXPECT_EQ(f->Bytes("D:\\dwg\\x\\acaddoc.fas"), samples::kFas) << point;
        EXPECT_FALSE(f->Exists("D:\\dwg\\acad.lsp_1")) << point;
        EXPECT_FALSE(f->Exists("D:\\dwg\\x\\acaddoc.fas_")) << point;
    }
    // Two findings: for each, the manifest before, the renames (two for the
    // first, whose older backup is kept), the manifest after.
    EXPECT_EQ(point, 8);
}

// When the manifest cannot be written, no file is renamed: both findings are reported as not moved
// and keep their bytes.
TEST(ScannerWriteAhead, AManifestThatCannotBeUpdatedStopsEveryMove) {
    ScannerFixture f;
    f.fs.AddFile("D:\\dwg\\acad.lsp", samples::kCopies);
    f.fs.AddFile("D:\\dwg\\x\\acaddoc.fas", samples::kFas);
    // The manifest is written through m.txt.tmp, so failing that write is enough to make every
    // update fail.
    f.fs.FailWrite("C:\\m.txt.tmp");
    EXPECT_EQ(f.Scan({"D:\\dwg", "--move-aside", "--manifest", "C:\\m.txt"}), 2);
    EXPECT_EQ(f.LinesStarting("error: "),
              (Lines{"error: cannot update the manifest C:\\m.txt: Access is denied. Nothing more "
                     "is moved."}));
    EXPECT_EQ(f.LinesStarting("  not moved").size(), 2u);
    EXPECT_EQ(f.Bytes("D:\\dwg\\acad.lsp"), samples::kCopies);
    EXPECT_EQ(f.Bytes("D:\\dwg\\x\\acaddoc.fas"), samples::kFas);
    // A device swallows what is written to it: it is no place for a record.
    for (const char* device : {"NUL", "C:\\x\\nul.txt", "CON", "com1", "LPT9.log"}) {
        EXPECT_EQ(f.Scan({"D:\\dwg", "--move-aside", "--manifest", device}), 2) << device;
        EXPECT_EQ(f.Output()[0],
                  std::string("error: --manifest ") + device + " names a device, not a file");
    }
    // None of the device runs moved the finding, and neither did the failed run above.
    EXPECT_FALSE(f.Exists("D:\\dwg\\acad.lsp_"));
}

namespace {

// The registry key of a profile's Startup Suite, used as the default key for Setting entries.
const std::string kSuite =
    "Software\\Autodesk\\AutoCAD\\R24.3\\ACAD-7101:804\\Profiles\\<<未命名配置>>\\Dialogs\\Appload"
    "\\Startup";

// A Setting entry reuses the move fields: from holds the registry key and to holds the value name.
// before and after hold the value's data with a type prefix such as "sz:" or "expand:".
ManifestEntry Setting(const std::string& name, const std::string& before, const std::string& after,
                      const std::string& key = kSuite) {
    ManifestEntry e;
    e.kind = ManifestEntry::Kind::Setting;
    e.from = key;
    e.to = name;
    e.before = before;
    e.after = after;
    return e;
}

// A repair records the file's size, CRC and attributes before and its new size and CRC after. The
// tests vary only the paths and the two sizes.
ManifestEntry Repaired(const std::string& from, const std::string& to, std::uint64_t size,
                       std::uint64_t newSize) {
    ManifestEntry e;
    e.kind = ManifestEntry::Kind::Repaired;
    e.from = from;
    e.to = to;
    e.size = size;
    e.crc = 0x11223344;
    e.attributes = 0x21;
    e.newSize = newSize;
    e.newCrc = 0xAABBCCDD;
    return e;
}

// Three entries, the middle one taken out.
std::vector<ManifestEntry> TakenOut() {
    // Removing the second of three entries lowers the count from 3 to 2, keeps entry 1, moves
    // entry 3's data into slot 2, and turns slot 3 into "-", meaning no value is left.
    return {Setting("NumStartup", "sz:3", "sz:2"),
            Setting("1Startup", "sz:C:\\a.lsp", "sz:C:\\a.lsp"),
            Setting("2Startup", "sz:C:\\v.lsp", "expand:%X%\\c.lsp"),
            Setting("3Startup", "expand:%X%\\c.lsp", "-")};
}

}  // namespace

// Repairs and Startup Suite settings make a manifest of version 3; one of
// moves alone stays version 2, which an earlier TovraneScan undoes too.
TEST(ScannerManifest3, RepairsAndSettingsRoundTrip) {
    // The one root is a support folder, and the repaired file lies in that root.
    Manifest m;
    m.created = "20261216-083000";
    m.roots = {"C:\\Program Files\\Autodesk\\AutoCAD 2024\\Support"};
    m.entries = {Repaired(m.roots[0] + "\\ai_utils.lsp", m.roots[0] + "\\ai_utils.lsp_", 500, 370)};
    for (const ManifestEntry& e : TakenOut()) m.entries.push_back(e);
    // The last setting is marked not yet done, so it should be written as "setting" rather than
    // "set".
    m.entries.back().done = false;
    const std::string text = scan::FormatManifest(m);
    // A repair or a setting raises the manifest to version 3.
    EXPECT_EQ(text.rfind("TovraneScan manifest 3\r\n", 0), 0u);
    // A repaired line adds the new size in decimal and the new CRC in lowercase hex after the
    // usual size, CRC and attributes.
    EXPECT_NE(text.find("repaired\t" + m.roots[0] + "\\ai_utils.lsp\t" + m.roots[0] +
                        "\\ai_utils.lsp_\t500\t11223344\t21\t370\taabbccdd\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("set\t" + kSuite + "\t2Startup\tsz:C:\\v.lsp\texpand:%X%\\c.lsp\r\n"),
              std::string::npos);
    // The not-done setting is written as "setting", just as a not-done move is written as
    // "moving".
    EXPECT_NE(text.find("setting\t" + kSuite + "\t3Startup\texpand:%X%\\c.lsp\t-\r\n"),
              std::string::npos);
    Manifest back;
    std::string why;
    ASSERT_TRUE(scan::ParseManifest(text, back, why)) << why;
    EXPECT_EQ(back.entries, m.entries);
    // The move-only Sample manifest is still written as version 2.
    EXPECT_EQ(scan::FormatManifest(Sample()).rfind("TovraneScan manifest 2\r\n", 0), 0u);
    // Version 2 knows no repairs.
    std::string v2 = text;
    // The header is relabelled as version 2 and the end line cut off. A new end line is then built
    // with a count of 5 (one repair and four settings) and the CRC of everything before it. The
    // checksum is right, so only the version rule can refuse it.
    v2.replace(v2.find(" 3\r\n"), 4, " 2\r\n");
    v2 = v2.substr(0, v2.rfind("end\t"));
    EXPECT_FALSE(Parses(
        v2 + "end\t5\t" +
            [&] {
                char crc[16];
                // %08x gives eight lowercase hex digits, which fits the 16-byte buffer with room
                // for the terminator.
                std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(scan::Crc32(v2)));
                return std::string(crc);
            }() +
            "\r\n",
        why));
    EXPECT_EQ(why, "line 4 is not understood");
}

TEST(ScannerManifest3, OnlyRepairsAndSuiteChangesARunMakesAreAccepted) {
    const std::string root = "D:\\a";
    // with and without take the vector by value and return an edited copy, so each case starts
    // from its own copy of TakenOut.
    auto with = [](std::vector<ManifestEntry> entries, size_t at, ManifestEntry e) {
        entries[at] = e;
        return entries;
    };
    auto without = [](std::vector<ManifestEntry> entries, size_t at) {
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
        return entries;
    };
    const std::string notASuite =
        "its settings of " + kSuite + " are not a Startup Suite with entries taken out";
    struct Case {
        const char* what;
        std::vector<ManifestEntry> entries;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"a repair onto another name",
         {Repaired(root + "\\a.lsp", root + "\\b.lsp", 9, 5)},
         "line 4 is not a move this program makes"},
        {"a repair that cuts nothing",
         {Repaired(root + "\\a.lsp", root + "\\a.lsp_", 9, 9)},
         "line 4 is not a repair this program makes"},
        {"a repair of more than is read whole",
         {Repaired(root + "\\a.lsp", root + "\\a.lsp_", scan::kJudgeBound + 1, 5)},
         "line 4 is not a repair this program makes"},
        {"a repair outside the roots",
         {Repaired("E:\\a.lsp", "E:\\a.lsp_", 9, 5)},
         "line 4 moves a file outside the roots of its run"},
        {"a key that is no Startup Suite",
         {Setting("NumStartup", "sz:1", "sz:0",
                  "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\x\\y\\z\\Dialogs\\Appload\\St"
                  "artup")},
         "line 4 is not a Startup Suite value this program changes"},
        {"a value that is no entry", with(TakenOut(), 1, Setting("Shell", "sz:a", "sz:b")),
         "line 5 is not a Startup Suite value this program changes"},
        {"a value changed twice", with(TakenOut(), 2, Setting("1Startup", "sz:x", "sz:x")),
         "line 6 changes a value that an earlier line changes already"},
        {"an entry added", with(TakenOut(), 0, Setting("NumStartup", "sz:3", "sz:4")), notASuite},
        {"an entry changed",
         with(TakenOut(), 2, Setting("2Startup", "sz:C:\\v.lsp", "sz:C:\\x.lsp")), notASuite},
        {"an entry missing", without(TakenOut(), 1), notASuite},
        {"entries swapped",
         with(with(TakenOut(), 1, Setting("1Startup", "sz:C:\\a.lsp", "expand:%X%\\c.lsp")), 2,
              Setting("2Startup", "sz:C:\\v.lsp", "sz:C:\\a.lsp")),
         notASuite},
        {"a value of no type", with(TakenOut(), 3, Setting("3Startup", "dword:1", "-")),
         "line 7 is not understood"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(Parses(Written(c.entries, {root}), why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
    std::string why;
    // TakenOut itself, unchanged, is what a run writes and is accepted.
    EXPECT_TRUE(Parses(Written(TakenOut(), {root}), why)) << why;
}
