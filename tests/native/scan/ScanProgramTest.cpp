// TovraneScan as a whole on the in-memory platform: report, exit codes,
// --move-aside with its manifest and log, interruption, progress, JSON,
// --profiles and --removable.
#include <gtest/gtest.h>

#include "discovery/InstallInf.h"
#include "log/ActivityLog.h"
#include "scan/Manifest.h"
#include "scan/Profiles.h"
#include "tests/native/scan/ScannerFixture.h"

using Lines = std::vector<std::string>;
using samples::kCopies;

namespace {

// The current folder is C:\work, so relative names such as m.txt and out.json end up there.
struct ScannerProgram : ScannerFixture, ::testing::Test {
    ScannerProgram() {
        fs.currentDir = "C:\\work";
        fs.AddDir("C:\\work");
    }
    // Sizes are shown as "N bytes", using the sample's length.
    std::string Size(const std::string& s) { return std::to_string(s.size()) + " bytes"; }
    const std::string whyCopies =
        "  why: line 2: (vl-file-copy (findfile \"acaddoc.lsp\") (strcat (getvar \"DWGPREFIX\") "
        "\"acaddoc.lsp\"))";
};

}  // namespace

// A plain report renames and writes nothing, and ends in 1 because there are findings. The gif is
// found because of its content, whatever its extension, and attributes are listed after the size.
TEST_F(ScannerProgram, AReportChangesNothingAndSaysWhatItFound) {
    fs.AddFile("D:\\图纸\\acad.lsp", kCopies);
    fs.SetAttributesOf("D:\\图纸\\acad.lsp", plat::kAttrHidden | plat::kAttrReadOnly);
    fs.AddFile("D:\\图纸\\plan.dwg", "AC1021");
    fs.AddFile("D:\\图纸\\旧\\logo.gif", samples::kVlx);
    EXPECT_EQ(Scan({"D:\\图纸"}), 1);
    // Two folders are counted (the root and its sub-folder) and three files. The time reads 0.00 s
    // because the fixture's clock does not move here.
    EXPECT_EQ(Output(), (Lines{"Scanning D:\\图纸",
                               "found: D:\\图纸\\acad.lsp  (" + Size(kCopies) +
                                   ", hidden read-only)  spreads itself  [rule: copies-to-startup]",
                               whyCopies,
                               "found: D:\\图纸\\旧\\logo.gif  (" + Size(samples::kVlx) +
                                   ")  compiled AutoLISP  [rule: vlx-header]",
                               "  why: line 1: VRTLIB-1",
                               "Summary: 2 folders, 3 files, 2 findings, 0 errors, 0.00 s"}));
    EXPECT_EQ(Bytes("D:\\图纸\\acad.lsp"), kCopies);
    // Without --move-aside nothing is logged, so no log file is created.
    EXPECT_FALSE(fs.FileExists("C:\\work\\Log.txt"));  // nothing done, nothing recorded
}

// 0 means clean, 1 means findings, and 2 means the run could not do what was asked.
TEST_F(ScannerProgram, ExitCodes) {
    fs.AddFile("D:\\clean\\plan.dwg", "AC1021");
    fs.AddFile("D:\\dirty\\acaddoc.lsp", samples::kAddOn);
    fs.AddFile("D:\\part\\acaddoc.lsp", samples::kAddOn);
    fs.AddDir("D:\\part\\denied");
    fs.DenyList("D:\\part\\denied");
    fs.AddDir("D:\\denied");
    fs.DenyList("D:\\denied");
    // An unreadable root, a root that does not exist, a file given as a root, an unknown option,
    // no paths at all, --undo with a path as well, and --manifest without --move-aside each end in
    // 2. An unreadable sub-folder still ends in 1.
    const std::vector<std::pair<Lines, int>> cases = {
        {{"D:\\clean"}, 0},
        {{"D:\\dirty"}, 1},
        {{"D:\\clean", "D:\\dirty"}, 1},
        // An unreadable sub-folder is reported; the walk itself finished.
        {{"D:\\part"}, 1},
        {{"D:\\denied"}, 2},
        {{"D:\\clean", "D:\\missing"}, 2},
        {{"D:\\clean\\plan.dwg"}, 2},
        {{"--bogus", "D:\\clean"}, 2},
        {{}, 2},
        {{"--undo", "m.txt", "D:\\clean"}, 2},
        {{"--manifest", "m.txt", "D:\\clean"}, 2},
        {{"--help"}, 0},
        {{"/?"}, 0},
    };
    for (const auto& [args, code] : cases)
        EXPECT_EQ(Scan(args), code) << ::testing::PrintToString(args) << "\n" << console.text;
    // An unknown option prints its error and then the usage text.
    Scan({"--bogus"});
    EXPECT_EQ(Output()[0], "error: unknown option --bogus");
    EXPECT_EQ(Output()[1].rfind("Usage: TovraneScan PATH...", 0), 0u);
}

