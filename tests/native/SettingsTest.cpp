/*
 * Tests how the options are loaded and saved, how the startup shortcut is made and how policy
 * overrides options. The options are four DWORD flags plus AutoScanMove under kOptionsKey. The
 * machine-wide key is read and written first, and a per-user copy is used when the machine key
 * cannot be written. Options apply through the panel and ApplyOptionsCommand. Policy keys in
 * machine then user registry set single options, which show as locked on the panel and are never
 * saved.
 */
#include <gtest/gtest.h>

#include "commands/OptionsPanel.h"
#include "settings/Link.h"
#include "settings/Options.h"
#include "tests/native/Fixture.h"

using plat::memory::ValueType;

namespace {

// Gives "-" for an absent value, "?" for one of another type, or the DWORD's text.
std::string Stored(plat::memory::MemoryRegistry& r, const char* name) {
    auto v = r.Value(kOptionsKey, name);
    return v ? (v->first == ValueType::Dword ? v->second : "?") : "-";
}

// Concatenates the four flags in a fixed order, so "0101" means AutoProtect and AutoHide are
// stored as 1.
std::string All(plat::memory::MemoryRegistry& r) {
    return Stored(r, "AutoStart") + Stored(r, "AutoProtect") + Stored(r, "AutoKill") +
           Stored(r, "AutoHide");
}

// Uses the same order as All, so the two strings compare directly.
std::string Flags(const TOptions& o) {
    return std::string() + (o.AutoStart ? "1" : "0") + (o.AutoProtect ? "1" : "0") +
           (o.AutoKill ? "1" : "0") + (o.AutoHide ? "1" : "0");
}

// The four, then the fifth.
std::string FlagsWithFifth(const TOptions& o) { return Flags(o) + (o.AutoScanMove ? "1" : "0"); }

struct OptionsFixture : SessionFixture, ::testing::Test {
    // Loads from the fixture's machine registry, then falls back to the per-user one.
    TOptions Load() {
        TOptions o;
        LoadOptions(machine, reg, o);
        return o;
    }
};

}  // namespace

// The first-run default is "00100", AutoKill on only. A complete set of four DWORDs is taken as
// stored, and any nonzero value reads as true. One of the four missing or of another type discards
// all four in favour of the defaults. The fifth falls back to 0 alone when absent or of another
// type.
TEST_F(OptionsFixture, LoadGivesStoredValuesOrTheFirstRunDefaults) {
    const struct {
        const char* what;
        void (*seed)(plat::memory::MemoryRegistry&);
        const char* expected;
    } cases[] = {
        {"no key", [](plat::memory::MemoryRegistry&) {}, "00100"},
        {"empty key", [](plat::memory::MemoryRegistry& r) { r.AddKey(kOptionsKey); }, "00100"},
        {"all four",
         [](plat::memory::MemoryRegistry& r) {
             r.SetValue(kOptionsKey, "AutoStart", ValueType::Dword, "1");
             r.SetValue(kOptionsKey, "AutoProtect", ValueType::Dword, "7");  // not 0 reads as true
             r.SetValue(kOptionsKey, "AutoKill", ValueType::Dword, "0");
             r.SetValue(kOptionsKey, "AutoHide", ValueType::Dword, "1");
         },
         "11010"},
        // Options stored before the fifth existed: the four as they were,
        // the fifth its first-run value.
        {"all five",
         [](plat::memory::MemoryRegistry& r) {
             for (const char* name : {"AutoStart", "AutoHide", "AutoScanMove"})
                 r.SetValue(kOptionsKey, name, ValueType::Dword, "1");
             r.SetValue(kOptionsKey, "AutoProtect", ValueType::Dword, "0");
             r.SetValue(kOptionsKey, "AutoKill", ValueType::Dword, "0");
         },
         "10011"},
        {"the fifth of another type",
         [](plat::memory::MemoryRegistry& r) {
             for (const char* name : {"AutoStart", "AutoProtect", "AutoKill", "AutoHide"})
                 r.SetValue(kOptionsKey, name, ValueType::Dword, "1");
             r.SetValue(kOptionsKey, "AutoScanMove", ValueType::Sz, "1");
         },
         "11110"},
        {"one missing",
         [](plat::memory::MemoryRegistry& r) {
             r.SetValue(kOptionsKey, "AutoStart", ValueType::Dword, "1");
             r.SetValue(kOptionsKey, "AutoProtect", ValueType::Dword, "1");
             r.SetValue(kOptionsKey, "AutoKill", ValueType::Dword, "0");
         },
         "00100"},
        {"one of another type",
         [](plat::memory::MemoryRegistry& r) {
             r.SetValue(kOptionsKey, "AutoStart", ValueType::Dword, "1");
             r.SetValue(kOptionsKey, "AutoProtect", ValueType::Sz, "1");
             r.SetValue(kOptionsKey, "AutoKill", ValueType::Dword, "0");
             r.SetValue(kOptionsKey, "AutoHide", ValueType::Dword, "1");
         },
         "00100"},
    };
    for (const auto& c : cases) {
        // m plays the machine-wide registry and u the per-user one, fresh for each case.
        plat::memory::MemoryRegistry m, u;
        c.seed(m);
        TOptions o;
        LoadOptions(m, u, o);
        EXPECT_EQ(FlagsWithFifth(o), c.expected) << c.what;
        EXPECT_TRUE(m.KeyExists(kOptionsKey)) << c.what;  // created on the first run
    }
}

