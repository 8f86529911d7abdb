// The start-up model on its own, with small synthetic start-up files.
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "platform/memory/MemoryPlatform.h"
#include "tests/autocad/Startup.h"

using Lines = std::vector<std::string>;

namespace {

// The program folder ends the search path and is the base of the year-file folders.
const std::string kProgram = "C:\\Program Files\\AutoCAD 2008";
// The user's support folder, placed first on the fixture's support path.
const std::string kSupport =
    "C:\\Users\\张工\\AppData\\Roaming\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support";
// The current folder, which the library search looks in first.
const std::string kStartIn = "C:\\Users\\张工\\Documents";
// Two drawing folders, so tests can tell the opened drawing's folder apart from another drawing's.
const std::string kD1 = "D:\\工程\\一号楼";
const std::string kD2 = "D:\\工程\\二号楼";

struct StartupFixture : ::testing::Test {
    plat::memory::MemoryFiles fs;
    acad::Profile profile;

    StartupFixture() {
        profile.programDir = kProgram;
        // Search path order: the user's support folder, then the program's support folder, then
        // its fonts folder.
        profile.supportPath = {kSupport, kProgram + "\\support", kProgram + "\\fonts"};
        profile.startIn = kStartIn;
        // These folders exist whether or not a test puts files into them.
        for (const std::string& d :
             {kProgram + "\\support\\chs", kProgram + "\\fonts", kSupport, kStartIn, kD1, kD2})
            fs.AddDir(d);
    }
    // A start-up file that does nothing but load quietly.
    void Quiet(const std::string& path) { fs.AddFile(path, "(princ)"); }
    // The file names loaded per drawing, for drawings opened in these folders.
    std::vector<Lines> LoadedNames(const Lines& folders) {
        // A new session per call, so the first-drawing files load again. The profile is copied in,
        // so a setvar run inside the session leaves profile unchanged for later calls.
        acad::Session session(fs, profile);
        std::vector<Lines> names;
        for (const std::string& folder : folders) {
            Lines n;
            // Only base names are compared, so these checks cover order and count, not which
            // folder won.
            for (const std::string& path : session.Open(folder + "\\a.dwg").loaded)
                n.push_back(path.substr(path.rfind('\\') + 1));
            names.push_back(n);
        }
        return names;
    }
};

}  // namespace

TEST_F(StartupFixture, LoadsTheStartupFilesInOrderAndAsOftenAsDocumented) {
    // All five start-up files sit in one folder, so only the documented order and repetition
    // decide what loads.
    for (const char* name :
         {"acad.mnl", "acaddoc.lsp", "acad2008doc.lsp", "acad.lsp", "acad2008.lsp"})
        Quiet(kSupport + "\\" + name);
    const Lines first = {"acad2008.lsp", "acad.lsp", "acad2008doc.lsp", "acaddoc.lsp", "acad.mnl"};
    const Lines later = {"acad2008doc.lsp", "acaddoc.lsp", "acad.mnl"};
    const Lines laterAsDoc = {"acad.lsp", "acad2008doc.lsp", "acaddoc.lsp", "acad.mnl"};

    profile.acadLspAsDoc = 0;
    // With 0, acad.lsp and acad2008.lsp load only in the first drawing, even when kD1 is opened
    // again.
    EXPECT_EQ(LoadedNames({kD1, kD2, kD1}), (std::vector<Lines>{first, later, later}));
    profile.acadLspAsDoc = 1;
    EXPECT_EQ(LoadedNames({kD1, kD2, kD1}), (std::vector<Lines>{first, laterAsDoc, laterAsDoc}));

    // A start-up file may set ACADLSPASDOC for the drawings after it.
    profile.acadLspAsDoc = 0;
    // This acaddoc.lsp, in the drawing's folder, wins over the one in kSupport. By setting
    // ACADLSPASDOC during drawing 1 it brings acad.lsp into drawing 2, while the loaded names stay
    // the same.
    fs.AddFile(kD1 + "\\acaddoc.lsp", "(setvar \"acadlspasdoc\" 1)(princ)");
    EXPECT_EQ(LoadedNames({kD1, kD2}), (std::vector<Lines>{first, laterAsDoc}));
}