TEST_F(ScannerProgram, RelativePathsAreTakenFromTheCurrentFolder) {
    fs.AddFile("C:\\work\\proj\\acad.fas", samples::kFas);
    // proj\sub\..\. is resolved against C:\work and reduced to C:\work\proj even though sub does
    // not exist. The report shows the reduced path.
    EXPECT_EQ(Scan({"proj\\sub\\..\\."}), 1);
    EXPECT_EQ(Output()[0], "Scanning C:\\work\\proj");
}

// An existing acad.lsp_ is kept under the first free number: _1 is taken, so it becomes _2.
// Attributes survive the move, and a manifest with a default name is written in the current
// folder.
TEST_F(ScannerProgram, MoveAsideKeepsOlderBackupsRecordsAManifestAndTheLog) {
    fs.AddFile("D:\\dwg\\acad.lsp", kCopies);
    fs.AddFile("D:\\dwg\\acad.lsp_", "(older)");
    fs.AddFile("D:\\dwg\\acad.lsp_1", "(oldest)");
    fs.AddFile("D:\\dwg\\sub\\acaddoc.fas", samples::kFas);
    const std::uint32_t hidden = plat::kAttrReadOnly | plat::kAttrHidden | plat::kAttrSystem;
    fs.SetAttributesOf("D:\\dwg\\sub\\acaddoc.fas", hidden);
    EXPECT_EQ(Scan({"D:\\dwg", "--move-aside"}), 1);
    // The default name is built from the fixture clock's stamp.
    const std::string manifest = "C:\\work\\TovraneScan-20261216-083000.txt";
    EXPECT_EQ(Output(),
              (Lines{"Scanning D:\\dwg",
                     "found: D:\\dwg\\acad.lsp  (" + Size(kCopies) +
                         ")  spreads itself  [rule: copies-to-startup]",
                     whyCopies, "  older backup kept as D:\\dwg\\acad.lsp_2",
                     "  moved aside to D:\\dwg\\acad.lsp_",
                     "found: D:\\dwg\\sub\\acaddoc.fas  (" + Size(samples::kFas) +
                         ", hidden system read-only)  compiled AutoLISP  [rule: fas-header]",
                     "  why: line 2: FAS4-FILE",
                     "  moved aside to D:\\dwg\\sub\\acaddoc.fas_ (read-only, attributes kept)",
                     "Summary: 2 folders, 4 files, 2 findings, 0 errors, 0.00 s",
                     "Moved aside: 2 files; manifest: " + manifest}));
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp_"), kCopies);
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp_1"), "(oldest)");
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp_2"), "(older)");
    EXPECT_FALSE(Exists("D:\\dwg\\acad.lsp"));
    EXPECT_EQ(fs.AttributesOf("D:\\dwg\\sub\\acaddoc.fas_"), hidden);

    scan::Manifest m;
    std::string why;
    ASSERT_TRUE(scan::ParseManifest(Bytes(manifest), m, why)) << why;
    // The manifest holds the kept backup first, then the two moves in the order they were made.
    ASSERT_EQ(m.entries.size(), 3u);
    EXPECT_EQ(m.entries[0].to, "D:\\dwg\\acad.lsp_2");
    EXPECT_EQ(m.entries[1].from, "D:\\dwg\\acad.lsp");
    EXPECT_EQ(m.entries[2].attributes, hidden);
    // The temporary file the manifest is written through is gone once the run ends.
    EXPECT_FALSE(Exists(manifest + ".tmp"));

    // One KillFile event for each moved file and a "Backup Kept" event for the renamed older
    // backup. The count in "virus found" is 2, the number of files moved.
    EXPECT_EQ(LogEvents(),
              (Lines{"Scan and move aside begin->\"\"", "Scan folder->\"D:\\dwg\"",
                     "Backup Kept->\"D:\\dwg\\acad.lsp_2\"", "KillFile->\"D:\\dwg\\acad.lsp\"",
                     "KillFile->\"D:\\dwg\\sub\\acaddoc.fas\"", "2 virus found.->\"\"",
                     "Manifest->\"" + manifest + "\"", "Scan finish.->\"\""}));

    // Undo gives back the tree as it was.
    EXPECT_EQ(Scan({"--undo", manifest}), 0);
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp"), kCopies);
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp_"), "(older)");
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp_1"), "(oldest)");
    EXPECT_FALSE(Exists("D:\\dwg\\acad.lsp_2"));
    EXPECT_EQ(fs.AttributesOf("D:\\dwg\\sub\\acaddoc.fas"), hidden);
}