// If the machine key cannot be opened at all, the options stay as constructed, all 0, instead of
// taking the first-run defaults.
TEST_F(OptionsFixture, NoRightsAtAllLeaveTheOptionsAsTheyWere) {
    machine.DenyOpen(kOptionsKey);
    EXPECT_EQ(Flags(Load()), "0000");
}

// A writable machine key takes all four values, and no per-user key is created.
TEST_F(OptionsFixture, SaveWritesTheFourValuesInOrder) {
    TOptions o;
    o.AutoProtect = true;
    o.AutoHide = true;
    SaveOptions(machine, reg, o);
    EXPECT_EQ(All(machine), "0101");
    EXPECT_FALSE(reg.KeyExists(kOptionsKey));
    EXPECT_EQ(Flags(Load()), "0101");
}

// When the machine key refuses writes, the save goes to the per-user key. The next load prefers
// that copy over the machine one.
TEST_F(OptionsFixture, StandardUserKeepsOwnOptionsWhereMachineWideOnesCannotBeWritten) {
    machine.SetValue(kOptionsKey, "AutoStart", ValueType::Dword, "0");
    machine.SetValue(kOptionsKey, "AutoProtect", ValueType::Dword, "0");
    machine.SetValue(kOptionsKey, "AutoKill", ValueType::Dword, "1");
    machine.SetValue(kOptionsKey, "AutoHide", ValueType::Dword, "0");
    machine.DenyWrite(kOptionsKey);
    EXPECT_EQ(Flags(Load()), "0010");  // read from the machine-wide key

    TOptions mine;
    mine.AutoProtect = true;
    SaveOptions(machine, reg, mine);
    EXPECT_EQ(All(machine), "0010");  // untouched
    EXPECT_EQ(All(reg), "0100");
    EXPECT_EQ(Flags(Load()), "0100");  // the next run sees this user's choice
}

// Once the machine key can be written again, the save goes there and deletes the per-user copy, so
// the next load reads the machine values.
TEST_F(OptionsFixture, WritableMachineKeyRetiresTheUsersCopy) {
    reg.SetValue(kOptionsKey, "AutoStart", ValueType::Dword, "1");
    reg.SetValue(kOptionsKey, "AutoProtect", ValueType::Dword, "1");
    reg.SetValue(kOptionsKey, "AutoKill", ValueType::Dword, "1");
    reg.SetValue(kOptionsKey, "AutoHide", ValueType::Dword, "1");
    EXPECT_EQ(Flags(Load()), "1111");
    SaveOptions(machine, reg, TOptions{});
    EXPECT_EQ(All(machine), "0000");
    EXPECT_FALSE(reg.KeyExists(kOptionsKey));
    EXPECT_EQ(Flags(Load()), "0000");
}

// ".lnk" is appended unless the file name already ends in lower-case ".lnk". A dot in a folder
// name is ignored.
TEST(ShellLink, ExtensionRuleIsCaseSensitive) {
    const struct {
        std::string given, saved;
    } cases[] = {
        {"C:\\s\\Tovrane", "C:\\s\\Tovrane.lnk"},
        {"C:\\s\\Tovrane.lnk", "C:\\s\\Tovrane.lnk"},
        {"C:\\s\\Tovrane.LNK", "C:\\s\\Tovrane.LNK.lnk"},
        {"C:\\s\\Tovrane.exe", "C:\\s\\Tovrane.exe.lnk"},
        {"C:\\s.lnk\\Tovrane", "C:\\s.lnk\\Tovrane.lnk"},  // a dot in the folder does not count
    };
    for (const auto& c : cases) {
        plat::memory::MemoryShell shell;
        EXPECT_TRUE(CreateShellLink(shell, "C:\\T\\Tovrane.exe", "", "C:\\T\\", c.given));
        ASSERT_EQ(shell.links.size(), 1u) << c.given;
        EXPECT_EQ(shell.links.begin()->first, c.saved);
        EXPECT_EQ(shell.links.begin()->second.workFolder, "C:\\T\\");
    }
}

