// Why deleting acad.vlx does not hold, and why the repair does: the start-up
// model runs AutoCAD 2024 with its menus, whose acad.mnl loads ai_utils.lsp
// and whose Express Tools menu (acetmain.mnl) loads acetauto.lsp, both with
// the line that copies Help\logo.gif (found by findfile on the support path)
// to acad.vlx in the current folder. The user deletes acad.vlx before every
// start; the table says what is there again after it.
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "platform/memory/MemoryPlatform.h"
#include "scan/Scanner.h"
#include "tests/autocad/Startup.h"
#include "tests/common/SweepSamples.h"

using Lines = std::vector<std::string>;

namespace {

// As their menus load them.
const std::string kAcadMnl = ";; acad.mnl (a stand-in)\r\n(load \"ai_utils\" nil)\r\n(princ)\r\n";
const std::string kAcetMainMnl =
    ";; acetmain.mnl (a stand-in)\r\n(load \"acetauto\" nil)\r\n(princ)\r\n";

struct Machine {
    plat::memory::MemoryFiles fs{plat::PathRule::Exact};
    plat::memory::MemoryRegistry user, machine;
    plat::memory::MemoryEnvironment env;
    plat::memory::MemoryShell shell{&fs};
    plat::memory::MemoryClock clock;
    plat::memory::MemoryConsole console;
    plat::memory::MemoryEventLog events;
    plat::memory::MemoryHiveLoader hives;
    scan::ScanServices sys{fs, user, env, shell, clock, console, events, machine, hives};
    sweep::Layout layout{"C:"};
    acad::Profile profile;

    Machine() {
        const std::string p = layout.Program();
        fs.currentDir = "C:\\work";
        fs.AddDir("C:\\work");
        fs.AddFile(p + "\\Support\\acad.mnl", kAcadMnl);
        fs.AddFile(p + "\\Support\\ai_utils.lsp", sweep::Appended(sweep::kAiUtils));
        fs.AddFile(p + "\\Support\\acad2024.lsp", sweep::kOwnYear);
        fs.AddFile(p + "\\Express\\acetmain.mnl", kAcetMainMnl);
        fs.AddFile(p + "\\Express\\acetauto.lsp", sweep::Appended(sweep::kAcetAuto));
        fs.AddFile(p + "\\Help\\logo.gif", sweep::kLogoVlx);
        fs.AddDir(layout.UserSupport());
        profile.year = 2024;
        profile.programDir = p;
        profile.language = "zh-CN";
        profile.supportPath = {layout.UserSupport(), p + "\\Support", p + "\\Help",
                               p + "\\Express"};
        profile.startIn = "C:\\Users\\张工\\Documents";
        profile.menus = {"acetmain"};
        fs.AddDir(profile.startIn);
        fs.AddDir("D:\\工程");
        std::string acad;
        for (const std::string& folder : profile.supportPath)
            acad += (acad.empty() ? "" : ";") + folder;
        const std::string key = sweep::Layout::kProfile;
        user.SetValue(key + "\\General Configuration", "MenuFile",
                      plat::memory::ValueType::ExpandSz, layout.UserSupport() + "\\acad");
        user.SetValue(key + "\\General", "ACAD", plat::memory::ValueType::ExpandSz, acad);
        machine.SetText(sweep::Layout::kMachineKey, "Location", p);
    }
    std::string Vlx() const { return profile.startIn + "\\acad.vlx"; }
    // One start of AutoCAD with a drawing, acad.vlx deleted by hand before.
    bool StartRecreatesVlx(std::string& transcript) {
        fs.Delete(Vlx());
        acad::Session autocad(fs, profile);
        const acad::Drawing d = autocad.Open("D:\\工程\\平面图.dwg");
        for (const std::string& f : d.loaded) transcript += "  loads " + f + "\n";
        for (const std::string& line : d.screen) transcript += "  | " + line + "\n";
        return fs.FileExists(Vlx());
    }
    int Scan(const Lines& args) { return scan::RunScanner(args, sys); }
};

struct RepairRow {
    const char* name;
    Lines before;                 // TovraneScan's runs before AutoCAD starts
    std::vector<bool> recreated;  // expected: acad.vlx there after each start
};

struct RepairScenario : ::testing::TestWithParam<RepairRow> {};

}  // namespace

TEST_P(RepairScenario, AcadVlxAfterEachStart) {
    const RepairRow& row = GetParam();
    Machine m;
    for (const std::string& run : row.before) {
        const Lines args = text::Split(run, ' ');
        ASSERT_NE(m.Scan(args), 2) << run << "\n" << m.console.text;
    }
    for (size_t start = 0; start < row.recreated.size(); ++start) {
        std::string transcript;
        EXPECT_EQ(m.StartRecreatesVlx(transcript), row.recreated[start])
            << "start " << start + 1 << "\n"
            << transcript;
        // Autodesk's own code still loads, and nothing ends in an error.
        EXPECT_EQ(transcript.find("; error"), std::string::npos) << transcript;
        EXPECT_NE(transcript.find("loads " + m.layout.Program() + "\\Support\\ai_utils.lsp"),
                  std::string::npos)
            << transcript;
        EXPECT_NE(transcript.find("loads " + m.layout.Program() + "\\Express\\acetauto.lsp"),
                  std::string::npos)
            << transcript;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RepairScenario,
    ::testing::Values(
        RepairRow{"deleting acad.vlx does not hold", {}, {true, true, true}},
        RepairRow{"the sweep alone changes nothing", {"--sweep"}, {true, true}},
        RepairRow{"the repair holds", {"--sweep --repair --manifest m.txt"}, {false, false}},
        RepairRow{"its undo brings the infection back",
                  {"--sweep --repair --manifest m.txt", "--undo m.txt"},
                  {true, true}}),
    [](const auto& info) {
        std::string name;
        for (const char c : std::string(info.param.name))
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                name += c;
        return name;
    });

// Each of the two files alone brings acad.vlx back: both must be repaired.
TEST(RepairModel, EitherPatchedFileAloneRecreatesAcadVlx) {
    for (const char* clean : {"\\Support\\ai_utils.lsp", "\\Express\\acetauto.lsp"}) {
        Machine m;
        m.fs.AddFile(m.layout.Program() + clean, std::string(clean).find("ai_") != std::string::npos
                                                     ? sweep::kAiUtils
                                                     : sweep::kAcetAuto);
        std::string transcript;
        EXPECT_TRUE(m.StartRecreatesVlx(transcript)) << clean << "\n" << transcript;
        // And without its copy in Help, nothing is copied.
        m.fs.Delete(m.layout.Program() + "\\Help\\logo.gif");
        EXPECT_FALSE(m.StartRecreatesVlx(transcript)) << clean;
    }
}