// Windows drops a trailing dot from a name in a path given as it is, and
// trailing spaces from the last name: a finding there is named exactly, moved
// in its own folder or not at all, and its neighbour is never touched.
TEST_F(ScannerProgram, AFindingWhoseFolderEndsInADotOrASpaceIsMovedThereAndNowhereElse) {
    fs.AddFile("D:\\o\\a.\\acad.lsp", kCopies);
    fs.AddFile("D:\\o\\a\\acad.lsp", "");  // empty: no finding
    fs.AddFile("D:\\o\\b \\acaddoc.lsp", kCopies);
    fs.AddFile("D:\\o\\b\\acaddoc.lsp", samples::kAddOn);
    EXPECT_EQ(Scan({"D:\\o", "--move-aside", "--manifest", "m.txt", "--json", "o.json"}), 1);
    EXPECT_EQ(LinesStarting("  moved"), (Lines{"  moved aside to D:\\o\\a.\\acad.lsp_",
                                               "  moved aside to D:\\o\\b \\acaddoc.lsp_",
                                               "  moved aside to D:\\o\\b\\acaddoc.lsp_"}));
    EXPECT_EQ(Bytes("D:\\o\\a.\\acad.lsp_"), kCopies);
    EXPECT_EQ(Bytes("D:\\o\\a\\acad.lsp"), "");
    EXPECT_FALSE(Exists("D:\\o\\a\\acad.lsp_"));
    EXPECT_EQ(Bytes("D:\\o\\b \\acaddoc.lsp_"), kCopies);
    EXPECT_EQ(Bytes("D:\\o\\b\\acaddoc.lsp_"), samples::kAddOn);
    scan::Manifest m;
    std::string why;
    ASSERT_TRUE(scan::ParseManifest(Bytes("C:\\work\\m.txt"), m, why)) << why;
    ASSERT_EQ(m.entries.size(), 3u);
    EXPECT_EQ(m.entries[0].from, "D:\\o\\a.\\acad.lsp");
    EXPECT_EQ(m.entries[1].from, "D:\\o\\b \\acaddoc.lsp");
    // JSON doubles each backslash and keeps the trailing dot of a.
    EXPECT_NE(Bytes("C:\\work\\o.json").find("\"moved_to\": \"D:\\\\o\\\\a.\\\\acad.lsp_\""),
              std::string::npos);

    // Undo uses the same exact names and puts all three back without touching the neighbours.
    EXPECT_EQ(Scan({"--undo", "m.txt"}), 0);
    EXPECT_EQ(Output().back(), "Undo: 3 files back, 0 refused.");
    EXPECT_EQ(Bytes("D:\\o\\a.\\acad.lsp"), kCopies);
    EXPECT_EQ(Bytes("D:\\o\\a\\acad.lsp"), "");
    EXPECT_EQ(Bytes("D:\\o\\b \\acaddoc.lsp"), kCopies);
    EXPECT_EQ(Bytes("D:\\o\\b\\acaddoc.lsp"), samples::kAddOn);
}

// An existing manifest file is never replaced, and an unwritable one stops the run before any
// scan, so nothing is moved.
TEST_F(ScannerProgram, AManifestIsNeverWrittenOverAndMustBeWritableBeforeAnythingMoves) {
    fs.AddFile("D:\\dwg\\acad.lsp", kCopies);
    fs.AddFile("C:\\work\\old.txt", "(an earlier manifest)");
    EXPECT_EQ(Scan({"D:\\dwg", "--move-aside", "--manifest", "old.txt"}), 2);
    EXPECT_EQ(Output(), Lines{"error: cannot write the manifest C:\\work\\old.txt: the file exists "
                              "already. Nothing was scanned."});
    // C:\nowhere does not exist, so the manifest cannot be written and the finding stays where it
    // is.
    EXPECT_EQ(Scan({"D:\\dwg", "--move-aside", "--manifest", "C:\\nowhere\\m.txt"}), 2);
    EXPECT_TRUE(Exists("D:\\dwg\\acad.lsp"));
    EXPECT_EQ(Bytes("C:\\work\\old.txt"), "(an earlier manifest)");
    // The default name of this second is taken: the next one is used.
    fs.AddFile("C:\\work\\TovraneScan-20261216-083000.txt", "(earlier)");
    // The default name for this clock stamp exists already, so "-2" is added and the earlier file
    // keeps its bytes.
    EXPECT_EQ(Scan({"D:\\dwg", "--move-aside"}), 1);
    EXPECT_EQ(Output().back(),
              "Moved aside: 1 file; manifest: C:\\work\\TovraneScan-20261216-083000-2.txt");
    EXPECT_EQ(Bytes("C:\\work\\TovraneScan-20261216-083000.txt"), "(earlier)");
}

