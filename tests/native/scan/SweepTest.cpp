// TovraneScan --sweep on the in-memory platform: what re-infects AutoCAD in
// each profile of AutoCAD and AutoCAD LT, the repair, its manifest, undo, and
// what the repair must leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "discovery/InstallInf.h"
#include "platform/Text.h"
#include "scan/Manifest.h"
#include "tests/native/scan/SweepFixture.h"

using Lines = std::vector<std::string>;
using plat::memory::ValueType;

namespace {

struct Sweep : SweepFixture, ::testing::Test {
    Sweep() { LayOut(); }

    std::string Program(const std::string& rest) const { return layout.Program() + rest; }
    std::string User(const std::string& rest) const { return layout.UserSupport() + rest; }
    // Every file and attribute of the machine, and every value of the suite.
    std::map<std::string, std::string> Snapshot() {
        std::map<std::string, std::string> all;
        for (const sweep::PlantedFile& f : sweep::Files(layout)) {
            all[f.path] = Bytes(f.path) + "|" + std::to_string(fs.AttributesOf(f.path));
            all[f.path + "_"] = Bytes(f.path + "_");
        }
        for (const char* name : {"NumStartup", "1Startup", "2Startup", "3Startup", "4Startup"}) {
            const auto v = reg.Value(layout.SuiteKey(), name);
            all[name] = v ? std::to_string(static_cast<int>(v->first)) + v->second : "-";
        }
        return all;
    }
    bool Has(const std::string& line) const {
        const Lines out = Output();
        return std::find(out.begin(), out.end(), line) != out.end();
    }
    std::string Suite(const char* name) {
        const auto v = reg.Value(layout.SuiteKey(), name);
        return v ? v->second : "-";
    }
};

}  // namespace

TEST_F(Sweep, TheReportNamesEachInfectedFileItsFormsAndLinesAndChangesNothing) {
    const auto before = Snapshot();
    EXPECT_EQ(Scan({"--sweep"}), 1);
    const std::string ai = Program("\\Support\\ai_utils.lsp");
    const std::string aiLine =
        std::to_string(std::count(sweep::kAiUtils.begin(), sweep::kAiUtils.end(), '\n') + 1);
    for (const std::string& line : Lines{
             "AUTOCAD 2024  <<未命名配置>>  (R24.3\\ACAD-7101:804)",
             "  install folder: " + layout.Program(),
             "  found: " + ai + "  (" + std::to_string(sweep::Appended(sweep::kAiUtils).size()) +
                 " bytes)  spreads itself  [rule: copies-to-startup]",
             "    virus form: line " + aiLine + " (bytes " +
                 std::to_string(sweep::kAiUtils.size()) + "-" +
                 std::to_string(sweep::kAiUtils.size() + sweep::kLogoLine.size()) + ")",
             "    to repair: cut out 1 form, every other byte kept (--repair)",
             "    goes with it: line 9 (bytes " + std::to_string(sweep::kInfectedMenu.size() - 13) +
                 "-" + std::to_string(sweep::kInfectedMenu.size() - 2) + "), calls s::spread",
             "    to repair: cut out 2 forms, every other byte kept (--repair)",
             "    needs a person: lines 3-6 hold other code as well: (load \"titleblock\" nil)",
             "    to repair: move it aside, a logo.gif that is no picture (--repair)",
             "    2Startup: " + layout.Temp() +
                 "\\cadfix.lsp  spreads itself  [rule: copies-to-startup]  in a temporary folder",
             "    1Startup: " + layout.Tools() + "\\office.lsp  not judged",
             "    to repair: take 1 entry out, number the others again (--repair)",
             "  weakened: SECURELOAD 0 (safer: 1)",
             "  weakened: SECUREREMOTEACCESS 0 (safer: 1)",
             "    acad2024: " + Program("\\Support\\acad2024.lsp") + "  Autodesk's own",
             "    acad2024doc: " + Program("\\Support\\zh-CN\\acad2024doc.lsp") +
                 "  Autodesk's own",
             "    acaddoc: " + User("\\acaddoc.lsp") + "  a finding: spreads itself",
             "    acad: none",
             "AUTOCAD LT 2024  <<未命名配置>>  (AutoCAD LT R30\\ACADLT-7107:804)",
             "  install folder: " + layout.LtProgram(),
             "    acadltdoc: " + layout.LtSupport() + "\\acadltdoc.lsp  a finding: spreads itself",
         })
        EXPECT_TRUE(Has(line)) << line << "\n" << console.text;
    // Autodesk's own files are clean, whatever they read and evaluate.
    EXPECT_EQ(console.text.find("found: " + Program("\\Support\\zh-CN")), std::string::npos);
    EXPECT_EQ(LinesStarting("  found: ").size(), 6u) << console.text;
    EXPECT_EQ(Output().back(),
              "Summary: 2 profiles, 8 folders, 9 files read, 7 findings, 1 for a person, 0 errors");
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(fs.FileExists("C:\\work\\Log.txt"));
}

