// The manifest of a --move-aside run and --undo.
#include <gtest/gtest.h>

#include "scan/Manifest.h"
#include "tests/native/scan/ScannerFixture.h"

using scan::Manifest;
using scan::ManifestEntry;
using Lines = std::vector<std::string>;

namespace {

Manifest Sample() {
    Manifest m;
    m.created = "20261216-083000";
    m.entries = {
        {ManifestEntry::Kind::Kept, "D:\\工程\\acad.lsp_", "D:\\工程\\acad.lsp_1", 12, 0xDEADBEEF,
         0x20},
        {ManifestEntry::Kind::Moved, "D:\\工程\\acad.lsp", "D:\\工程\\acad.lsp_", 99, 0x01020304,
         0x27},
        {ManifestEntry::Kind::Moved, "\\\\srv\\dwg\\logo.gif", "\\\\srv\\dwg\\logo.gif_", 5, 0, 0},
    };
    return m;
}

bool Parses(const std::string& bytes, std::string& why) {
    Manifest m;
    return scan::ParseManifest(bytes, m, why);
}

}  // namespace

TEST(ScannerManifest, FormatAndParseGiveBackTheSameEntries) {
    const std::string text = scan::FormatManifest(Sample());
    EXPECT_EQ(text.rfind("TovraneScan manifest 1\r\ncreated\t20261216-083000\r\nkept\t", 0), 0u);
    EXPECT_NE(text.find("moved\tD:\\工程\\acad.lsp\tD:\\工程\\acad.lsp_\t99\t01020304\t27\r\n"),
              std::string::npos);
    Manifest back;
    std::string why;
    ASSERT_TRUE(scan::ParseManifest(text, back, why)) << why;
    EXPECT_EQ(back.created, "20261216-083000");
    EXPECT_EQ(back.entries, Sample().entries);
    EXPECT_EQ(scan::Crc32("123456789"), 0xCBF43926u);  // the standard check value
}

TEST(ScannerManifest, EveryCutAndEveryByteChangedIsRefused) {
    const std::string text = scan::FormatManifest(Sample());
    std::string why;
    for (size_t n = 0; n < text.size(); ++n)
        EXPECT_FALSE(Parses(text.substr(0, n), why)) << "cut at " << n;
    for (size_t i = 0; i < text.size(); ++i) {
        std::string edited = text;
        edited[i] = static_cast<char>(edited[i] ^ 0x01);
        EXPECT_FALSE(Parses(edited, why)) << "byte " << i;
    }
}

TEST(ScannerManifest, TheReasonIsSaid) {
    const std::string text = scan::FormatManifest(Sample());
    std::string why;
    const size_t endLine = text.rfind("end\t");
    EXPECT_FALSE(Parses(text.substr(0, endLine), why));
    EXPECT_EQ(why, "it has no end line (cut short?)");
    std::string edited = text;
    edited.replace(edited.find("\t99\t"), 4, "\t98\t");
    EXPECT_FALSE(Parses(edited, why));
    EXPECT_EQ(why, "its checksum does not match (edited by hand?)");
    EXPECT_FALSE(Parses("hello\r\n", why));
    EXPECT_EQ(why, "it is not a TovraneScan manifest");
    EXPECT_FALSE(Parses("TovraneScan manifest 7\r\n", why));
    EXPECT_EQ(why, "it is of a version this program does not know (7)");
}

TEST(ScannerManifest, OnlyTheRenamesARunMakesAreAccepted) {
    // A manifest with a right checksum but a move no run makes: out of the
    // folder, onto another name, relative.
    for (const ManifestEntry& e :
         {ManifestEntry{ManifestEntry::Kind::Moved, "D:\\a\\acad.lsp", "D:\\b\\acad.lsp_", 1, 0, 0},
          ManifestEntry{ManifestEntry::Kind::Moved, "D:\\a\\acad.lsp", "D:\\a\\acad.lsp_x", 1, 0,
                        0},
          ManifestEntry{ManifestEntry::Kind::Moved, "D:\\a\\x", "D:\\a\\x_\\..\\..\\y", 1, 0, 0},
          ManifestEntry{ManifestEntry::Kind::Kept, "D:\\a\\acad.lsp", "D:\\a\\acad.lsp1", 1, 0, 0},
          ManifestEntry{ManifestEntry::Kind::Moved, "acad.lsp", "acad.lsp_", 1, 0, 0}}) {
        Manifest m;
        m.created = "x";
        m.entries = {e};
        std::string why;
        EXPECT_FALSE(Parses(scan::FormatManifest(m), why)) << e.to;
        EXPECT_EQ(why, "line 3 is not a move this program makes");
    }
}

namespace {

struct ScannerUndo : ScannerFixture, ::testing::Test {
    // A --move-aside run over D:\dwg; returns its manifest's path.
    std::string MoveAside() {
        EXPECT_EQ(Scan({"D:\\dwg", "--move-aside", "--manifest", "C:\\m.txt"}), 1);
        return "C:\\m.txt";
    }
};

}  // namespace