// One finding fails to rename, and another is locked after it was listed, so it was read but
// cannot be renamed. Each reports the system's message, the one move in between still happens, and
// the run ends in 2.
TEST_F(ScannerProgram, AMoveThatFailsIsReportedLeavesTheOlderBackupAndEndsIn2) {
    fs.AddFile("D:\\dwg\\acad.lsp", kCopies);
    fs.AddFile("D:\\dwg\\acad.lsp_", "(older)");
    fs.AddFile("D:\\dwg\\x\\acaddoc.lsp", samples::kAddOn);
    fs.AddFile("D:\\dwg\\y\\acad.fas", samples::kFas);
    fs.FailRename("D:\\dwg\\acad.lsp");
    fs.LockWhenListed("D:\\dwg\\y\\acad.fas");  // read before it was held
    EXPECT_EQ(Scan({"D:\\dwg", "--move-aside", "--manifest", "m.txt"}), 2);
    // Each says why, in the system's words.
    EXPECT_EQ(
        LinesStarting("  "),
        (Lines{whyCopies,
               "  not moved: it cannot be renamed to D:\\dwg\\acad.lsp_: The request failed.",
               "  moved aside to D:\\dwg\\x\\acaddoc.lsp_",
               "  not moved: it cannot be renamed to D:\\dwg\\y\\acad.fas_: The process cannot "
               "access the file because it is being used by another process."}));
    // The finding that could not be renamed leaves its older backup at acad.lsp_, with no _1 made.
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp_"), "(older)");
    EXPECT_FALSE(Exists("D:\\dwg\\acad.lsp_1"));
    const Lines events = LogEvents();
    EXPECT_EQ(events[2], "KillFile Faile->\"D:\\dwg\\acad.lsp\"");
    // The count is 1, the number of files moved, although three findings were made.
    EXPECT_EQ(events[5], "1 virus found.->\"\"");
}

// The interrupted flag is set while a manifest update is being renamed into place. The current
// finding still finishes its move, and the next finding is reported as "not moved: interrupted".
TEST_F(ScannerProgram, CtrlCStopsBetweenTwoFilesAndTheManifestHoldsWhatWasDone) {
    fs.AddFile("D:\\dwg\\acad.lsp", kCopies);
    fs.AddFile("D:\\dwg\\acaddoc.lsp", kCopies);
    fs.AddFile("D:\\dwg\\a\\acad.fas", samples::kFas);
    fs.AddFile("D:\\dwg\\b\\acad.fas", samples::kFas);
    // Ctrl+C while the first move is being recorded.
    fs.onMove = [&](const std::string&, const std::string& to) {
        // Only renames onto m.txt, the manifest updates, set the flag.
        if (to == "C:\\work\\m.txt") console.interrupted = true;
    };
    EXPECT_EQ(Scan({"D:\\dwg", "--move-aside", "--manifest", "m.txt"}), 2);
    EXPECT_EQ(Output(),
              (Lines{"Scanning D:\\dwg",
                     "found: D:\\dwg\\acad.lsp  (" + Size(kCopies) +
                         ")  spreads itself  [rule: copies-to-startup]",
                     whyCopies, "  moved aside to D:\\dwg\\acad.lsp_",
                     "found: D:\\dwg\\acaddoc.lsp  (" + Size(kCopies) +
                         ")  spreads itself  [rule: copies-to-startup]",
                     whyCopies, "  not moved: interrupted", "interrupted",
                     "Summary: 1 folder, 2 files, 2 findings, 0 errors, 0.00 s (interrupted)",
                     "Moved aside: 1 file; manifest: C:\\work\\m.txt"}));
    scan::Manifest m;
    std::string why;
    ASSERT_TRUE(scan::ParseManifest(Bytes("C:\\work\\m.txt"), m, why)) << why;
    // The manifest lists only the one move that was made, and both .fas files are left alone.
    ASSERT_EQ(m.entries.size(), 1u);
    EXPECT_EQ(m.entries[0].from, "D:\\dwg\\acad.lsp");
    EXPECT_TRUE(Exists("D:\\dwg\\a\\acad.fas"));
    const Lines events = LogEvents();
    EXPECT_EQ(
        Lines(events.end() - 3, events.end()),
        (Lines{"Manifest->\"C:\\work\\m.txt\"", "Scan interrupted->\"\"", "Scan finish.->\"\""}));
}

// Progress is drawn only on an interactive console and at most once per 250 ms of the clock. The
// last line drawn is empty, to clear it before the summary.
TEST_F(ScannerProgram, ProgressIsShownOnAConsoleOnlyAFewTimesASecond) {
    // 200 folders, each with one clean file, make the walk long enough to produce progress.
    for (int i = 0; i < 200; ++i) fs.AddFile("D:\\big\\f" + std::to_string(i) + "\\a.dwg", "x");
    // Each reading moves the clock 100 ms, so time passes only as the scanner reads the clock.
    clock.step = 100;  // each reading of the clock is 100 ms later
    EXPECT_EQ(Scan({"D:\\big"}), 0);
    EXPECT_TRUE(console.progress.empty());  // redirected: none
    console.interactive = true;
    // Resetting the clock makes clock.now, after the second run, its length in ms, which the bound
    // below uses.
    clock.now = 0;
    EXPECT_EQ(Scan({"D:\\big"}), 0);
    ASSERT_GE(console.progress.size(), 2u);
    EXPECT_EQ(console.progress.back(), "");  // cleared before the summary
    for (size_t i = 0; i + 1 < console.progress.size(); ++i)
        EXPECT_NE(console.progress[i].find(" files/s"), std::string::npos) << console.progress[i];
    // Never more often than every 250 ms of the clock.
    EXPECT_LE(console.progress.size() - 1, clock.now / 250 + 1);
}