// The last argument picks the per-user startup folder when true and the common one when false.
// StartupLinkExists and DeleteStartupLink look only at the per-user folder, so the common link
// survives.
TEST_F(OptionsFixture, StartupLinkLivesInThePerUserFolderOnly) {
    const std::string user = shell.folders[plat::kStartupFolder];
    const std::string common = shell.folders[plat::kCommonStartupFolder];
    EXPECT_TRUE(CreateStartupLink(shell, "C:\\T\\Tovrane.exe", "", "C:\\T\\", "Tovrane", false));
    EXPECT_TRUE(shell.links.count(common + "\\Tovrane.lnk"));
    EXPECT_FALSE(StartupLinkExists(shell, fs, "Tovrane"));
    EXPECT_FALSE(DeleteStartupLink(shell, fs, "Tovrane"));

    EXPECT_TRUE(CreateStartupLink(shell, "C:\\T\\Tovrane.exe", "", "C:\\T\\", "Tovrane", true));
    EXPECT_TRUE(StartupLinkExists(shell, fs, "Tovrane"));
    EXPECT_TRUE(DeleteStartupLink(shell, fs, "Tovrane"));
    EXPECT_FALSE(fs.FileExists(user + "\\Tovrane.lnk"));
    EXPECT_TRUE(fs.FileExists(common + "\\Tovrane.lnk"));
}

TEST_F(OptionsFixture, ApplyMakesTheShortcutAndStoresTheOptions) {
    session.Proc.ExeDir = "C:\\Program Files\\Tovrane\\";
    view.panel.AutoStart = true;
    view.panel.AutoHide = true;
    // Each apply with AutoStart ticked rewrites the shortcut and shows the box again.
    ApplyOptionsCommand(session);
    ApplyOptionsCommand(session);  // twice: the shortcut is rewritten, the box shown again
    EXPECT_EQ(shell.boxes, (std::vector<std::string>{"已设为随系统启动.", "已设为随系统启动."}));
    const auto& link = shell.links.at(shell.folders[plat::kStartupFolder] + "\\Tovrane.lnk");
    EXPECT_EQ(link.target, env.exePath);
    EXPECT_EQ(link.arguments, "");
    EXPECT_EQ(link.workFolder, "C:\\Program Files\\Tovrane\\");
    // The options become exactly the panel's ticks, AutoStart and AutoHide, and are saved to the
    // machine key.
    EXPECT_EQ(Flags(session.Proc.Options), "1001");
    EXPECT_EQ(All(machine), "1001");

    view.panel.AutoStart = false;
    ApplyOptionsCommand(session);
    EXPECT_EQ(shell.boxes.back(), "已清除系统启动项.");
    // Clearing the tick shows a box only when a shortcut was actually removed; the options are
    // saved either way.
    ApplyOptionsCommand(session);  // no shortcut left: no box, options still saved
    EXPECT_EQ(shell.boxes.size(), 3u);
    EXPECT_EQ(All(machine), "0001");
}

// When the shortcut cannot be made, AutoStart is cleared on the panel before saving, so all four
// store as 0 and no box appears.
TEST_F(OptionsFixture, ShortcutThatCannotBeMadeClearsTheTick) {
    shell.failLinks = true;
    view.panel.AutoStart = true;
    ApplyOptionsCommand(session);
    EXPECT_FALSE(view.panel.AutoStart);
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(All(machine), "0000");
}

// The panel is refilled from the session options on each open, discarding ticks that were never
// applied.
TEST_F(OptionsFixture, PanelIsFilledFromTheOptionsWhenItOpens) {
    session.Proc.Options.AutoKill = true;
    OptionsToPanel(session);
    EXPECT_EQ(Flags(view.panel), "0010");
    view.panel.AutoHide = true;  // changed but not applied
    OptionsToPanel(session);
    EXPECT_EQ(Flags(view.panel), "0010");
}

TEST(RegistryPlaces, AreTheDocumentedOnes) {
    // The tests seed and read the registry through these constants; here they
    // are held to the places deployments and AutoCAD itself use.
    EXPECT_STREQ(kOptionsKey, "Software\\Pellworth\\Tovrane");
    EXPECT_STREQ(kAutoCadKey, "Software\\Autodesk\\AutoCAD");
}

