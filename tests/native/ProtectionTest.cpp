/*
 * Tests the protection toggle. Its first call writes five guard files into each profile's support
 * folder and holds every .lsp and .mnl file there open so they cannot be changed. Its second call
 * closes those handles and removes only the guards it wrote. Each test uses ProtectionFixture,
 * which registers one profile whose support folder exists but is empty in the in-memory file
 * system. The tests then check the view's lines, the file bytes, the lock counts and the event
 * log. Both start and stop work from the install records kept in session state, so a stop is only
 * checked after a start has filled them.
 */
#include <gtest/gtest.h>

#include "commands/Protection.h"
#include "commands/Report.h"
#include "tests/native/Fixture.h"

using Lines = std::vector<std::string>;

namespace {

// The support folder that the profile's MenuFile value names once the menu file's own name is
// dropped; every guard lands here, and In() builds paths inside it.
const std::string kSupport =
    "C:\\Users\\张工\\AppData\\Roaming\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support";
// Appended to the profile's ACAD search path after the support folder, so the search path holds
// two entries.
const std::string kAcad = "C:\\Program Files\\AutoCAD 2008\\support";
// The guard names in the order the start creates them and the stop deletes them, which is also the
// order the log entries are checked in; the two names with 2008 come from the profile's version
// year.
const Lines kGuards = {"acad2008.lsp", "acad.lsp", "acad2008doc.lsp", "acaddoc.lsp", "acad.mnl"};

// Only the folder is created, so each test starts with no guard or other file present and adds its
// own files before toggling.
struct ProtectionFixture : SessionFixture, ::testing::Test {
    ProtectionFixture() {
        AddProfile(
            "R17.1", "ACAD-6001:804", "<<未命名配置>>",
            "%USERPROFILE%\\AppData\\Roaming\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support\\acad",
            "%USERPROFILE%\\AppData\\Roaming\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support;" +
                kAcad);
        fs.AddDir(kSupport);
    }
    std::string In(const std::string& name) { return kSupport + "\\" + name; }
    // The same command serves as both start and stop; which one runs follows
    // session.State.ProtectionActive.
    void Toggle() { ProtectionCommand(session); }
    // at() makes a missing record fail the test by exception instead of reading past the list.
    TCADInstallInf& Record(size_t i = 0) { return session.State.Installs.at(i); }
    // Index into view.lines taken before a later toggle, so Since(mark) returns only what that
    // toggle printed.
    size_t mark = 0;
};

}  // namespace

// Beside the five guards, tools.lsp and menu.mnl get locked while readme.txt is skipped, since
// only .lsp and .mnl files are listed.
TEST_F(ProtectionFixture, StartWritesAndLocksTheGuardsAndEveryLspAndMnlFile) {
    fs.AddFile(In("tools.lsp"), "(defun c:x ())");
    fs.AddFile(In("menu.mnl"), "(princ)");
    fs.AddFile(In("readme.txt"), "x");
    Toggle();

    EXPECT_EQ(
        view.lines,
        (Lines{"本机的AutoCAD配置如下:", "AutoCAD版本\t配置名称", "AUTOCAD 2008\t<<未命名配置>>",
               "", "为AUTOCAD 2008[<<未命名配置>>]建立保护。", "已生成保护文件.", "保护完成."}));
    // The year guard also sets a blackboard value with vl-bb-set, while the document guard only
    // sets its variable; every guard ends in CRLF.
    EXPECT_EQ(fs.Bytes(In("acad2008.lsp")),
              "(setq acad2008_lsp 1)(vl-bb-set 'acad2008_lsp 1)(princ)\r\n");
    EXPECT_EQ(fs.Bytes(In("acaddoc.lsp")), "(setq acaddoc_lsp 1)(princ)\r\n");
    // The .mnl guard's text comes from the record's catalogue, which depends on the AutoKill
    // option, so it is compared with Content instead of a literal.
    EXPECT_EQ(fs.Bytes(In("acad.mnl")), Record().GuardAcadMnl.Content + "\r\n");
    for (TLSPfile* g : Record().GuardSlots()) {
        EXPECT_TRUE(g->Owned) << g->FileName;
        EXPECT_TRUE(g->Handle.Valid()) << g->FileName;
    }
    // Two .mnl and five .lsp files, each held once more through the listing.
    EXPECT_EQ(Record().LockHandles.size(), 7u);
    for (const char* name : {"tools.lsp", "menu.mnl", "acad.lsp", "acad.mnl"})
        EXPECT_TRUE(fs.IsLocked(In(name))) << name;
    EXPECT_FALSE(fs.IsLocked(In("readme.txt")));
    EXPECT_FALSE(fs.Delete(In("tools.lsp")).Ok());
    // 12 handles: one per guard (five) plus the seven listing handles.
    EXPECT_EQ(fs.OpenLockCount(), 12u);

    // The log holds one CreateFile per guard in kGuards order, then the Begin marker.
    Lines log;
    for (const std::string& g : kGuards) log.push_back("CreateFile->\"" + In(g) + "\"");
    log.push_back("VireRavuzar Begin->\"\"");
    EXPECT_EQ(LogEvents(), log);
    // A successful start writes the buffered log out to the file, so nothing stays pending.
    EXPECT_EQ(session.Log.LogBuffer(), "");  // flushed
    EXPECT_TRUE(session.State.ProtectionActive);
    EXPECT_EQ(view.buttonCaption, "停止ACADDOC保护");
    EXPECT_EQ(view.menuCaption, "停止保护");
    // AutoHide is off in this fixture, so the start arms no auto-hide tick.
    EXPECT_EQ(view.autoHideArmed, 0);
}