// The JSON file shows each finding's rules, lines, matched text and evidence, each unreadable
// folder with its error, the summary, and the exit code.
TEST_F(ScannerProgram, JsonForTools) {
    fs.AddFile("D:\\j\\acad.lsp", kCopies + samples::kHidden);
    fs.SetAttributesOf("D:\\j\\acad.lsp", plat::kAttrHidden);
    fs.AddFile("D:\\j\\图\\a.dwg", "x");
    fs.AddDir("D:\\j\\no");
    fs.DenyList("D:\\j\\no");
    // The denied sub-folder counts as one error but the exit code is still 1, as in ExitCodes.
    EXPECT_EQ(Scan({"D:\\j", "--json", "out.json"}), 1);
    const std::string json = Bytes("C:\\work\\out.json");
    // The copy is on line 2 of the defun that spans lines 1 to 3; the hidden
    // name is printed on line 4.
    for (const std::string& part :
         {std::string("\"roots\": [\"D:\\\\j\"]"),
          "{\"path\": \"D:\\\\j\\\\acad.lsp\", \"size\": " +
              std::to_string(kCopies.size() + samples::kHidden.size()) +
              ", \"attributes\": [\"hidden\"], \"verdict\": \"spreads itself\", \"judged\": true, "
              "\"rule\": \"copies-to-startup\", \"rules\": [\"copies-to-startup\", "
              "\"hides-strings\"], \"lines\": [2], \"matched\": \"(vl-file-copy (findfile "
              "\\\"acaddoc.lsp\\\") (strcat (getvar \\\"DWGPREFIX\\\") \\\"acaddoc.lsp\\\"))\", "
              "\"decoded\": \"\", \"evidence\": [{\"rule\": \"hides-strings\", \"judged\": false, "
              "\"line\": 4, \"matched\": \"(princ (vl-list->string '(97 99 97 100 100 111 99 46 "
              "108 115 112)))\", \"decoded\": \"acaddoc.lsp\"}], \"forms\": [{\"start\": 0, "
              "\"end\": " +
              std::to_string(kCopies.size() - 2) + ", \"first_line\": 1, \"last_line\": 3}]}",
          std::string("{\"path\": \"D:\\\\j\\\\no\", \"error\": \"cannot read the folder: Access "
                      "is denied.\"}"),
          std::string("\"summary\": {\"folders\": 2, \"files\": 2, \"findings\": 1, \"errors\": 1, "
                      "\"moved\": 0"),
          std::string("\"interrupted\": false}"), std::string("\"manifest\": null"),
          std::string("\"exit_code\": 1\n}\n")})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
}

TEST_F(ScannerProgram, RemovableDrivesAreAddedWhenPresent) {
    EXPECT_EQ(Scan({"--removable"}), 0);
    EXPECT_EQ(Output(), Lines{"No removable drive present."});
    fs.AddFile("E:\\autorun\\acad.vlx", samples::kVlx);
    fs.removable = {"E:\\"};
    EXPECT_EQ(Scan({"--removable"}), 1);
    EXPECT_EQ(Output()[0], "Scanning E:\\");
    EXPECT_EQ(Output()[1].rfind("found: E:\\autorun\\acad.vlx  ", 0), 0u);
}