TEST_F(StartupFixture, LibrarySearchTakesTheFirstMatch) {
    const struct {
        Lines holders;  // folders holding an acaddoc.lsp
        std::string loaded;
    } cases[] = {
        {{kProgram, kProgram + "\\support", kSupport, kD1, kStartIn}, kStartIn},
        {{kProgram, kProgram + "\\support", kSupport, kD1}, kD1},
        {{kProgram, kProgram + "\\support", kSupport}, kSupport},
        {{kProgram, kProgram + "\\fonts", kProgram + "\\support"}, kProgram + "\\support"},
        {{kProgram, kProgram + "\\fonts"}, kProgram + "\\fonts"},
        {{kProgram}, kProgram},
        {{kD2}, ""},  // another drawing's folder is not searched
    };
    // Each case builds its own file system, so the cases cannot see each other's files.
    for (const auto& c : cases) {
        plat::memory::MemoryFiles files;
        for (const std::string& folder : c.holders)
            files.AddFile(folder + "\\acaddoc.lsp", "(princ)");
        acad::Session session(files, profile);
        const Lines loaded = session.Open(kD1 + "\\a.dwg").loaded;
        EXPECT_EQ(loaded, c.loaded.empty() ? Lines{} : Lines{c.loaded + "\\acaddoc.lsp"})
            << c.loaded;
    }
}

TEST_F(StartupFixture, OfOneNameTheFirstFolderHoldingAnyWinsAndThereTheNewest) {
    const std::uint64_t t = 134116992000000000ull;  // 2026-01-01
    const std::uint64_t minute = 60ull * 10000000;
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::uint64_t>> files;  // path, write time
        std::string loaded;
    } cases[] = {
        {"a newer .fas outranks the .lsp",
         {{kSupport + "\\acaddoc.lsp", t}, {kSupport + "\\acaddoc.fas", t + minute}},
         kSupport + "\\acaddoc.fas"},
        {"a newer .lsp outranks the .fas and .vlx",
         {{kSupport + "\\acaddoc.lsp", t + minute},
          {kSupport + "\\acaddoc.fas", t},
          {kSupport + "\\acaddoc.vlx", t}},
         kSupport + "\\acaddoc.lsp"},
        {"equal stamps: VLX before FAS before LSP",
         {{kSupport + "\\acaddoc.lsp", t},
          {kSupport + "\\acaddoc.fas", t},
          {kSupport + "\\acaddoc.vlx", t}},
         kSupport + "\\acaddoc.vlx"},
        {"equal stamps: FAS before LSP",
         {{kSupport + "\\acaddoc.fas", t}, {kSupport + "\\acaddoc.lsp", t}},
         kSupport + "\\acaddoc.fas"},
        {"the drawing's folder comes first, however old its file",
         {{kD1 + "\\acaddoc.vlx", t}, {kSupport + "\\acaddoc.lsp", t + minute}},
         kD1 + "\\acaddoc.vlx"},
    };
    for (const auto& c : cases) {
        plat::memory::MemoryFiles files;
        // kD1 exists in every case, including those with no file in it.
        files.AddDir(kD1);
        for (const auto& [path, time] : c.files) {
            // Each candidate prints "[ran]" when its text is evaluated. The screen then shows
            // whether AutoLISP text ran: a compiled winner prints nothing.
            files.AddFile(path, "(princ \"\\n[ran]\")(princ)");
            files.SetWriteTime(path, time);
        }
        acad::Session session(files, profile);
        const acad::Drawing d = session.Open(kD1 + "\\a.dwg");
        EXPECT_EQ(d.loaded, Lines{c.loaded}) << c.what;
        // A compiled file is opaque code: it ran, and nothing of it was read as AutoLISP.
        const bool compiled = c.loaded.compare(c.loaded.size() - 4, 4, ".lsp") != 0;
        EXPECT_EQ(d.compiled, compiled ? Lines{c.loaded} : Lines{}) << c.what;
        EXPECT_EQ(d.screen, compiled ? Lines{} : Lines{"[ran]"}) << c.what;
    }
}

