// The real TovraneScan.exe on a prepared tree: its output, exit code, the
// files it moves and the log it writes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/Text.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"
#include "scan/Manifest.h"
#include "tests/common/Harness.h"
#include "tests/common/LogRecords.h"
#include "tests/common/ScanCases.h"
#include "tests/common/ScanProcess.h"
#include "tests/common/WineOnly.h"

using namespace e2e;
using plat::win32::FromGbk;
using plat::win32::Narrow;
using plat::win32::Widen;
using Lines = std::vector<std::string>;

namespace {

const std::string kCopies =
    "(vl-file-copy (findfile \"acaddoc.lsp\") (strcat (getvar \"dwgprefix\") \"acaddoc.lsp\"))\r\n";
// The explicit length of 19 keeps the embedded NUL bytes; built from the literal alone, the string
// would end at the first NUL and the size in the expected finding line would be wrong.
const std::string kVlx("VRTLIB-1\0\x02\0\0LOAD((", 19);
const std::string kFas = "\r\n FAS4-FILE ; Do not change it!\r\n9\r\n";
const std::string kAddOn = "(load \"officetools.lsp\")(princ)\r\n";
// A whole picture: one pixel, two colours.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
    35);

using Result = ScanResult;

DWORD Attributes(const std::string& path) {
    return GetFileAttributesW((L"\\\\?\\" + Widen(path)).c_str());
}

// The log is read as code page 936 text and split into event records. A log that was never written
// is read as empty text.
Lines LogEvents(const std::string& logFile) {
    return LogRecords(FromGbk(ReadBytes(logFile).value_or("")));
}

// Sets up a tree under root with six files: the hidden acaddoc.lsp and the drawing in 工程图纸,
// logo.gif holding the kVlx header, a real picture and ACAD.LSP in sub, and the .fas file at the
// end of the long chain. Each run starts in work, so relative manifest and report names and
// Log.txt land there.
struct ScannerRun : ::testing::Test {
    void SetUp() override {
        work = TempFolder("tovrane-e2e-scan-work");
        root = TempFolder("tovrane-e2e-扫描");
        dwg = root + "\\工程图纸";
        CreateDirectoryW(Widen(dwg).c_str(), nullptr);
        CreateDirectoryW(Widen(root + "\\sub").c_str(), nullptr);
        WriteBytes(dwg + "\\acaddoc.lsp", kCopies);
        // The attributes are set only after the bytes are written, since a read-only file could
        // not then be opened for writing. They show up in the finding line and are checked to
        // survive a move and an undo.
        SetFileAttributesW(Widen(dwg + "\\acaddoc.lsp").c_str(),
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
        // This file has no expected finding, but the summary counts it among the 6 files.
        WriteBytes(dwg + "\\平面图.dwg", "AC1021");
        // This file is found by its content alone: sub\logo.gif has the same name but holds a
        // picture and is never reported or moved.
        WriteBytes(root + "\\logo.gif", kVlx);
        WriteBytes(root + "\\sub\\logo.gif", kGif);
        WriteBytes(root + "\\sub\\ACAD.LSP", kAddOn);
        // A path of more than 260 characters.
        deep = root + "\\sub";
        while (deep.size() < 300) {
            ++levels;
            deep += "\\很长的文件夹名字-long-folder-name";
            CreateDirectoryW((L"\\\\?\\" + Widen(deep)).c_str(), nullptr);
        }
        WriteBytes("\\\\?\\" + deep + "\\acad2008doc.fas", kFas);
    }
    void TearDown() override {
        RemoveTree(root);
        RemoveTree(work);
    }
    // The finding lines a run over root prints, in its walk order.
    static std::string Found(const std::string& path, size_t size, const std::string& rest) {
        // Builds one finding line. Given ")  compiled AutoLISP  [rule: vlx-header]" as rest and a
        // 19-byte file, it yields "found: <path>  (19 bytes)  compiled AutoLISP  [rule:
        // vlx-header]". A rest starting with ", hidden …)" puts the attributes inside the
        // brackets.
        return "found: " + path + "  (" + std::to_string(size) + " bytes" + rest;
    }
    // rfind from position 0 is a prefix test, so only lines that begin with "found: " are kept.
    Lines Findings(const Result& r) {
        Lines out;
        for (const std::string& l : r.lines)
            if (l.rfind("found: ", 0) == 0) out.push_back(l);
        std::sort(out.begin(), out.end());  // the order is the file system's
        return out;
    }

    std::string work, root, dwg, deep;
    int levels = 0;  // folders below sub
};

}  // namespace