// --profiles lists each profile of the user with its support folder, whether the guard files there
// are as written, and four security values with a safer suggestion where one applies.
TEST_F(ScannerProgram, ProfilesShowSupportFolderGuardsAndDefences) {
    const std::string base = "Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\Profiles\\";
    const std::string support =
        "C:\\Users\\张工\\AppData\\Roaming\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support";
    // The MenuFile value uses %USERPROFILE%, so the support folder shown depends on this variable.
    env.vars["USERPROFILE"] = "C:\\Users\\张工";
    for (const std::string& p : {std::string("<<未命名配置>>"), std::string("天正")}) {
        reg.SetValue(
            base + p + "\\General Configuration", "MenuFile", plat::memory::ValueType::ExpandSz,
            "%USERPROFILE%\\AppData\\Roaming\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support\\acad");
        reg.SetValue(base + p + "\\General", "ACAD", plat::memory::ValueType::ExpandSz,
                     "%USERPROFILE%\\AppData\\Roaming\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support;"
                     "C:\\Program Files\\AutoCAD 2008\\support");
    }
    // Each guard file comes from MakeGuardFile for the kinds listed and is written with a trailing
    // CRLF.
    for (int kind : {1, 2, 3, 4, 0}) {
        const TLSPfile g = MakeGuardFile(kind, "2008", kind == 0);
        fs.AddFile(support + "\\" + g.FileName, g.Content + "\r\n");
    }
    // Only the second profile gets these values, so the first shows "not set" for all four.
    reg.SetText(base + "天正\\Variables", "TRUSTEDPATHS", "D:\\...;C:\\CAD\\tools");
    reg.SetValue(base + "天正\\Variables", "SECURELOAD", plat::memory::ValueType::Dword, "0");
    reg.SetText(base + "天正\\Variables", "LEGACYCODESEARCH", "1");
    reg.SetText(base + "天正\\Variables", "ACADLSPASDOC", "0");
    EXPECT_EQ(Scan({"--profiles"}), 0);
    const Lines all = Output();
    // 15 lines: one heading and seven lines for each of the two profiles.
    ASSERT_EQ(all.size(), 15u) << console.text;
    EXPECT_EQ(all[0], "AutoCAD profiles of this user:");
    EXPECT_EQ(all[1], "AUTOCAD 2008  <<未命名配置>>  (R17.1\\ACAD-6001:804)");
    EXPECT_EQ(Lines(all.begin() + 2, all.begin() + 8),
              (Lines{"  support folder: " + support, "  Tovrane's guards: in place",
                     "  TRUSTEDPATHS: not set", "  SECURELOAD: not set",
                     "  LEGACYCODESEARCH: not set", "  ACADLSPASDOC: not set"}));
    EXPECT_EQ(Lines(all.begin() + 8, all.end()),
              (Lines{"AUTOCAD 2008  天正  (R17.1\\ACAD-6001:804)", "  support folder: " + support,
                     "  Tovrane's guards: in place",
                     "  TRUSTEDPATHS: D:\\...;C:\\CAD\\tools (safer: C:\\CAD\\tools)",
                     "  SECURELOAD: 0 (safer: 1)", "  LEGACYCODESEARCH: 1 (safer: 0)",
                     "  ACADLSPASDOC: 0"}));

    // A guard replaced by a foreign file, another gone.
    fs.AddFile(support + "\\acaddoc.lsp", kCopies);
    fs.Delete(support + "\\acad2008.lsp");
    Scan({"--profiles"});
    EXPECT_EQ(
        Output()[3],
        "  Tovrane's guards: not in place (acad2008.lsp missing, acaddoc.lsp is another file)");
    // With the whole key gone, the only output is that no profile was found.
    reg.DeleteKey("Software\\Autodesk");
    Scan({"--profiles"});
    EXPECT_EQ(Output(), Lines{"No AutoCAD profile found for this user."});
}

// SaferValue suggests a value only where a safer one follows. SECURELOAD 2 and a path list with no
// entry to drop give nullopt. A whole drive root and a drive with "..." are dropped from
// TRUSTEDPATHS, and "(empty)" is given when nothing is left.
TEST(ScannerProfiles, SaferValues) {
    EXPECT_EQ(scan::SaferValue("SECURELOAD", "0"), "1");
    EXPECT_EQ(scan::SaferValue("SECURELOAD", "2"), std::nullopt);
    EXPECT_EQ(scan::SaferValue("ACADLSPASDOC", "1"), "0");
    EXPECT_EQ(scan::SaferValue("TRUSTEDPATHS", "C:\\;D:\\Tools\\..."), "D:\\Tools\\...");
    EXPECT_EQ(scan::SaferValue("TRUSTEDPATHS", "C:\\..."), "(empty)");
    EXPECT_EQ(scan::SaferValue("TRUSTEDPATHS", "C:\\CAD\\...;\\\\srv\\lisp"), std::nullopt);
}

// The log goes to the current folder when it can be written and to the user's local application
// data folder otherwise. When neither can be written the run still works and ends with kNoLog.
TEST_F(ScannerProgram, TheLogFollowsTheMainProgramsFolderRule) {
    fs.AddFile("D:\\dwg\\acad.lsp", kCopies);
    fs.FailWrite("C:\\work\\Log.txt");  // the current folder cannot be written
    EXPECT_EQ(Scan({"D:\\dwg", "--move-aside", "--manifest", "C:\\m.txt"}), 1);
    const std::string own = "C:\\Users\\张工\\AppData\\Local\\Tovrane\\Log.txt";
    // Six events are recorded for the one-file move-aside run.
    ASSERT_EQ(LogEvents(own).size(), 6u);
    EXPECT_EQ(LogEvents(own)[2], "KillFile->\"D:\\dwg\\acad.lsp\"");
    // Nowhere to write: the run goes on and says so.
    fs.FailWrite(own);
    EXPECT_EQ(Scan({"--undo", "C:\\m.txt"}), 0);
    EXPECT_EQ(Output().back(), scan::kNoLog);
    EXPECT_EQ(Bytes("D:\\dwg\\acad.lsp"), kCopies);
}