TEST_F(ScannerUndo, UndoMovesBackExactlyWhatWasMovedAndSaysWhatItRefuses) {
    fs.AddFile("D:\\dwg\\acad.lsp", samples::kCopies);
    fs.AddFile("D:\\dwg\\acad.lsp_", "(older backup)");
    fs.AddFile("D:\\dwg\\a\\acaddoc.lsp", samples::kAddOn);
    fs.AddFile("D:\\dwg\\b\\acad.fas", samples::kFas);
    fs.AddFile("D:\\dwg\\c\\cad.lsp", samples::kUndefine);
    const std::string manifest = MoveAside();
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp_1"), "(older backup)");
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp_"), samples::kCopies);

    // Since: the virus came back to a; b's name holds an empty file; c's
    // backup was replaced; a file of another name appeared that is not listed.
    fs.AddFile("D:\\dwg\\a\\acaddoc.lsp", "(new virus)");
    fs.AddFile("D:\\dwg\\b\\acad.fas", "");
    fs.AddFile("D:\\dwg\\c\\cad.lsp_", "(something else)");
    fs.AddFile("D:\\dwg\\acaddoc.lsp_", "(not ours)");

    EXPECT_EQ(Scan({"--undo", manifest}), 2);
    EXPECT_EQ(Output(),
              (Lines{"refused: D:\\dwg\\c\\cad.lsp: D:\\dwg\\c\\cad.lsp_ is not the file that was "
                     "moved aside (gone or changed since)",
                     "moved back: D:\\dwg\\b\\acad.fas_ -> D:\\dwg\\b\\acad.fas",
                     "refused: D:\\dwg\\a\\acaddoc.lsp: the name is taken by a non-empty file",
                     "moved back: D:\\dwg\\acad.lsp_ -> D:\\dwg\\acad.lsp",
                     "moved back: D:\\dwg\\acad.lsp_1 -> D:\\dwg\\acad.lsp_",
                     "Undo: 3 files back, 2 refused."}));
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp"), samples::kCopies);
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp_"), "(older backup)");
    EXPECT_FALSE(Exists("D:\\dwg\\acad.lsp_1"));
    EXPECT_EQ(Bytes("D:\\dwg\\b\\acad.fas"), samples::kFas);
    EXPECT_EQ(Bytes("D:\\dwg\\a\\acaddoc.lsp"), "(new virus)");
    EXPECT_EQ(Bytes("D:\\dwg\\a\\acaddoc.lsp_"), samples::kAddOn);
    EXPECT_EQ(Bytes("D:\\dwg\\acaddoc.lsp_"), "(not ours)");

    const Lines events = LogEvents();
    EXPECT_EQ(Lines(events.end() - 8, events.end()),
              (Lines{"Recover file begin.->\"\"", "File Recover Fail->\"D:\\dwg\\c\\cad.lsp\"",
                     "File Recover Successful->\"D:\\dwg\\b\\acad.fas\"",
                     "FileExists, Can't Recover->\"D:\\dwg\\a\\acaddoc.lsp\"",
                     "File Recover Successful->\"D:\\dwg\\acad.lsp\"",
                     "File Recover Successful->\"D:\\dwg\\acad.lsp_\"",
                     "3 files of bakup found.->\"\"", "Recover file finish.->\"\""}));

    // Once more: what is back is said to be, the rest is still refused.
    EXPECT_EQ(Scan({"--undo", manifest}), 2);
    EXPECT_EQ(LinesStarting("already back"),
              (Lines{"already back: D:\\dwg\\b\\acad.fas", "already back: D:\\dwg\\acad.lsp",
                     "already back: D:\\dwg\\acad.lsp_"}));
}

TEST_F(ScannerUndo, AnEditedOrTruncatedManifestMovesNothing) {
    fs.AddFile("D:\\dwg\\acad.lsp", samples::kCopies);
    fs.AddFile("D:\\dwg\\x\\acaddoc.lsp", samples::kCopies);
    const std::string manifest = MoveAside();
    const std::string text = Bytes(manifest);
    const std::string log = Bytes("Log.txt");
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
    EXPECT_EQ(Scan({"--undo", "C:\\none.txt"}), 2);
    EXPECT_EQ(Output()[0].rfind("error: cannot read the manifest C:\\none.txt: ", 0), 0u)
        << Output()[0];
}

TEST_F(ScannerUndo, UndoStopsBetweenTwoFilesWhenInterrupted) {
    fs.AddFile("D:\\dwg\\acad.lsp", samples::kCopies);
    fs.AddFile("D:\\dwg\\x\\acaddoc.lsp", samples::kCopies);
    fs.AddFile("D:\\dwg\\y\\cad.fas", samples::kFas);
    const std::string manifest = MoveAside();
    fs.onMove = [&](const std::string&, const std::string&) { console.interrupted = true; };
    EXPECT_EQ(Scan({"--undo", manifest}), 2);
    EXPECT_EQ(LinesStarting("moved back"),
              Lines{"moved back: D:\\dwg\\y\\cad.fas_ -> D:\\dwg\\y\\cad.fas"});
    EXPECT_EQ(Output().back(), "Undo: 1 file back, 0 refused, 2 not tried.");
    EXPECT_NE(console.text.find("\ninterrupted\n"), std::string::npos);
    EXPECT_TRUE(Exists("D:\\dwg\\acad.lsp_"));
}