// AutoHide is switched on so the start arms the tick; the stop must leave it alone.
TEST_F(ProtectionFixture, StopClosesEveryLockAndRemovesOnlyOwnedGuards) {
    fs.AddFile(In("tools.lsp"), "(defun c:x ())");
    session.Proc.Options.AutoHide = true;
    Toggle();
    EXPECT_EQ(view.autoHideArmed, 1);
    mark = view.lines.size();
    Toggle();

    // The stop prints a single line per record and nothing of the report.
    EXPECT_EQ(view.Since(mark), (Lines{"AUTOCAD 2008:<<未命名配置>>保护已解除."}));
    EXPECT_EQ(fs.OpenLockCount(), 0u);
    EXPECT_TRUE(Record().LockHandles.empty());
    // The year guard is truncated rather than deleted, while the other four guards disappear.
    EXPECT_EQ(fs.Bytes(In("acad2008.lsp")), "");  // left empty in place
    for (const char* gone : {"acad.lsp", "acad2008doc.lsp", "acaddoc.lsp", "acad.mnl"})
        EXPECT_FALSE(fs.FileExists(In(gone))) << gone;
    EXPECT_EQ(fs.Bytes(In("tools.lsp")), "(defun c:x ())");
    for (TLSPfile* g : Record().GuardSlots()) EXPECT_FALSE(g->Owned);

    Lines log = LogEvents();
    // The last six events are one DeleteFile per guard in kGuards order and then the Stop marker;
    // the truncated year guard is logged as a DeleteFile too.
    Lines tail(log.end() - 6, log.end());
    Lines expected;
    for (const std::string& g : kGuards) expected.push_back("DeleteFile->\"" + In(g) + "\"");
    expected.push_back("VireRavuzar Stop->\"\"");
    EXPECT_EQ(tail, expected);
    EXPECT_FALSE(session.State.ProtectionActive);
    EXPECT_EQ(view.buttonCaption, "开启ACADDOC保护");
    EXPECT_EQ(view.menuCaption, "开启保护");
    // No message box means no guard failed to delete.
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(view.autoHideArmed, 1);  // the stop leaves a pending tick alone
}

// With no profile in the registry, the command prints the report and a refusal and stops.
// Protection stays off, the captions stay unset and no log file is written.
TEST(Protection, NoProfileLeavesEverythingAsItWas) {
    SessionFixture f;
    ProtectionCommand(f.session);
    EXPECT_EQ(f.view.lines, (Lines{"本机的AutoCAD配置如下:", "尚未安装AutoCAD.",
                                   "没有找到AUTOCAD程序.无法执行保护."}));
    EXPECT_FALSE(f.session.State.ProtectionActive);
    EXPECT_EQ(f.view.buttonCaption, "");
    EXPECT_FALSE(f.fs.Bytes("Log.txt").has_value());
}