// A link inside a walked folder that leads out of the roots of the run, or
// off a removable drive, is reported and never followed: nothing behind it is
// read, listed or moved.
TEST_F(ScannerProgram, LinksThatLeadOutOfTheRootsAreNotFollowed) {
    const std::string support = "C:\\Program Files\\AutoCAD 2020\\Support";
    fs.AddFile(support + "\\acad2020.lsp", "(princ \"AutoCAD's own\")");
    fs.AddFile(support + "\\acad2020doc.lsp", "(princ \"AutoCAD's own\")");
    fs.AddFile("C:\\t\\acad.lsp", kCopies);
    fs.AddLink("C:\\t\\link", support);
    fs.AddFile("E:\\dwg\\acaddoc.lsp", kCopies);
    fs.AddLink("E:\\junction", support);
    fs.AddLink("E:\\dwg\\back", "E:\\");  // inside its own root: walked once, as today
    fs.removable = {"E:\\"};

    // Both roots' findings are moved, and the support folder reached only through links stays
    // untouched.
    EXPECT_EQ(
        Scan({"C:\\t", "--removable", "--move-aside", "--manifest", "m.txt", "--json", "l.json"}),
        1);
    EXPECT_EQ(LinesStarting("skipped: "),
              (Lines{"skipped: C:\\t\\link: a link to " + support + ", not followed",
                     "skipped: E:\\dwg\\back: a folder visited before (a link)",
                     "skipped: E:\\junction: a link to " + support + ", not followed"}));
    for (const std::string& line : Output())
        EXPECT_EQ(line.find("acad2020"), std::string::npos) << line;
    EXPECT_TRUE(Exists(support + "\\acad2020.lsp"));
    EXPECT_FALSE(Exists(support + "\\acad2020.lsp_"));
    EXPECT_EQ(LinesStarting("  moved").size(), 2u);  // C:\t\acad.lsp and E:\dwg\acaddoc.lsp
    // JSON records each skipped link with the target it points to.
    EXPECT_NE(Bytes("C:\\work\\l.json")
                  .find("{\"path\": \"C:\\\\t\\\\link\", \"target\": \"C:\\\\Program Files\\\\"
                        "AutoCAD 2020\\\\Support\"}"),
              std::string::npos);

    // Given as a root of the same run, the same folder is walked once, as
    // today: through the link, and not again as a root.
    EXPECT_EQ(Scan({"C:\\t", support}), 1);
    EXPECT_EQ(LinesStarting("skipped: "),
              Lines{"skipped: " + support + ": a folder visited before (a link)"});
    EXPECT_EQ(LinesStarting("found: C:\\t\\link\\").size(), 2u);
    // A link onto another volume is not followed even where that volume
    // holds a root of the run: the root is walked as itself.
    fs.AddLink("E:\\dwg\\c", "C:\\t");
    // A link to C:\t from E: is not followed even though C:\t is a root of this run. C:\t is
    // walked only as itself.
    Scan({"E:\\dwg", "C:\\t"});
    EXPECT_EQ(LinesStarting("skipped: E:\\dwg\\c"),
              Lines{"skipped: E:\\dwg\\c: a link to C:\\t, not followed"});
}

// A file name can hold control characters (not through Win32, but through
// the file system's own calls and from other systems' shares): ESC could
// steer the terminal, CR and LF make lines of their own. They are shown and
// recorded escaped; JSON escapes them as JSON does.
TEST_F(ScannerProgram, ControlCharactersOfNamesAreEscaped) {
    // The name holds ESC, CR and LF and a fake "found:" line.
    fs.AddFile("D:\\d\\\x1b[2J\r\nfound: D:\\fake  (1 byte)\\acad.lsp", kCopies);
    EXPECT_EQ(Scan({"D:\\d", "--move-aside", "--manifest", "m.txt", "--json", "c.json"}), 1);
    // Console output shows them as \x1b, \x0d and \x0a, so the name stays on one line.
    const std::string shown = "D:\\d\\\\x1b[2J\\x0d\\x0afound: D:\\fake  (1 byte)\\acad.lsp";
    EXPECT_EQ(LinesStarting("found: ").size(), 1u);
    EXPECT_EQ(LinesStarting("found: ")[0].rfind("found: " + shown + "  (", 0), 0u);
    // Apart from line ends, nothing below 0x20 reaches the console.
    for (const char c : console.text)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
    EXPECT_NE(Bytes("C:\\work\\c.json").find("\\u001b[2J\\r\\nfound: "), std::string::npos);
    // A manifest is lines of names: such a name cannot be recorded, so the
    // file is not moved (its move could not be undone).
    EXPECT_EQ(LinesStarting("  not moved"),
              Lines{"  not moved: its name holds characters a manifest cannot record"});
    // The file keeps its name because a move its manifest cannot record is never made.
    EXPECT_TRUE(Exists("D:\\d\\\x1b[2J\r\nfound: D:\\fake  (1 byte)\\acad.lsp"));
    // The log's records are escaped too (the log of the window's commands
    // goes through the same records).
    ActivityLog log(clock, fs);
    log.AddLog("KillFile", "D:\\a\r\nb\x1b");
    EXPECT_EQ(log.LogBuffer(), "\r\n" + clock.stamp + " : KillFile->\"D:\\a\\x0d\\x0ab\\x1b\" ");
}