TEST_F(StartupFixture, LoadWithoutAnExtensionFollowsTheSameRule) {
    fs.AddFile(kSupport + "\\tool.lsp", "(princ \"\\n[tool.lsp]\")(princ)");
    fs.AddFile(kSupport + "\\tool.fas", "compiled");  // newer
    // Three loads: a bare "tool", which picks the newer tool.fas; an exact "tool.lsp"; and a full
    // path without extension, which picks in that folder. The folder's backslashes are doubled so
    // the AutoLISP string literal keeps them.
    fs.AddFile(kSupport + "\\acaddoc.lsp", "(load \"tool\")(load \"tool.lsp\")(load \"" +
                                               text::ReplaceAll(kSupport, "\\", "\\\\") +
                                               "\\\\tool\")(princ)");
    acad::Session session(fs, profile);
    const acad::Drawing d = session.Open(kD1 + "\\a.dwg");
    // acaddoc.lsp is recorded before its loads run, and the nested loads follow in call order.
    EXPECT_EQ(d.loaded, (Lines{kSupport + "\\acaddoc.lsp", kSupport + "\\tool.fas",
                               kSupport + "\\tool.lsp", kSupport + "\\tool.fas"}));
    // Only the .lsp load prints; both .fas loads run nothing.
    EXPECT_EQ(d.screen, Lines{"[tool.lsp]"});
}

TEST_F(StartupFixture, YearFilesComeOnlyFromTheProgramsSupportFrom2013ServicePack1) {
    const struct {
        int year, servicePack;
        bool programOnly;
    } cases[] = {{2008, 0, false}, {2012, 0, false}, {2013, 0, false},
                 {2013, 1, true},  {2014, 0, true},  {2018, 0, true}};
    for (const auto& c : cases) {
        plat::memory::MemoryFiles files;
        const std::string y = "acad" + std::to_string(c.year);
        // The user's support folder comes first on the path and holds both.
        files.AddFile(kSupport + "\\" + y + ".lsp", "(princ)");
        files.AddFile(kSupport + "\\" + y + "doc.lsp", "(princ)");
        files.AddFile(kProgram + "\\Support\\" + y + ".lsp", "(princ)");
        files.AddFile(kProgram + "\\Support\\chs\\" + y + "doc.lsp", "(princ)");
        files.AddDir(kD1);
        // The fixture's profile is changed per case before the session copies it.
        profile.year = c.year;
        profile.servicePack = c.servicePack;
        acad::Session session(files, profile);
        const Lines expected =
            c.programOnly ? Lines{kProgram + "\\Support\\" + y + ".lsp",
                                  kProgram + "\\Support\\chs\\" + y + "doc.lsp"}
                          : Lines{kSupport + "\\" + y + ".lsp", kSupport + "\\" + y + "doc.lsp"};
        EXPECT_EQ(session.Open(kD1 + "\\a.dwg").loaded, expected)
            << c.year << " SP" << c.servicePack;
    }
}

TEST_F(StartupFixture, AnErrorSkipsTheRestOfItsFileAndEachDrawingHasItsOwnSymbols) {
    // n is unbound, so (> n 0) fails and "after" never prints. m lives in the drawing's namespace,
    // while k goes to the blackboard.
    fs.AddFile(kSupport + "\\acad.lsp",
               "(setq m 1)(vl-bb-set 'k 2)(princ \"\\nbefore\")(if (> n 0) (princ \"\\nn\"))"
               "(princ \"\\nafter\")(princ)");
    // Prints the m and k left by acad.lsp, then calls an undefined function, so "x" never prints.
    fs.AddFile(
        kSupport + "\\acaddoc.lsp",
        "(princ \"\\nm=\")(princ m)(princ \" k=\")(princ (vl-bb-ref 'k))(undefined)(princ \"x\")");
    fs.AddFile(kSupport + "\\acad.mnl", "(princ \"\\nmenu\")(princ)");
    acad::Session session(fs, profile);
    // acad.mnl still loads after both files have failed.
    EXPECT_EQ(session.Open(kD1 + "\\a.dwg").screen,
              (Lines{"before", "; error: bad argument type: numberp: nil", "m=1 k=2",
                     "; error: no function definition: UNDEFINED", "menu"}));
    // The second drawing skips acad.lsp and has a fresh namespace, so m is nil, while k survives
    // on the blackboard.
    EXPECT_EQ(session.Open(kD2 + "\\b.dwg").screen,
              (Lines{"m=nil k=2", "; error: no function definition: UNDEFINED", "menu"}));
}