namespace {

// Where a policy value comes from, for each case of the precedence table.
enum class PolicyAt { None, Machine, User, Both, OtherType };

// Every option is stored as 0, so any option reading 1 after a load must come from policy.
struct PolicyFixture : SessionFixture, ::testing::Test {
    // Every option stored as 0 in the machine-wide key.
    PolicyFixture() {
        for (const OptionValue& o : kOptionValues)
            machine.SetValue(kOptionsKey, o.name, ValueType::Dword, "0");
    }
    // Deletes nothing; callers clear both policy keys before each case.
    void SetPolicy(PolicyAt at, const char* name) {
        switch (at) {
            case PolicyAt::None:
                break;
            case PolicyAt::Machine:
                machine.SetValue(kPolicyKey, name, ValueType::Dword, "1");
                break;
            case PolicyAt::User:
                reg.SetValue(kPolicyKey, name, ValueType::Dword, "1");
                break;
            case PolicyAt::Both:  // the machine's wins
                machine.SetValue(kPolicyKey, name, ValueType::Dword, "1");
                reg.SetValue(kPolicyKey, name, ValueType::Dword, "0");
                break;
            case PolicyAt::OtherType:  // sets nothing
                machine.SetValue(kPolicyKey, name, ValueType::Sz, "1");
                break;
        }
    }
};

}  // namespace

// For every option and every policy source, only that option is set and only when the source
// yields a DWORD 1, the machine's value winning over the user's. The stored options stay false.
// The panel's locked set matches the policy's, and the option's tick follows it.
TEST_F(PolicyFixture, PolicyWinsForEachOptionFromTheMachineThenTheUser) {
    const struct {
        PolicyAt at;
        bool set;
    } sources[] = {{PolicyAt::None, false},
                   {PolicyAt::Machine, true},
                   {PolicyAt::User, true},
                   {PolicyAt::Both, true},
                   {PolicyAt::OtherType, false}};
    for (size_t row = 0; row < kOptionCount; ++row) {
        for (const auto& source : sources) {
            machine.DeleteKey(kPolicyKey);
            reg.DeleteKey(kPolicyKey);
            SetPolicy(source.at, kOptionValues[row].name);
            LoadSessionOptions(session);
            const std::string what = std::string(kOptionValues[row].name) + " policy case " +
                                     std::to_string(static_cast<int>(source.at));
            for (size_t other = 0; other < kOptionCount; ++other) {
                const bool expectSet = other == row && source.set;
                EXPECT_EQ(session.Proc.Policy.Sets(other), expectSet) << what;
                EXPECT_EQ(session.Proc.Options.*kOptionValues[other].field, expectSet) << what;
                // The stored value is what the key holds, whatever policy says.
                EXPECT_FALSE(session.Proc.StoredOptions.*kOptionValues[other].field) << what;
            }
            OptionsToPanel(session);
            EXPECT_EQ(view.locked.set, session.Proc.Policy.set) << what;
            EXPECT_EQ(view.panel.*kOptionValues[row].field, source.set) << what;
        }
    }
}

// AutoKill is set by the machine policy and AutoHide by the user policy. Saving writes the stored
// values for those two, 0, and the panel's values for the rest. Only AutoProtect reaches the
// registry as 1 while the session runs with 0111.
TEST_F(PolicyFixture, ApplyNeverWritesThePolicysValueAndKeepsTheStoredOne) {
    SetPolicy(PolicyAt::Machine, "AutoKill");
    SetPolicy(PolicyAt::User, "AutoHide");
    LoadSessionOptions(session);
    OptionsToPanel(session);
    EXPECT_EQ(Flags(view.panel), "0011");
    // The user ticks every box there is; the two that policy sets are
    // disabled, but even a tick there must not reach the registry.
    view.panel = TOptions{true, true, true, true};
    view.panel.AutoStart = false;
    ApplyOptionsCommand(session);
    EXPECT_EQ(All(machine), "0100");  // AutoKill and AutoHide stay 0 as stored
    EXPECT_EQ(Flags(session.Proc.Options), "0111");
    SaveSessionOptions(session);  // the end of the program writes the same
    EXPECT_EQ(All(machine), "0100");

    // Once the policy goes, the user's own values come back.
    machine.DeleteKey(kPolicyKey);
    reg.DeleteKey(kPolicyKey);
    LoadSessionOptions(session);
    EXPECT_EQ(Flags(session.Proc.Options), "0100");
    OptionsToPanel(session);
    EXPECT_TRUE(view.locked.set.none());
}

// With no options key, the first-run default turns AutoKill on, but the policy's 0 forces it off
// in the session. Saving still stores the first-run 1, shown as "0010", not the policy's value.
TEST_F(PolicyFixture, FirstRunUnderPolicyStoresTheFirstRunValueNotThePolicys) {
    machine.DeleteKey(kOptionsKey);
    machine.SetValue(kPolicyKey, "AutoKill", ValueType::Dword, "0");
    LoadSessionOptions(session);
    EXPECT_EQ(Flags(session.Proc.Options), "0000");
    view.panel = session.Proc.Options;
    ApplyOptionsCommand(session);
    EXPECT_EQ(All(machine), "0010");
}