// A plain scan only reports: exit code 1 when anything is found, no file moved and no log written.
TEST_F(ScannerRun, ReportsWhatItFindsChangesNothingAndEndsIn1) {
    const Result r = RunScan("\"" + root + "\"", work);
    EXPECT_EQ(r.code, 1u) << r.raw;
    // Asserted so that front() and back() below are safe: the header, the four findings and the
    // summary make at least five lines.
    ASSERT_GE(r.lines.size(), 5u);
    EXPECT_EQ(r.lines.front(), "Scanning " + root);
    Lines expected = {
        Found(dwg + "\\acaddoc.lsp", kCopies.size(),
              ", hidden system read-only)  spreads itself  [rule: copies-to-startup]"),
        Found(root + "\\logo.gif", kVlx.size(), ")  compiled AutoLISP  [rule: vlx-header]"),
        Found(root + "\\sub\\ACAD.LSP", kAddOn.size(), ")  start-up file  [rule: startup-name]"),
        Found(deep + "\\acad2008doc.fas", kFas.size(), ")  compiled AutoLISP  [rule: fas-header]")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Findings(r), expected);
    // The folders are root, 工程图纸, sub and the chain below sub, so 3 + levels. Only the prefix is
    // compared, since more text follows "0 errors, ".
    const std::string summary =
        "Summary: " + std::to_string(3 + levels) + " folders, 6 files, 4 findings, 0 errors, ";
    EXPECT_EQ(r.lines.back().rfind(summary, 0), 0u) << r.lines.back();
    // Chinese paths in code page 936 bytes, line ends CR LF.
    EXPECT_NE(r.raw.find("\xB9\xA4\xB3\xCC\xCD\xBC\xD6\xBD"), std::string::npos);  // 工程图纸
    EXPECT_NE(r.raw.find("\r\n"), std::string::npos);
    EXPECT_EQ(ReadBytes(dwg + "\\acaddoc.lsp"), std::optional<std::string>(kCopies));
    // Without --move-aside the run writes no Log.txt in work.
    EXPECT_FALSE(ReadBytes(work + "\\Log.txt"));
}