TEST_F(StartupFixture, TheLastValueOfAFileIsEchoedUnlessItIsQuiet) {
    const struct {
        const char* text;
        Lines screen;
    } cases[] = {
        {"(setq z nil)", {"nil"}},
        {"(setq z \"s\")", {"\"s\""}},
        {"(defun c:x () 1)", {"C:X"}},
        {"(setq z 1)(princ)", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        fs.AddFile(kD1 + "\\acaddoc.lsp", c.text);
        // A fresh session per case, so each case's acaddoc.lsp is loaded in a first drawing.
        acad::Session session(fs, profile);
        EXPECT_EQ(session.Open(kD1 + "\\a.dwg").screen, c.screen) << c.text;
    }
}

TEST_F(StartupFixture, FindfileAndVlFileDeleteOnFullPaths) {
    for (const char* name : {"plain.lsp", "ro.lsp", "held.lsp"}) fs.AddFile(kD1 + "\\" + name, "");
    // The delete of ro.lsp fails, and held.lsp stays locked until held is destroyed at the end of
    // the test.
    fs.FailDelete(kD1 + "\\ro.lsp");  // read-only
    plat::FileLock held = fs.OpenDenyWrite(kD1 + "\\held.lsp");
    // (show (fn "D:\\工程\\一号楼\\file")) for each step, one line each.
    std::string steps = "(defun show (x) (princ \"\\n\") (princ x))";
    // Expected trace: plain.lsp is found, deleted (T), then neither found nor deletable again;
    // ro.lsp resists deletion and is still found; held.lsp resists deletion.
    for (const auto& [fn, file] :
         std::vector<std::pair<std::string, std::string>>{{"findfile", "plain.lsp"},
                                                          {"vl-file-delete", "plain.lsp"},
                                                          {"findfile", "plain.lsp"},
                                                          {"vl-file-delete", "plain.lsp"},
                                                          {"vl-file-delete", "ro.lsp"},
                                                          {"findfile", "ro.lsp"},
                                                          {"vl-file-delete", "held.lsp"}})
        steps += "(show (" + fn + " \"D:\\\\工程\\\\一号楼\\\\" + file + "\"))";
    // A relative findfile finds held.lsp through the drawing's folder. The "|" marks the end of
    // the line, showing that the prefix ends with a backslash.
    steps += "(show (findfile \"held.lsp\"))(show (strcat (getvar \"dwgprefix\") \"|\"))(princ)";
    fs.AddFile(kSupport + "\\acaddoc.lsp", steps);
    acad::Session session(fs, profile);
    EXPECT_EQ(session.Open(kD1 + "\\a.dwg").screen,
              (Lines{kD1 + "\\plain.lsp", "T", "nil", "nil", "nil", kD1 + "\\ro.lsp", "nil",
                     kD1 + "\\held.lsp", kD1 + "\\|"}));
    // Only the one deletion that succeeded is recorded.
    EXPECT_EQ(session.Deleted(), Lines{kD1 + "\\plain.lsp"});
    EXPECT_TRUE(fs.FileExists(kD1 + "\\ro.lsp"));
    EXPECT_TRUE(fs.FileExists(kD1 + "\\held.lsp"));
}

TEST_F(StartupFixture, ALoopThatNeverEndsHangsTheSession) {
    fs.AddFile(kD1 + "\\ro.lsp", "");
    fs.FailDelete(kD1 + "\\ro.lsp");
    // ro.lsp can never be deleted, so findfile keeps finding it and the loop never ends; "end"
    // never prints.
    fs.AddFile(kD1 + "\\acaddoc.lsp",
               "(princ \"\\nstart\")(while (setq x (findfile \"D:\\\\工程\\\\一号楼\\\\ro.lsp\"))"
               "(vl-file-delete x))(princ \"\\nend\")");
    // acad.mnl would load after acaddoc.lsp if the session had not hung.
    Quiet(kSupport + "\\acad.mnl");
    acad::Session session(fs, profile);
    const acad::Drawing first = session.Open(kD1 + "\\a.dwg");
    EXPECT_TRUE(first.hung);
    EXPECT_EQ(first.screen, Lines{"start"});
    EXPECT_EQ(first.loaded, Lines{kD1 + "\\acaddoc.lsp"});  // acad.mnl never came
    // Once hung, the session opens nothing more and loads no file.
    const acad::Drawing second = session.Open(kD2 + "\\b.dwg");
    EXPECT_TRUE(second.hung);
    EXPECT_TRUE(second.loaded.empty());
}
