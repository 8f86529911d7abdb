// The guard files the program writes, loaded by the start-up model on the
// in-memory platform.
#include <gtest/gtest.h>

#include "commands/Watch.h"
#include "tests/autocad/GuardScenarios.h"
#include "tests/autocad/Startup.h"
#include "tests/native/Fixture.h"

namespace {

// MemoryMachine joins the scenario runner's Machine interface to the native fixture, so Play
// drives the program's session, its in-memory files and registry and its message view with no real
// disk; every folder of the layout is put under the prefix "C:".
struct MemoryMachine : guards::Machine, SessionFixture {
    ::Session& Program() override { return session; }
    plat::Files& Files() override { return fs; }
    std::string Base() override { return "C:"; }
    void MakeDir(const std::string& path) override { fs.AddDir(path); }
    // Read-only and hidden reduce here to one effect: the file cannot be deleted, which is what
    // the clean-up routine and AutoKill react to.
    void Plant(const std::string& path, const std::string& text, bool readOnlyHidden) override {
        fs.AddFile(path, text);
        // Hidden changes nothing for AutoCAD; read-only makes deleting fail.
        if (readOnlyHidden) fs.FailDelete(path);
    }
    void SeedProfile(const std::string& profileKey, const std::string& menuFile,
                     const std::string& acad) override {
        // The profile key is nested under kAutoCadKey, and both values are written as expandable
        // strings: MenuFile under General Configuration, and ACAD, the support path Play joins
        // with semicolons, under General.
        const std::string p = std::string(kAutoCadKey) + "\\" + profileKey;
        reg.SetValue(p + "\\General Configuration", "MenuFile", plat::memory::ValueType::ExpandSz,
                     menuFile);
        reg.SetValue(p + "\\General", "ACAD", plat::memory::ValueType::ExpandSz, acad);
    }
    const guards::Lines& ProgramLines() override { return view.lines; }
    // Each planted path is first reported to the fixture's watch, and only then does WatchChanged
    // run once, so the program has handled all of them before Play reads its message lines.
    void Settle(const guards::Lines& planted) override {
        for (const std::string& path : planted) watch.Changed(path);
        WatchChanged(session);
    }
};

struct GuardScenario : ::testing::TestWithParam<guards::Scenario> {};

}  // namespace

// Each table row plays on a fresh machine. Every failure carries the transcript of drawings,
// loaded files and screens. Screens and compiled runs are compared as one rendered text, so a
// mismatch shows as one readable difference.
TEST_P(GuardScenario, CommandLineAndDeletedFiles) {
    const guards::Scenario& sc = GetParam();
    MemoryMachine m;
    const guards::Outcome o = guards::Play(m, sc);
    EXPECT_FALSE(o.anyHung) << o.transcript;
    EXPECT_EQ(guards::Render(o.screens, o.runs), guards::Render(sc.screens, sc.runs))
        << o.transcript;
    EXPECT_EQ(o.deleted, sc.deleted) << o.transcript;
    EXPECT_EQ(o.said, sc.said) << o.transcript;
    // The scanner result is compared only when the row gives one, because Play fills it only in
    // that case.
    if (sc.scannerFinds) {
        EXPECT_EQ(o.scannerFinds, *sc.scannerFinds);
    }
}

// Test names come from TestName: the row index followed by the scenario's ASCII letters and
// digits, since the Chinese and punctuation in row names cannot appear in a gtest name.
INSTANTIATE_TEST_SUITE_P(Table, GuardScenario, ::testing::ValuesIn(guards::Table()),
                         [](const auto& info) { return guards::TestName(info.param, info.index); });