TEST_F(Sweep, RepairCutsExactlyTheVirusAndUndoPutsEveryByteAndValueBack) {
    fs.SetAttributesOf(Program("\\Support\\ai_utils.lsp"),
                       plat::kAttrReadOnly | plat::kAttrHidden | plat::kAttrSystem);
    const auto before = Snapshot();
    EXPECT_EQ(Scan({"--sweep", "--repair", "--manifest", "m.txt"}), 1) << console.text;
    const std::string ai = Program("\\Support\\ai_utils.lsp");
    EXPECT_EQ(Bytes(ai), sweep::kAiUtils + "\r\n");
    EXPECT_EQ(Bytes(ai + "_"), sweep::Appended(sweep::kAiUtils));
    EXPECT_EQ(fs.AttributesOf(ai), plat::kAttrReadOnly | plat::kAttrHidden | plat::kAttrSystem);
    EXPECT_EQ(fs.AttributesOf(ai + "_"), fs.AttributesOf(ai));
    EXPECT_EQ(Bytes(Program("\\Express\\acetauto.lsp")), sweep::kAcetAuto + "\r\n");
    EXPECT_EQ(Bytes(User("\\acad.mnl")), sweep::kMenuText + "\r\n\r\n");
    EXPECT_EQ(Bytes(layout.LtSupport() + "\\acadltdoc.lsp"), sweep::kLtDoc + "\r\n");
    EXPECT_EQ(Bytes(Program("\\Help\\logo.gif_")), sweep::kLogoVlx);
    EXPECT_FALSE(Exists(Program("\\Help\\logo.gif")));
    // Needs a person: left as it was.
    EXPECT_EQ(Bytes(User("\\acaddoc.lsp")), sweep::kEditedAcaddoc);
    EXPECT_FALSE(Exists(User("\\acaddoc.lsp_")));
    // The middle entry out, the last one numbered again.
    const std::vector<std::string> entries = sweep::SuiteEntries(layout);
    EXPECT_EQ(Suite("NumStartup"), "2");
    EXPECT_EQ(Suite("1Startup"), entries[0]);
    EXPECT_EQ(Suite("2Startup"), entries[2]);
    EXPECT_EQ(Suite("3Startup"), "-");
    EXPECT_TRUE(
        Has("Repaired: 4 files, 1 file moved aside, 1 Startup Suite entry taken out; "
            "manifest: C:\\work\\m.txt"));
    EXPECT_TRUE(Has("    repaired: 1 form cut out, every other byte kept; the original kept as " +
                    ai + "_"));
    EXPECT_TRUE(Has("    taken out: 1 entry, the others numbered again"));
    const std::string manifest = Bytes("C:\\work\\m.txt");
    EXPECT_EQ(manifest.rfind("TovraneScan manifest 3\r\n", 0), 0u);
    const Lines events = LogEvents();
    EXPECT_EQ(events.front(), "Sweep and repair begin->\"\"");
    EXPECT_NE(std::find(events.begin(), events.end(), "RepairFile->\"" + ai + "\""), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "6 virus found.->\"\""), events.end());
    // One Event Log entry a change.
    std::map<std::uint32_t, Lines> reported;
    for (const auto& e : this->events.events) reported[e.id].push_back(e.inserts.front());
    EXPECT_EQ(reported[1120].size(), 5u);
    EXPECT_NE(std::find(reported[1120].begin(), reported[1120].end(), ai), reported[1120].end());
    EXPECT_EQ(reported[1122], Lines{layout.SuiteKey()});
    EXPECT_TRUE(reported[1121].empty());

    // What stays is the one file for a person.
    EXPECT_EQ(Scan({"--sweep"}), 1);
    EXPECT_EQ(LinesStarting("  found: "), Lines{"  found: " + User("\\acaddoc.lsp") + "  (" +
                                                std::to_string(sweep::kEditedAcaddoc.size()) +
                                                " bytes)  spreads itself  [rule: "
                                                "copies-to-startup]"});

    EXPECT_EQ(Scan({"--undo", "m.txt"}), 0) << console.text;
    EXPECT_EQ(Output().back(), "Undo: 5 files back, 1 Startup Suite back, 0 refused.");
    EXPECT_EQ(Snapshot(), before);
    // Undone twice: everything is back already.
    EXPECT_EQ(Scan({"--undo", "m.txt"}), 0) << console.text;
    EXPECT_EQ(LinesStarting("already back: ").size(), 6u);
    EXPECT_EQ(Snapshot(), before);
}