TEST_F(ProtectionFixture, MissingSupportFolderIsReportedForEveryGuard) {
    // Replacing the file system with an empty one removes the support folder the fixture created.
    fs = plat::memory::MemoryFiles();
    Toggle();
    Lines expected = {"为AUTOCAD 2008[<<未命名配置>>]建立保护。"};
    // Each of the five guards reports the missing folder once, then a single summary line follows.
    // Locking then reports every guard path as taken because none can be opened. Protection is
    // still marked active.
    for (int i = 0; i < 5; ++i) expected.push_back("没有发现路径:\"" + kSupport + "\".");
    expected.push_back("生成保护文件异常.");
    for (const std::string& g : kGuards) expected.push_back(In(g) + "被占用!");
    expected.push_back("保护完成.");
    EXPECT_EQ(view.AfterReport(), expected);
    Lines log(5, "PathNotExists->\"" + kSupport + "\"");
    log.push_back("VireRavuzar Begin->\"\"");
    EXPECT_EQ(LogEvents(), log);
    EXPECT_TRUE(session.State.ProtectionActive);
}

// An empty MenuFile leaves SupportDir empty, so each guard path collapses to "\acad.lsp" and
// similar, which are relative to the current drive's root.
TEST_F(ProtectionFixture, EmptySupportFolderNeverReachesTheDriveRoot) {
    reg.SetText(std::string(kAutoCadKey) +
                    "\\R17.1\\ACAD-6001:804\\Profiles\\<<未命名配置>>\\General Configuration",
                "MenuFile", "");
    // A file is placed at that root path to show the start neither locks it (count 0) nor touches
    // it; it is only reported as taken.
    fs.AddFile("\\acad.lsp", "(root)");  // relative to the current drive
    Toggle();
    EXPECT_EQ(fs.OpenLockCount(), 0u);
    EXPECT_NE(std::find(view.lines.begin(), view.lines.end(), "\\acad.lsp被占用!"),
              view.lines.end());
}

// A guard name that already holds text is left as it is and only reported. It is neither owned nor
// overwritten, yet it is still locked.
TEST_F(ProtectionFixture, ForeignGuardIsReportedLockedAndNeverDeleted) {
    fs.AddFile(In("acaddoc.lsp"), "(load \"acad.fas\")");
    Toggle();
    EXPECT_EQ(view.AfterReport(), (Lines{"为AUTOCAD 2008[<<未命名配置>>]建立保护。",
                                         "发现\"" + In("acaddoc.lsp") + "\",请留意.",
                                         "生成保护文件异常.", "保护完成."}));
    // Index 3 follows the three CreateFile records for acad2008.lsp, acad.lsp and acad2008doc.lsp.
    EXPECT_EQ(LogEvents()[3], "FileExists->\"" + In("acaddoc.lsp") + "\"");
    EXPECT_FALSE(Record().GuardAcadDocLsp.Owned);
    EXPECT_TRUE(Record().GuardAcadDocLsp.Handle.Valid());
    EXPECT_TRUE(fs.IsLocked(In("acaddoc.lsp")));

    // The stop releases the lock on the foreign file but keeps its bytes, because the record does
    // not own it.
    Toggle();
    EXPECT_EQ(fs.Bytes(In("acaddoc.lsp")), "(load \"acad.fas\")");
    EXPECT_FALSE(fs.IsLocked(In("acaddoc.lsp")));
}

// An empty file, or one whose first byte is NUL, counts as holding no line. It is deleted and then
// written as an owned guard. If the delete fails, the failure is logged, no CreateFile follows and
// the slot stays unowned.
TEST_F(ProtectionFixture, FileHoldingNoLineIsReplacedUnlessItCannotBeDeleted) {
    fs.AddFile(In("acad.lsp"), "");
    fs.AddFile(In("acaddoc.lsp"), std::string("\0virus", 6));
    fs.AddFile(In("acad.mnl"), "");
    fs.FailDelete(In("acad.mnl"));
    Toggle();
    const Lines log = LogEvents();
    EXPECT_EQ(
        log,
        (Lines{"CreateFile->\"" + In("acad2008.lsp") + "\"",
               "FileDelete->\"" + In("acad.lsp") + "\"", "CreateFile->\"" + In("acad.lsp") + "\"",
               "CreateFile->\"" + In("acad2008doc.lsp") + "\"",
               "FileDelete->\"" + In("acaddoc.lsp") + "\"",
               "CreateFile->\"" + In("acaddoc.lsp") + "\"",
               "FileDelete Faile->\"" + In("acad.mnl") + "\"", "VireRavuzar Begin->\"\""}));
    EXPECT_EQ(fs.Bytes(In("acad.lsp")), "(setq acad_lsp 1)(vl-bb-set 'acad_lsp 1)(princ)\r\n");
    EXPECT_FALSE(Record().GuardAcadMnl.Owned);
    // The failed delete of acad.mnl is what brings the summary line about the guard file error.
    EXPECT_EQ(view.AfterReport(), (Lines{"为AUTOCAD 2008[<<未命名配置>>]建立保护。",
                                         "生成保护文件异常.", "保护完成."}));
}