// The model finds the faults of the catalogue's first text: an unset marker
// ends acad.mnl with an error, and a file the clean-up routine cannot delete
// keeps it looping.
TEST(FirstGuardText, FailsInTheStartupModel) {
    // For marker m, the check prints "m.lsp 保护中" when m_lsp is above 0 and a warning otherwise;
    // when m_lsp was never set it is nil, and > raises the numberp error instead.
    const auto check = [](const std::string& m) {
        return "(print)(if (> " + m + "_lsp 0)(princ \"" + m + ".lsp 保护中\")(princ \"发现" + m +
               ".lsp，请注意!\"))";
    };
    // After the four checks, cleanvirus loops over six names and keeps deleting each one while
    // findfile still finds it in the drawing's folder, so a file that survives vl-file-delete
    // makes its while loop endless.
    const std::string mnl =
        check("acad2008") + check("acad") + check("acad2008doc") + check("acaddoc") + "(princ)" +
        "(defun cleanvirus( / lspfiles lspfile dwgpre)(setq dwgpre (getvar \"dwgprefix\"))"
        "(setq lspfiles '(\"acad.vlx\" \"logo.gif\" \"acaddoc.lsp\" \"acaddoc.fas\" \"acad.fas\" "
        "\"acad.lsp\"))"
        "(foreach lspfile lspfiles (while (setq x (findfile (strcat dwgpre lspfile)))(progn "
        "(vl-file-delete x)(princ \"\\nDeleted file \")(princ x)(princ)))))(cleanvirus)";
    const std::string support = "C:\\support", d1 = "D:\\一号楼", d2 = "D:\\二号楼";
    // Each guard file sets its own marker to 1, and acad.mnl in the same support folder runs the
    // checks against those markers.
    const auto setUp = [&](plat::memory::MemoryFiles& fs) {
        for (const char* m : {"acad2008", "acad", "acad2008doc", "acaddoc"})
            fs.AddFile(support + "\\" + m + ".lsp", std::string("(setq ") + m + "_lsp 1)(princ)");
        fs.AddFile(support + "\\acad.mnl", mnl);
        fs.AddDir(d1);
        fs.AddDir(d2);
    };
    acad::Profile profile;
    profile.programDir = "C:\\Program Files\\AutoCAD 2008";
    profile.supportPath = {support};
    {
        plat::memory::MemoryFiles fs;
        setUp(fs);
        acad::Session autocad(fs, profile);
        EXPECT_EQ(
            autocad.Open(d1 + "\\a.dwg").screen,
            (std::vector<std::string>{"acad2008.lsp 保护中", "acad.lsp 保护中",
                                      "acad2008doc.lsp 保护中", "acaddoc.lsp 保护中", "nil"}));
        // The once-per-session marker is unset in the second drawing.
        EXPECT_EQ(autocad.Open(d2 + "\\b.dwg").screen,
                  std::vector<std::string>{"; error: bad argument type: numberp: nil"});
    }
    {
        plat::memory::MemoryFiles fs;
        setUp(fs);
        // The drawing's folder is searched before the support folder, so this file loads in place
        // of the acaddoc guard; acaddoc_lsp stays unset and the last check raises an error before
        // cleanvirus is defined.
        fs.AddFile(d1 + "\\acaddoc.lsp", "(princ \"\\n[planted]\")(princ)");
        acad::Session autocad(fs, profile);
        // The warning is never printed and the clean-up routine never defined.
        EXPECT_EQ(autocad.Open(d1 + "\\a.dwg").screen,
                  (std::vector<std::string>{"[planted]", "acad2008.lsp 保护中", "acad.lsp 保护中",
                                            "acad2008doc.lsp 保护中",
                                            "; error: bad argument type: numberp: nil"}));
        EXPECT_TRUE(autocad.Deleted().empty());
    }
    {
        plat::memory::MemoryFiles fs;
        setUp(fs);
        // Of the routine's names one that is no start-up name, so that the
        // guards still load around it.
        fs.AddFile(d1 + "\\logo.gif", "synthetic");
        fs.FailDelete(d1 + "\\logo.gif");  // read-only
        acad::Session autocad(fs, profile);
        // findfile keeps finding the undeletable logo.gif, so the while loop never ends; the model
        // stops it and reports the drawing as hung instead of leaving the test to run forever.
        EXPECT_TRUE(autocad.Open(d1 + "\\a.dwg").hung);
    }
}