// A standard user may read AutoCAD's program folder but not write it: the
// files there are left as they are and said to need an administrator; the
// user's own are repaired.
TEST_F(Sweep, AFolderTheUserCannotWriteNeedsAnAdministrator) {
    fs.DenyWriteIn(Program("\\Support"));
    fs.DenyWriteIn(Program("\\Help"));
    EXPECT_EQ(Scan({"--sweep", "--repair", "--manifest", "m.txt"}), 2);
    const std::string ai = Program("\\Support\\ai_utils.lsp");
    EXPECT_TRUE(
        Has("    not repaired: needs an administrator (its folder cannot be written: "
            "Access is denied.)"))
        << console.text;
    EXPECT_TRUE(Has("    not repaired: needs an administrator (it cannot be renamed to " +
                    Program("\\Help\\logo.gif_") + ": Access is denied.)"));
    EXPECT_EQ(Bytes(ai), sweep::Appended(sweep::kAiUtils));
    EXPECT_FALSE(Exists(ai + "_"));
    EXPECT_FALSE(Exists(ai + ".tovrane-new"));
    EXPECT_EQ(Bytes(Program("\\Help\\logo.gif")), sweep::kLogoVlx);
    Lines failed;
    for (const auto& e : events.events)
        if (e.id == 1121) failed.push_back(e.inserts.front() + ": " + e.inserts.back());
    EXPECT_EQ(
        failed,
        (Lines{ai + ": needs an administrator (its folder cannot be written: Access is denied.)",
               Program("\\Help\\logo.gif") + ": needs an administrator (it cannot be renamed to " +
                   Program("\\Help\\logo.gif_") + ": Access is denied.)"}));
    // The rest is repaired, and the manifest holds only what was done.
    EXPECT_EQ(Bytes(Program("\\Express\\acetauto.lsp")), sweep::kAcetAuto + "\r\n");
    const std::string manifest = Bytes("C:\\work\\m.txt");
    EXPECT_EQ(manifest.find("ai_utils.lsp"), std::string::npos);
    EXPECT_EQ(manifest.find("logo.gif"), std::string::npos);
    EXPECT_NE(manifest.find("acetauto.lsp"), std::string::npos);
}

// AutoCAD holds a file it loads open: nothing of it is written, no
// temporary file stays, and the run says so.
TEST_F(Sweep, AFileAutoCadHoldsOpenIsReportedAndNothingIsHalfWritten) {
    const std::string ai = Program("\\Support\\ai_utils.lsp");
    plat::FileLock held = fs.OpenDenyWrite(ai);
    ASSERT_TRUE(held.Valid());
    EXPECT_EQ(Scan({"--sweep", "--repair", "--manifest", "m.txt"}), 2);
    EXPECT_TRUE(
        Has("    not repaired: AutoCAD or another program holds it open (The process "
            "cannot access the file because it is being used by another process.)"))
        << console.text;
    EXPECT_EQ(Bytes(ai), sweep::Appended(sweep::kAiUtils));
    EXPECT_FALSE(Exists(ai + "_"));
    EXPECT_FALSE(Exists(ai + ".tovrane-new"));
    EXPECT_EQ(Bytes("C:\\work\\m.txt").find("ai_utils.lsp"), std::string::npos);
    EXPECT_EQ(Bytes(Program("\\Express\\acetauto.lsp")), sweep::kAcetAuto + "\r\n");
}