TEST_F(ScannerRun, MoveAsideAndUndoAreRecordedInTheLogAndKeepAttributes) {
    const DWORD hidden = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
    // The relative names moved.txt and report.json resolve in work, as the expected manifest path
    // shows.
    const Result moved =
        RunScan("\"" + root + "\" --move-aside --manifest moved.txt --json report.json", work);
    EXPECT_EQ(moved.code, 1u) << moved.raw;
    EXPECT_EQ(moved.lines.back(), "Moved aside: 4 files; manifest: " + work + "\\moved.txt");
    // After the move the original name is gone, and the backup, named with a trailing underscore,
    // keeps the hidden, system and read-only bits.
    EXPECT_EQ(Attributes(dwg + "\\acaddoc.lsp"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Attributes(dwg + "\\acaddoc.lsp_") & hidden, hidden);
    EXPECT_EQ(ReadBytes("\\\\?\\" + deep + "\\acad2008doc.fas_"), std::optional<std::string>(kFas));
    EXPECT_EQ(ReadBytes(root + "\\sub\\logo.gif"), std::optional<std::string>(kGif));
    ASSERT_TRUE(ReadBytes(work + "\\moved.txt"));
    EXPECT_EQ(ReadBytes(work + "\\moved.txt")->rfind("TovraneScan manifest 2\r\n", 0), 0u);
    // The JSON report is UTF-8.
    const std::string json = ReadBytes(work + "\\report.json").value_or("");
    // JSON escapes each backslash, so the expected folder path is written with its backslashes
    // doubled.
    EXPECT_NE(
        json.find("\"moved_to\": \"" + text::ReplaceAll(dwg, "\\", "\\\\") + "\\\\acaddoc.lsp_\""),
        std::string::npos)
        << json;

    Lines events = LogEvents(work + "\\Log.txt");
    // Nine events: begin, scanned folder, four KillFile, the count, the manifest and finish.
    ASSERT_EQ(events.size(), 9u) << ::testing::PrintToString(events);
    EXPECT_EQ(events[0], "Scan and move aside begin->\"\"");
    EXPECT_EQ(events[1], "Scan folder->\"" + root + "\"");
    // The four KillFile events follow the walk order, so they are sorted on both sides before
    // comparing.
    std::sort(events.begin() + 2, events.begin() + 6);
    Lines kills = {"KillFile->\"" + dwg + "\\acaddoc.lsp\"", "KillFile->\"" + root + "\\logo.gif\"",
                   "KillFile->\"" + root + "\\sub\\ACAD.LSP\"",
                   "KillFile->\"" + deep + "\\acad2008doc.fas\""};
    std::sort(kills.begin(), kills.end());
    EXPECT_EQ(Lines(events.begin() + 2, events.begin() + 6), kills);
    EXPECT_EQ(Lines(events.begin() + 6, events.end()),
              (Lines{"4 virus found.->\"\"", "Manifest->\"" + work + "\\moved.txt\"",
                     "Scan finish.->\"\""}));

    // A second scan finds nothing: the backups are not start-up names.
    EXPECT_EQ(RunScan("\"" + root + "\"", work).code, 0u);

    const Result undo = RunScan("--undo moved.txt", work);
    EXPECT_EQ(undo.code, 0u) << undo.raw;
    EXPECT_EQ(undo.lines.back(), "Undo: 4 files back, 0 refused.");
    EXPECT_EQ(Attributes(dwg + "\\acaddoc.lsp") & hidden, hidden);
    EXPECT_EQ(ReadBytes(dwg + "\\acaddoc.lsp"), std::optional<std::string>(kCopies));
    EXPECT_EQ(ReadBytes("\\\\?\\" + deep + "\\acad2008doc.fas"), std::optional<std::string>(kFas));
    events = LogEvents(work + "\\Log.txt");
    // The undo appends seven events after the first nine. Only its begin (9), count (14) and
    // finish (15) are pinned; the four between them are not checked.
    ASSERT_EQ(events.size(), 9u + 7u);
    EXPECT_EQ(events[9], "Recover file begin.->\"\"");
    EXPECT_EQ(events[14], "4 files of bakup found.->\"\"");
    EXPECT_EQ(events[15], "Recover file finish.->\"\"");
}

// Windows drops a trailing dot from a name in a path given as it is, and
// the last name's trailing spaces; the scanner names each file exactly as the
// listing gave it, so a finding there is moved in its own folder, its
// neighbour without the dot or space is never touched, and undo brings it back.
TEST_F(ScannerRun, AFindingWhoseFolderEndsInADotOrASpaceIsMovedThereAndNowhereElse) {
    const std::string odd = TempFolder("tovrane-e2e-odd");
    // "a." and "b " are names that Windows alters when given without \\?\. Their neighbours "a"
    // and "b" exist too, to catch a move into the wrong folder.
    const std::string dot = odd + "\\a.", space = odd + "\\b ";
    for (const std::string& f : {dot, space, odd + "\\a", odd + "\\b"})
        ASSERT_TRUE(CreateDirectoryW(plat::win32::ExtendedPath(f).c_str(), nullptr)) << f;
    WriteBytes("\\\\?\\" + dot + "\\acad.lsp", kCopies);
    // odd\b\acaddoc.lsp, by contrast, holds the add-on text and is found, so three moves are
    // expected.
    WriteBytes(odd + "\\a\\acad.lsp", "");  // empty: no finding
    WriteBytes("\\\\?\\" + space + "\\acaddoc.lsp", kCopies);
    WriteBytes(odd + "\\b\\acaddoc.lsp", kAddOn);
    auto exactly = [](const std::string& path) { return ReadBytes("\\\\?\\" + path); };

    const Result r =
        RunScan("\"" + odd + "\" --move-aside --manifest odd.txt --json odd.json", work);
    EXPECT_EQ(r.code, 1u) << r.raw;
    Lines moved;
    // What each finding's indented lines say about its move (the lines that
    // explain the verdict are not about the move).
    for (const std::string& l : r.lines)
        if (l.rfind("  moved", 0) == 0) moved.push_back(l);
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(moved, (Lines{"  moved aside to " + dot + "\\acad.lsp_",
                            "  moved aside to " + space + "\\acaddoc.lsp_",
                            "  moved aside to " + odd + "\\b\\acaddoc.lsp_"}));
    EXPECT_EQ(exactly(dot + "\\acad.lsp_"), std::optional<std::string>(kCopies));
    EXPECT_EQ(exactly(odd + "\\a\\acad.lsp"), std::optional<std::string>(""));
    EXPECT_FALSE(exactly(odd + "\\a\\acad.lsp_"));
    EXPECT_EQ(exactly(space + "\\acaddoc.lsp_"), std::optional<std::string>(kCopies));
    EXPECT_EQ(exactly(odd + "\\b\\acaddoc.lsp_"), std::optional<std::string>(kAddOn));
    const std::string manifest = ReadBytes(work + "\\odd.txt").value_or("");
    // Each manifest record is tab-separated: "moved", the original path, the backup path, and
    // further fields.
    EXPECT_NE(manifest.find("moved\t" + dot + "\\acad.lsp\t" + dot + "\\acad.lsp_\t"),
              std::string::npos)
        << manifest;
    const std::string json = ReadBytes(work + "\\odd.json").value_or("");
    EXPECT_NE(
        json.find("\"moved_to\": \"" + text::ReplaceAll(dot, "\\", "\\\\") + "\\\\acad.lsp_\""),
        std::string::npos)
        << json;

    const Result undo = RunScan("--undo odd.txt", work);
    EXPECT_EQ(undo.code, 0u) << undo.raw;
    EXPECT_EQ(undo.lines.back(), "Undo: 3 files back, 0 refused.");
    EXPECT_EQ(exactly(dot + "\\acad.lsp"), std::optional<std::string>(kCopies));
    EXPECT_EQ(exactly(space + "\\acaddoc.lsp"), std::optional<std::string>(kCopies));
    EXPECT_EQ(exactly(odd + "\\a\\acad.lsp"), std::optional<std::string>(""));
    EXPECT_EQ(exactly(odd + "\\b\\acaddoc.lsp"), std::optional<std::string>(kAddOn));

    // A folder given by its exact name, as Explorer passes it, is the one walked.
    const Result given = RunScan("\"" + space + "\"", work);
    EXPECT_EQ(given.lines.front(), "Scanning " + space);
    EXPECT_EQ(Findings(given), (Lines{Found(space + "\\acaddoc.lsp", kCopies.size(),
                                            ")  spreads itself  [rule: copies-to-startup]")}));
    RemoveTree(odd);
}

TEST_F(ScannerRun, AManifestEditedByHandIsRefusedAndNothingMoves) {
    ASSERT_EQ(RunScan("\"" + root + "\" --move-aside --manifest m.txt", work).code, 1u);
    std::string manifest = ReadBytes(work + "\\m.txt").value_or("");
    // Nine characters are replaced by nine, so the length stays the same and only the checksum can
    // show the edit.
    manifest.replace(manifest.find("logo.gif_"), 9, "logo.gix_");
    WriteBytes(work + "\\m.txt", manifest);
    const Result r = RunScan("--undo m.txt", work);
    EXPECT_EQ(r.code, 2u);
    EXPECT_EQ(r.lines, Lines{"error: the manifest " + work +
                             "\\m.txt is refused: its checksum does not match (edited by hand?). "
                             "Nothing was moved."});
    // The refused undo leaves the backup where it is and puts nothing back at logo.gif.
    EXPECT_TRUE(ReadBytes(root + "\\logo.gif_"));
    EXPECT_FALSE(ReadBytes(root + "\\logo.gif"));
}

TEST_F(ScannerRun, ExitCodesForACleanTreeAMissingOneAndABadCommandLine) {
    // work has no findings at this point, so scanning it exits with 0.
    EXPECT_EQ(RunScan("\"" + work + "\"", work).code, 0u);
    const Result missing = RunScan("\"" + root + "\\none\"", work);
    EXPECT_EQ(missing.code, 2u);
    EXPECT_EQ(missing.lines[1], "error: " + root + "\\none: not found");
    const Result bad = RunScan("--frobnicate", work);
    EXPECT_EQ(bad.code, 2u);
    EXPECT_EQ(bad.lines[0], "error: unknown option --frobnicate");
    EXPECT_EQ(RunScan("--help", work).code, 0u);
}

// A Unix symbolic link inside the walked folder, as Wine shows it, that leads
// to AutoCAD's own folder: reported, not followed, nothing behind it renamed.
TEST_F(ScannerRun, ALinkOutOfTheRootIsNotFollowed) {
    TOVRANE_SKIP_UNLESS_WINE("a Unix symbolic link");
    const std::string support = TempFolder("tovrane-e2e-AutoCAD 2020 Support");
    WriteBytes(support + "\\acad2020.lsp", "(princ \"AutoCAD's own\")");
    // The link is made inside root and points at the Unix path of the support folder.
    ASSERT_TRUE(UnixSymlink(UnixPath(support), root + "\\support-link"));
    const Result r = RunScan("\"" + root + "\" --move-aside --manifest link.txt", work);
    EXPECT_NE(
        std::find(r.lines.begin(), r.lines.end(),
                  "skipped: " + root + "\\support-link: a link to " + support + ", not followed"),
        r.lines.end())
        << r.raw;
    EXPECT_EQ(ReadBytes(support + "\\acad2020.lsp"),
              std::optional<std::string>("(princ \"AutoCAD's own\")"));
    EXPECT_FALSE(ReadBytes(support + "\\acad2020.lsp_"));
    // The link itself is removed with rm before the support folder is removed.
    RunUnix("/bin/rm \"" + UnixPath(root + "\\support-link") + "\"");
    RemoveTree(support);
}

// A manifest that cannot be written moves nothing; one written by hand with a
// right checksum is refused whole where it names what no run writes; undo
// never replaces a file put at the name since.
TEST_F(ScannerRun, NoMoveWithoutItsRecordAndUndoTakesOnlyWhatARunWrites) {
    // The temporary file the manifest is written through cannot be made.
    CreateDirectoryW(Widen(work + "\\m.txt.tmp").c_str(), nullptr);
    // A folder already sits at m.txt.tmp, so the manifest cannot be written. The run then exits
    // with 2, shows no "  moved aside" line and leaves the original in place.
    const Result blocked = RunScan("\"" + root + "\" --move-aside --manifest m.txt", work);
    EXPECT_EQ(blocked.code, 2u);
    EXPECT_EQ(std::count_if(blocked.lines.begin(), blocked.lines.end(),
                            [](const std::string& l) { return l.rfind("  moved aside", 0) == 0; }),
              0);
    EXPECT_TRUE(ReadBytes(dwg + "\\acaddoc.lsp"));
    RemoveDirectoryW(Widen(work + "\\m.txt.tmp").c_str());
    // Naming the NUL device as the manifest is also refused with exit code 2, and nothing is
    // moved.
    EXPECT_EQ(RunScan("\"" + root + "\" --move-aside --manifest NUL", work).code, 2u);
    EXPECT_TRUE(ReadBytes(dwg + "\\acaddoc.lsp"));

    // Hand-written, with the right checksum.
    ASSERT_TRUE(WriteBytes(root + "\\victim_", "x"));
    // Builds a version 2 manifest with one moved record. The CRC32 of the body is printed as 8
    // lowercase hex digits on the end line together with the record count 1, so each text below
    // passes the checksum test.
    const auto manifest = [&](const std::string& rootLine, const std::string& from) {
        const std::string body = "TovraneScan manifest 2\r\ncreated\tx\r\nroot\t" + rootLine +
                                 "\r\nmoved\t" + from + "\t" + from + "_\t1\t00000000\t0\r\n";
        char crc[16];
        std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(scan::Crc32(body)));
        return body + "end\t1\t" + crc + "\r\n";
    };
    for (const std::string& text :
         {manifest(root, "\\\\?\\" + root + "\\victim"), manifest(root, root + "\\x\\..\\victim"),
          manifest(root, root + "\\victim:stream"), manifest(dwg, root + "\\victim")}) {
        WriteBytes(work + "\\hand.txt", text);
        const Result r = RunScan("--undo hand.txt", work);
        EXPECT_EQ(r.code, 2u) << text;
        ASSERT_EQ(r.lines.size(), 1u) << r.raw;
        EXPECT_NE(r.lines[0].find(" is refused: "), std::string::npos) << r.lines[0];
        EXPECT_TRUE(ReadBytes(root + "\\victim_"));
    }

    ASSERT_EQ(RunScan("\"" + root + "\" --move-aside --manifest ok.txt", work).code, 1u);
    // A file now takes the original name. The undo refuses that entry, exits with 2, and keeps
    // both the new file and the backup.
    WriteBytes(root + "\\logo.gif", "written since");
    const Result undo = RunScan("--undo ok.txt", work);
    EXPECT_EQ(undo.code, 2u);
    EXPECT_NE(
        std::find(undo.lines.begin(), undo.lines.end(),
                  "refused: " + root + "\\logo.gif: the name is taken by another file or folder"),
        undo.lines.end())
        << undo.raw;
    EXPECT_EQ(ReadBytes(root + "\\logo.gif"), std::optional<std::string>("written since"));
    EXPECT_EQ(ReadBytes(root + "\\logo.gif_"), std::optional<std::string>(kVlx));
}