// A write failure on the third guard throws plat::Error out of the toggle. Protection is already
// marked active, and the first two guards are owned, so the next toggle runs as a stop and removes
// them.
TEST_F(ProtectionFixture, UnwritableGuardEndsTheStartAndTheNextToggleStopsCleanly) {
    // A second profile with its own folder shows that the start ends before reaching the next
    // record.
    AddProfile("R18.0", "ACAD-8001:804", "second", "D:\\s2\\acad", "D:\\AutoCAD 2010\\x");
    fs.AddDir("D:\\s2");
    fs.FailWrite(In("acad2008doc.lsp"));
    EXPECT_THROW(Toggle(), plat::Error);

    EXPECT_TRUE(session.State.ProtectionActive);
    EXPECT_TRUE(Record().GuardYearLsp.Owned);
    EXPECT_TRUE(Record().GuardAcadLsp.Owned);
    EXPECT_FALSE(Record().GuardYearDocLsp.Owned);
    EXPECT_FALSE(Record().GuardAcadDocLsp.Owned);  // never written
    EXPECT_EQ(fs.OpenLockCount(), 0u);             // locking had not begun
    EXPECT_EQ(view.buttonCaption, "");
    // The log is only written at the end of a completed start, so the failed start leaves it
    // buffered.
    EXPECT_FALSE(fs.Bytes("Log.txt").has_value());  // not flushed yet

    mark = view.lines.size();
    Toggle();
    EXPECT_FALSE(session.State.ProtectionActive);
    EXPECT_EQ(fs.Bytes(In("acad2008.lsp")), "");
    EXPECT_FALSE(fs.FileExists(In("acad.lsp")));
    // The stop works only from what each record owns, so it creates or deletes nothing in the
    // second profile's folder.
    EXPECT_FALSE(fs.FileExists("D:\\s2\\acad.lsp"));  // the second record was never written
    EXPECT_TRUE(shell.boxes.empty());
    // The records of the failed start reach the file with the stop's.
    const Lines log = LogEvents();
    EXPECT_EQ(log.front(), "CreateFile->\"" + In("acad2008.lsp") + "\"");
    EXPECT_EQ(log.back(), "VireRavuzar Stop->\"\"");
    EXPECT_EQ(session.Log.LogBuffer(), "");
}

// The second profile names the same support folder, so its guards are not written again and it is
// reported as skipped. Its record still locks the five guard files, each through a guard handle
// and a listing handle, giving 20 = 2 × (5 + 5). Its guard handles are valid but not owned.
TEST_F(ProtectionFixture, TwoProfilesSharingOneFolderAreWrittenOnceAndLockedTwice) {
    AddProfile("R17.1", "ACAD-6001:804", "天正建筑",
               "%USERPROFILE%\\AppData\\Roaming\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support\\acad",
               kAcad + "\\AutoCAD 2008\\x");
    Toggle();
    ASSERT_EQ(session.State.InstallCount, 2);
    EXPECT_EQ(view.AfterReport(),
              (Lines{"为AUTOCAD 2008[<<未命名配置>>]建立保护。", "已生成保护文件.", "保护完成.",
                     "AUTOCAD 2008:天正建筑已跳过。", "保护完成."}));
    EXPECT_EQ(Record(1).LockHandles.size(), 5u);
    EXPECT_TRUE(Record(1).GuardAcadLsp.Handle.Valid());
    EXPECT_FALSE(Record(1).GuardAcadLsp.Owned);
    EXPECT_EQ(fs.OpenLockCount(), 20u);

    mark = view.lines.size();
    Toggle();
    // The skipped record's stop line says it was handled instead of released.
    EXPECT_EQ(view.Since(mark),
              (Lines{"AUTOCAD 2008:<<未命名配置>>保护已解除.", "AUTOCAD 2008:天正建筑已处理"}));
    EXPECT_EQ(fs.OpenLockCount(), 0u);
    EXPECT_FALSE(fs.FileExists(In("acad.mnl")));
    // Both records' locks are closed before any guard is removed; otherwise the second record's
    // handles would block the delete and raise a box.
    EXPECT_TRUE(shell.boxes.empty());  // both records' locks closed before removal
}