// Undo replaces a repaired file only while it is the very file the repair
// wrote, and puts a suite back only while it is as the repair left it.
TEST_F(Sweep, UndoLeavesWhatChangedSinceTheRepair) {
    ASSERT_EQ(Scan({"--sweep", "--repair", "--manifest", "m.txt"}), 1);
    const std::string ai = Program("\\Support\\ai_utils.lsp");
    const std::string acet = Program("\\Express\\acetauto.lsp");
    fs.AddFile(ai, sweep::kAiUtils + "(princ \"edited since\")\r\n");
    fs.AddFile(acet + "_", "the original changed");
    reg.SetText(layout.SuiteKey(), "3Startup", "C:\\added\\since.lsp");
    reg.SetText(layout.SuiteKey(), "NumStartup", "3");
    EXPECT_EQ(Scan({"--undo", "m.txt"}), 2);
    EXPECT_TRUE(Has("refused: " + ai + ": it is not the file the repair wrote (changed since)"));
    EXPECT_TRUE(Has("refused: " + acet + ": " + acet +
                    "_ is not the original the repair kept (gone or changed since)"));
    EXPECT_TRUE(Has("refused: the Startup Suite " + layout.SuiteKey() + ": it was changed since"));
    EXPECT_EQ(Bytes(ai), sweep::kAiUtils + "(princ \"edited since\")\r\n");
    EXPECT_EQ(Bytes(acet), sweep::kAcetAuto + "\r\n");
    EXPECT_EQ(Suite("3Startup"), "C:\\added\\since.lsp");
    // The rest came back.
    EXPECT_EQ(Bytes(User("\\acad.mnl")), sweep::kInfectedMenu);
    EXPECT_TRUE(Exists(Program("\\Help\\logo.gif")));
}

// A value of the suite that cannot be written leaves the suite as it was,
// and the manifest records nothing of it.
TEST_F(Sweep, ASuiteThatCannotBeWrittenIsPutBackAndNotRecorded) {
    // The first write of 2Startup fails, as when another program holds the key.
    bool failed = false;
    reg.failValueWrite = [&failed](const std::string&, const std::string& name) {
        if (name != "2Startup" || failed) return false;
        return failed = true;
    };
    const auto before = Snapshot();
    EXPECT_EQ(Scan({"--sweep", "--repair", "--manifest", "m.txt"}), 2);
    EXPECT_TRUE(
        Has("    not repaired: the value 2Startup of " + layout.SuiteKey() + " cannot be written"));
    reg.failValueWrite = nullptr;
    EXPECT_EQ(Suite("NumStartup"), before.at("NumStartup").substr(1));
    EXPECT_EQ(Suite("2Startup"), sweep::SuiteEntries(layout)[1]);
    EXPECT_EQ(Bytes("C:\\work\\m.txt").find("Startup"), std::string::npos);
}

TEST_F(Sweep, SuiteEntriesOutsideTheProgramsFoldersAreReportedAndKept) {
    fs.removable = {"E:\\"};
    fs.AddFile("E:\\cad\\tools.lsp", sweep::kOfficeTools);
    fs.AddFile("D:\\工程\\一号楼\\fix.lsp", sweep::kOfficeTools);
    reg.SetText(layout.SuiteKey(), "2Startup", "E:\\cad\\tools.lsp");
    reg.SetText(layout.SuiteKey(), "3Startup", "D:\\工程\\一号楼\\fix.lsp");
    reg.SetText(layout.SuiteKey(), "4Startup", "D:\\工程\\gone.lsp");
    reg.SetText(layout.SuiteKey(), "NumStartup", "4");
    EXPECT_EQ(Scan({"--sweep", "--repair", "--manifest", "m.txt"}), 1);
    EXPECT_TRUE(Has("    2Startup: E:\\cad\\tools.lsp  not judged  on a removable drive"));
    EXPECT_TRUE(
        Has("    3Startup: D:\\工程\\一号楼\\fix.lsp  not judged  outside the program's "
            "folders (a drawing folder?)"));
    EXPECT_TRUE(
        Has("    4Startup: D:\\工程\\gone.lsp  not there  outside the program's folders "
            "(a drawing folder?)"));
    EXPECT_EQ(Suite("NumStartup"), "4");
    EXPECT_EQ(Suite("2Startup"), "E:\\cad\\tools.lsp");
}