// For users (the Explorer entry, a Chinese Windows): the report in Chinese,
// a finding a line with its verdict in words; the same run in English with
// --lang en; --pause waits for a key at the end.
TEST_F(ScannerProgram, TheReportInChineseForUsers) {
    fs.AddFile("E:\\dwg\\acad.lsp", kCopies);
    fs.AddFile("E:\\dwg\\x\\acaddoc.lsp", samples::kAddOn);
    fs.AddDir("E:\\dwg\\no");
    fs.DenyList("E:\\dwg\\no");
    env.chineseUi = true;
    EXPECT_EQ(Scan({"E:\\dwg", "--move-aside", "--judged-only", "--manifest", "m.txt", "--pause"}),
              1);
    EXPECT_EQ(Output(),
              (Lines{"正在扫描 E:\\dwg", "发现可疑文件: E:\\dwg\\acad.lsp (会自我传播的病毒代码)",
                     "  已移开到: E:\\dwg\\acad.lsp_",
                     "发现可疑文件: E:\\dwg\\x\\acaddoc.lsp (启动文件(可能属于插件))",
                     "  未移开: 未判定为病毒(可能属于插件)",
                     "错误: E:\\dwg\\no: 无法读取文件夹: Access is denied.",
                     "共扫描2个文件夹, 2个文件; 发现2个可疑文件, 1处无法读取.",
                     "已移开1个文件; 清单文件: C:\\work\\m.txt", "按任意键关闭"}));
    EXPECT_EQ(console.keysWaited, 1);
    // --lang zh forces Chinese for undo.
    EXPECT_EQ(Scan({"--undo", "m.txt", "--lang", "zh"}), 0);
    EXPECT_EQ(Output(), (Lines{"已恢复: E:\\dwg\\acad.lsp_ -> E:\\dwg\\acad.lsp",
                               "恢复: 1个文件已恢复, 0个未恢复."}));
    EXPECT_EQ(Scan({"E:\\dwg", "--lang", "en"}), 1);
    EXPECT_EQ(Output()[0], "Scanning E:\\dwg");
    // Only the run with --pause waited, so the count stays at 1.
    EXPECT_EQ(console.keysWaited, 1);  // no --pause, no wait
    // Only zh and en are accepted.
    EXPECT_EQ(Scan({"E:\\dwg", "--lang", "fr"}), 2);
    EXPECT_EQ(Output()[0], "error: --lang takes zh or en");
}

// The program that starts a scan (the window, for a USB drive) stops it the
// way Ctrl+C does: a named event, looked at between two files.
TEST_F(ScannerProgram, AStopEventOfTheStartingProgramStopsTheRun) {
    fs.AddFile("E:\\a\\acad.lsp", kCopies);
    fs.AddFile("E:\\b\\acad.lsp", kCopies);
    EXPECT_EQ(Scan({"E:\\", "--stop-event", "Tovrane-stop-7"}), 2);
    EXPECT_EQ(Output(), Lines{"error: no event Tovrane-stop-7 to stop on"});
    console.events = {"Tovrane-stop-7"};
    // The first read sets the interrupted flag, so the first finding is not moved and the second
    // is never reached.
    fs.onRead = [&](const std::string&) { console.interrupted = true; };
    EXPECT_EQ(
        Scan({"E:\\", "--stop-event", "Tovrane-stop-7", "--move-aside", "--manifest", "s.txt"}), 2);
    EXPECT_EQ(console.stopEvent, "Tovrane-stop-7");
    EXPECT_EQ(LinesStarting("  not moved: interrupted").size(), 1u);
    EXPECT_TRUE(Exists("E:\\a\\acad.lsp"));
    EXPECT_FALSE(Exists("E:\\b\\acad.lsp_"));  // not reached
    std::string why;
    scan::Manifest m;
    // The manifest written before the stop still parses, end line included.
    ASSERT_TRUE(scan::ParseManifest(Bytes("C:\\work\\s.txt"), m, why)) << why;  // whole
}
