// The scenario table on the real Win32 API: the guards as written to disk in
// code page 936 and read back through the platform, real read-only and hidden
// attributes, real deny-write locks.
#include <windows.h>
#include <gtest/gtest.h>

#include "platform/win32/Wide.h"
#include "tests/autocad/GuardScenarios.h"
#include "tests/common/Harness.h"
#include "tests/common/WatchPump.h"
#include "tests/common/Win32Session.h"

namespace {

struct RealMachine : guards::Machine, Win32Session {
    std::string base = e2e::TempFolder("tovrane-autocad");

    RealMachine() {
        e2e::Registry::DeleteTree(kAutoCadKey);
        session.Log.SetLogFileName(base + "\\Log.txt");
    }
    ~RealMachine() override {
        pump.reset();  // its watch ends before the folders go
        e2e::Registry::DeleteTree(kAutoCadKey);
        e2e::RemoveTree(base);
    }
    std::unique_ptr<e2e::WatchPump> pump = std::make_unique<e2e::WatchPump>(*this);
    ::Session& Program() override { return session; }
    plat::Files& Files() override { return sys.Files; }
    std::string Base() override { return base; }
    void MakeDir(const std::string& path) override { sys.Files.CreateDirs(path); }
    void Plant(const std::string& path, const std::string& text, bool readOnlyHidden) override {
        sys.Files.CreateDirs(path.substr(0, path.rfind('\\')));
        ASSERT_TRUE(e2e::WriteBytes(path, plat::win32::ToGbk(text))) << path;
        if (readOnlyHidden)
            SetFileAttributesW(plat::win32::Widen(path).c_str(),
                               FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    }
    void SeedProfile(const std::string& profileKey, const std::string& menuFile,
                     const std::string& acad) override {
        e2e::Registry::SeedProfile(profileKey, menuFile, acad);
    }
    const guards::Lines& ProgramLines() override { return view.lines; }
    // The real watch tells the window thread, which here is the pump.
    void Settle(const guards::Lines& planted) override {
        EXPECT_TRUE(pump->Until([&] {
            for (const std::string& path : planted)
                if (e2e::ReadBytes(path)) return false;
            return true;
        })) << "the watch did not move what was planted";
    }
};

struct RealGuardScenario : ::testing::TestWithParam<guards::Scenario> {};

}  // namespace

TEST_P(RealGuardScenario, CommandLineAndDeletedFiles) {
    const guards::Scenario& sc = GetParam();
    RealMachine m;
    const guards::Outcome o = guards::Play(m, sc);
    EXPECT_FALSE(o.anyHung) << o.transcript;
    EXPECT_EQ(guards::Render(o.screens, o.runs), guards::Render(sc.screens, sc.runs))
        << o.transcript;
    EXPECT_EQ(o.deleted, sc.deleted) << o.transcript;
    EXPECT_EQ(o.said, sc.said) << o.transcript;
    if (sc.scannerFinds) {
        EXPECT_EQ(o.scannerFinds, *sc.scannerFinds);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RealGuardScenario, ::testing::ValuesIn(guards::Table()),
                         [](const auto& info) { return guards::TestName(info.param, info.index); });