// A suite that is not as AutoCAD writes it is not renumbered: a person looks.
TEST_F(Sweep, AnIrregularSuiteIsLeftToAPerson) {
    reg.SetText(layout.SuiteKey(), "NumStartup", "4");
    EXPECT_EQ(Scan({"--sweep", "--repair", "--manifest", "m.txt"}), 1);
    EXPECT_TRUE(Has("  Startup Suite: 3 entries (4Startup is missing)"));
    EXPECT_TRUE(
        Has("    needs a person: the suite is not as AutoCAD writes it (4Startup is "
            "missing): its 1 entry that load a judged file stay"));
    EXPECT_EQ(Suite("2Startup"), sweep::SuiteEntries(layout)[1]);
}

TEST_F(Sweep, OnlyLtFrom2024AndItsProgramFolderFromEitherValue) {
    // LT 2023 (R29) runs no AutoLISP: not swept.
    const std::string old = "Software\\Autodesk\\AutoCAD LT\\R29\\ACADLT-5107:804\\Profiles\\p";
    reg.SetValue(old + "\\General Configuration", "MenuFile", ValueType::ExpandSz,
                 "C:\\lt2023\\support\\acadlt");
    reg.SetValue(old + "\\General", "ACAD", ValueType::ExpandSz, "C:\\lt2023\\support");
    fs.AddFile("C:\\lt2023\\support\\acadltdoc.lsp", sweep::Appended(sweep::kLtDoc));
    // A 64-bit AutoCAD names its folder by Location; a value that names no
    // plain folder is said and not taken.
    machine.SetText(sweep::Layout::kLtMachineKey, "AcadLocation", "Program Files\\LT");
    EXPECT_EQ(Scan({"--sweep"}), 1);
    EXPECT_EQ(console.text.find("lt2023"), std::string::npos);
    EXPECT_TRUE(Has("  install folder: not taken: \"Program Files\\LT\" names no plain folder"));
    EXPECT_EQ(Output().back().rfind("Summary: 2 profiles, ", 0), 0u);
}

TEST_F(Sweep, CommandLine) {
    for (const Lines& args :
         {Lines{"--repair"}, Lines{"--sweep", "D:\\dwg"}, Lines{"--sweep", "--move-aside"},
          Lines{"--sweep", "--json", "x"}, Lines{"--undo", "m.txt", "--sweep"}}) {
        EXPECT_EQ(Scan(args), 2) << ::testing::PrintToString(args);
        EXPECT_EQ(Output()[0].rfind("error: ", 0), 0u);
    }
    // A manifest that cannot be made: nothing is changed.
    fs.AddFile("C:\\work\\m.txt", "taken");
    const auto before = Snapshot();
    EXPECT_EQ(Scan({"--sweep", "--repair", "--manifest", "m.txt"}), 2);
    EXPECT_EQ(Output(), (Lines{"error: cannot write the manifest C:\\work\\m.txt: the file exists "
                               "already. Nothing was swept."}));
    EXPECT_EQ(Snapshot(), before);
    // The default name, as with --move-aside.
    EXPECT_EQ(Scan({"--sweep", "--repair"}), 1);
    EXPECT_TRUE(Exists("C:\\work\\TovraneScan-20261216-083000.txt"));
}

// No profile at all, and a clean machine.
TEST(SweepNothing, ExitCodesOfNothingToFind) {
    SweepFixture f;
    EXPECT_EQ(f.Scan({"--sweep"}), 0);
    EXPECT_EQ(f.Output(), (Lines{"No AutoCAD profile found for this user."}));
    f.LayOut();
    for (const sweep::PlantedFile& file : sweep::Files(f.layout))
        f.fs.AddFile(file.path, sweep::kOfficeTools);
    f.fs.Delete(f.layout.Program() + "\\Help\\logo.gif");
    f.reg.SetText(f.layout.SuiteKey(), "2Startup", f.layout.Tools() + "\\office.lsp");
    EXPECT_EQ(f.Scan({"--sweep"}), 0) << f.console.text;
}