// An ACAD value without the version folder gives an empty name and year. The year guard names then
// become the bare acad.lsp and acaddoc.lsp, which the later slots find already present and report.
// Only the year slots own them. The stop truncates them as year guards instead of deleting them.
TEST_F(ProtectionFixture, EmptyYearWritesTheBareNamesOnceAndLeavesThemEmpty) {
    reg.SetText(
        std::string(kAutoCadKey) + "\\R17.1\\ACAD-6001:804\\Profiles\\<<未命名配置>>\\General",
        "ACAD", "D:\\cad\\support");
    Toggle();
    EXPECT_EQ(
        view.AfterReport(),
        (Lines{"为[<<未命名配置>>]建立保护。", "发现\"" + In("acad.lsp") + "\",请留意.",
               "发现\"" + In("acaddoc.lsp") + "\",请留意.", "生成保护文件异常.", "保护完成."}));
    EXPECT_TRUE(Record().GuardYearLsp.Owned);
    EXPECT_FALSE(Record().GuardAcadLsp.Owned);

    Toggle();
    EXPECT_EQ(fs.Bytes(In("acad.lsp")), "");
    EXPECT_EQ(fs.Bytes(In("acaddoc.lsp")), "");
    EXPECT_FALSE(fs.FileExists(In("acad.mnl")));
}

// A guard that cannot be deleted raises a box naming it and stays owned. The stop still goes on to
// the remaining slots and logs the error.
TEST_F(ProtectionFixture, GuardThatCannotBeDeletedShowsABoxAndStaysOwned) {
    Toggle();
    fs.FailDelete(In("acad.lsp"));
    Toggle();
    EXPECT_EQ(shell.boxes, (Lines{"acad.lspDelete Error!"}));
    EXPECT_TRUE(Record().GuardAcadLsp.Owned);
    EXPECT_FALSE(fs.FileExists(In("acaddoc.lsp")));  // the next slots go on
    const Lines log = LogEvents();
    EXPECT_NE(std::find(log.begin(), log.end(), "Delete Error->\"" + In("acad.lsp") + "\""),
              log.end());
}

// While protection is on, the report reprints the existing records without rescanning. The profile
// added meanwhile is not shown, and the ten locks stay open for the stop.
TEST_F(ProtectionFixture, ReportDuringProtectionKeepsTheRecordsTheStopNeeds) {
    Toggle();
    // A profile added meanwhile is not picked up until the next start.
    AddProfile("R18.0", "ACAD-8001:804", "new", "D:\\s2\\acad", "D:\\AutoCAD 2010\\x");
    mark = view.lines.size();
    InstallReport(session);
    EXPECT_EQ(view.Since(mark), (Lines{"本机的AutoCAD配置如下:", "AutoCAD版本\t配置名称",
                                       "AUTOCAD 2008\t<<未命名配置>>", ""}));
    EXPECT_EQ(fs.OpenLockCount(), 10u);
    Toggle();
    EXPECT_EQ(fs.OpenLockCount(), 0u);
    EXPECT_FALSE(fs.FileExists(In("acad.lsp")));
}

// x.txt is held too but ignored, since only .lsp and .mnl files are listed. The three listed files
// that fail are reported in reverse of the listing order. The remaining 10 handles are the five
// guard handles plus the five guard files' listing handles.
TEST_F(ProtectionFixture, FilesHeldByAnotherProgramAreReportedAsTaken) {
    // The .mnl files come before the .lsp files, each in the folder's order,
    // and the locks are taken from the last to the first.
    for (const char* name : {"a.lsp", "b.mnl", "c.lsp", "x.txt"}) {
        fs.AddFile(In(name), "x");
        fs.HoldByOther(In(name));
    }
    Toggle();
    EXPECT_EQ(view.AfterReport(),
              (Lines{"为AUTOCAD 2008[<<未命名配置>>]建立保护。", "已生成保护文件.", "保护完成.",
                     In("c.lsp") + "被占用!", In("a.lsp") + "被占用!", In("b.mnl") + "被占用!"}));
    EXPECT_EQ(fs.OpenLockCount(), 10u);
    Toggle();
    EXPECT_EQ(fs.OpenLockCount(), 0u);
}