// The table of virus-like and add-on samples through the real program: each
// finding line as the native run gives it, and --judged-only moving exactly
// the judged ones.
TEST(ScannerTable, EverySampleIsJudgedAsOnTheMemoryPlatform) {
    const std::string work = TempFolder("tovrane-e2e-table-work");
    const std::string dir = TempFolder("tovrane-e2e-table");
    const std::vector<scancases::ScanCase> cases = scancases::Cases();
    for (const scancases::ScanCase& c : cases) {
        // Each case gets its own subfolder named after it, so cases with the same file name do not
        // collide.
        ASSERT_TRUE(CreateDirectoryW(Widen(dir + "\\" + c.name).c_str(), nullptr)) << c.name;
        ASSERT_TRUE(WriteBytes(dir + "\\" + c.name + "\\" + c.fileName, c.bytes)) << c.name;
    }
    const Result r = RunScan("\"" + dir + "\" --move-aside --judged-only --manifest t.txt", work);
    std::map<std::string, std::string> found;
    for (const std::string& line : r.lines) {
        const size_t bytes = line.find(" bytes)");
        if (line.rfind("found: ", 0) != 0 || bytes == std::string::npos) continue;
        // The path runs from after "found: " (7 characters) to the last "  (" before " bytes)".
        // Searching backward keeps a "  (" inside the path itself. Lines with attributes contain
        // no " bytes)" and are skipped.
        const std::string path = line.substr(7, line.rfind("  (", bytes) - 7);
        // The tail starts after " bytes)" (7 characters). For "found: D\\x.lsp  (5 bytes)
        // start-up file", the path is "D\\x.lsp" and the tail is "  start-up file".
        found[path] = line.substr(bytes + 7);
    }
    EXPECT_EQ(found.size(), cases.size()) << r.raw;
    for (const scancases::ScanCase& c : cases) {
        const std::string path = dir + "\\" + c.name + "\\" + c.fileName;
        // operator[] inserts an empty tail for a case that was never found, so it fails here as a
        // mismatch.
        EXPECT_EQ(found[path], scancases::ExpectedTail(c)) << c.name;
        // With --judged-only, a backup exists only for the cases Judged marks.
        EXPECT_EQ(ReadBytes(path + "_").has_value(), scancases::Judged(c)) << c.name;
    }
    RemoveTree(dir);
    RemoveTree(work);
}