// Which file AutoCAD loads for each start-up name: the first folder of the
// library search that holds any of .lsp, .fas, .vlx; the newest there, VLX
// before FAS before LSP on equal times; from 2013 on the year files only from
// the program's Support folders.
TEST(SweepLoadOrder, FirstFolderNewestOfThreeAndTheReservedYearFiles) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::uint64_t>> files;  // below {U} or {P}, write time
        std::string stem, expected;
    };
    const std::string guard = MakeGuardFile(4, "2024", false).Content + "\r\n";
    const std::vector<Case> cases = {
        {"newest wins in the first folder",
         {{"{U}\\acaddoc.lsp", 2}, {"{U}\\acaddoc.fas", 5}, {"{P}\\Support\\acaddoc.vlx", 9}},
         "acaddoc",
         "{U}\\acaddoc.fas  a finding: compiled AutoLISP"},
        {"equal times: VLX before FAS before LSP",
         {{"{U}\\acaddoc.lsp", 5}, {"{U}\\acaddoc.vlx", 5}, {"{U}\\acaddoc.fas", 5}},
         "acaddoc",
         "{U}\\acaddoc.vlx  a finding: compiled AutoLISP"},
        {"the guard",
         {{"{U}\\acaddoc.lsp=guard", 1}},
         "acaddoc",
         "{U}\\acaddoc.lsp  Tovrane's guard"},
        {"an add-on's later on the path",
         {{"{P}\\Express\\acad.lsp=addon", 1}},
         "acad",
         "{P}\\Express\\acad.lsp  an add-on's"},
        {"the program folder last",
         {{"{P}\\acad.lsp=addon", 1}},
         "acad",
         "{P}\\acad.lsp  an add-on's"},
        {"a year file on the path is passed over",
         {{"{U}\\acad2024doc.lsp=addon", 9}},
         "acad2024doc",
         "{P}\\Support\\zh-CN\\acad2024doc.lsp  Autodesk's own"},
    };
    for (const Case& c : cases) {
        SweepFixture f;
        f.LayOut();
        const auto expand = [&](std::string s) {
            s = text::ReplaceAll(s, "{U}", f.layout.UserSupport());
            return text::ReplaceAll(s, "{P}", f.layout.Program());
        };
        for (const auto& [spec, time] : c.files) {
            const size_t eq = spec.find('=');
            const std::string path = expand(spec.substr(0, eq));
            const std::string what = eq == std::string::npos ? "" : spec.substr(eq + 1);
            const std::string ext = path.substr(path.size() - 3);
            f.fs.AddFile(path, what == "guard"   ? guard
                               : what == "addon" ? sweep::kOfficeTools
                               : ext == "fas"    ? samples::kFas
                               : ext == "vlx"    ? samples::kVlx
                                                 : sweep::kEditedAcaddoc);
            f.fs.SetWriteTime(path, time);
        }
        // The planted acaddoc.lsp of the layout is not in these cases.
        if (c.stem == "acaddoc" && c.files.front().first.find("acaddoc.lsp") == std::string::npos)
            f.fs.Delete(f.layout.UserSupport() + "\\acaddoc.lsp");
        f.Scan({"--sweep"});
        // The first profile's line (the LT profile has its own).
        const Lines lines = f.LinesStarting("    " + c.stem + ": ");
        EXPECT_EQ(lines.empty() ? "" : lines[0], "    " + c.stem + ": " + expand(c.expected))
            << c.name << "\n"
            << f.console.text;
    }
}

// A run ended between a repair and its confirmation leaves it intended only:
// undo tells by the files whether it was made.
TEST_F(Sweep, UndoFinishesRepairsThatWereOnlyIntended) {
    const auto before = Snapshot();
    ASSERT_EQ(Scan({"--sweep", "--repair", "--manifest", "m.txt"}), 1);
    scan::Manifest m;
    std::string why;
    ASSERT_TRUE(scan::ParseManifest(Bytes("C:\\work\\m.txt"), m, why)) << why;
    for (scan::ManifestEntry& e : m.entries) e.done = false;
    // One of them was never made: the original is still in its place.
    const std::string ai = Program("\\Support\\ai_utils.lsp");
    fs.AddFile(ai, Bytes(ai + "_"));
    fs.SetAttributesOf(ai, 0);
    ASSERT_TRUE(fs.Delete(ai + "_").Ok());
    fs.AddFile("C:\\work\\m.txt", scan::FormatManifest(m));
    EXPECT_EQ(Scan({"--undo", "m.txt"}), 0) << console.text;
    EXPECT_TRUE(Has("already back: " + ai));
    EXPECT_EQ(Output().back(), "Undo: 5 files back, 1 Startup Suite back, 0 refused.");
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Sweep, CtrlCStopsTheRunAndNothingMoreIsChanged) {
    const auto before = Snapshot();
    console.interrupted = true;
    EXPECT_EQ(Scan({"--sweep", "--repair", "--manifest", "m.txt"}), 2);
    EXPECT_TRUE(Has("interrupted"));
    EXPECT_EQ(Snapshot(), before);
}
