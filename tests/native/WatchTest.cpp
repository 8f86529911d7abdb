// Protection's watch on the in-memory platform: the changes a watch on
// Windows reports are injected, the window's handling of them is called as
// the window calls it.
#include <gtest/gtest.h>

#include <algorithm>

#include "cleanup/WatchedFolders.h"
#include "commands/Protection.h"
#include "commands/Watch.h"
#include "tests/native/Fixture.h"

using Lines = std::vector<std::string>;

namespace {

const std::string kSupport =
    "C:\\Users\\张工\\AppData\\Roaming\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support";
const std::string kOther = "D:\\天正\\support";

struct WatchFixture : SessionFixture, ::testing::Test {
    WatchFixture() {
        AddProfile(
            "R17.1", "ACAD-6001:804", "<<未命名配置>>",
            "%USERPROFILE%\\AppData\\Roaming\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support\\acad",
            "%USERPROFILE%\\AppData\\Roaming\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support;"
            "C:\\Program Files\\AutoCAD 2008\\support");
        fs.AddDir(kSupport);
    }
    // A 2010 profile with a support folder of its own.
    void AddOther() {
        AddProfile("R18.0", "ACAD-8001:804", "<<未命名配置>>", kOther + "\\acad",
                   kOther + ";C:\\Program Files\\AutoCAD 2010\\support");
        fs.AddDir(kOther);
    }
    std::string In(const std::string& name, const std::string& folder = kSupport) {
        return folder + "\\" + name;
    }
    void Start() {
        ProtectionCommand(session);
        ASSERT_TRUE(session.State.ProtectionActive);
        mark = view.lines.size();
        logMark = LogEvents().size();
    }
    // A program outside writes the file; the watch of its folder tells.
    void Create(const std::string& path, const std::string& bytes = "(virus)") {
        fs.AddFile(path, bytes);
        watch.Changed(path);
    }
    void Deliver() { WatchChanged(session); }
    // Time passes and the retry timer ticks.
    void Tick(std::uint64_t ms) {
        clock.now += ms;
        WatchTimer(session);
    }
    Lines NewLines() { return view.Since(mark); }
    Lines NewRecords() {
        const Lines all = LogEvents();
        const Lines added(all.begin() + static_cast<long>(logMark), all.end());
        logMark = all.size();
        return added;
    }
    Lines Moved(const std::string& path) { return {"发现并处理文件:" + path}; }
    size_t mark = 0, logMark = 0;
};

}  // namespace

TEST_F(WatchFixture, EachSupportFolderIsWatchedOnceUntilTheStop) {
    AddProfile("R17.1", "ACAD-6001:804", "天正建筑",
               "%USERPROFILE%\\AppData\\Roaming\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support\\acad",
               "C:\\x");
    AddOther();
    Start();
    EXPECT_EQ(watch.Watched(), (Lines{kSupport, kOther}));
    ProtectionCommand(session);
    EXPECT_TRUE(watch.Watched().empty());
    EXPECT_EQ(view.watchTimer, 0u);
}

TEST_F(WatchFixture, EveryStartupNameCreatedDuringProtectionIsMovedAsideAtOnce) {
    Start();
    // The compiled variants of the four .lsp guards (those of the year too,
    // which the shared list does not hold), the shared list's other names,
    // any year and any case.
    const Lines names = {"acaddoc.fas",    "acaddoc.vlx",    "acad.fas",        "acad.vlx",
                         "acad2008.fas",   "acad2008.vlx",   "acad2008doc.fas", "acad2008doc.vlx",
                         "ACADDOC.FAS",    "acadapp.lsp",    "acadapp.fas",     "acadiso.lsp",
                         "acadappcad.lsp", "cad.lsp",        "cad.fas",         "cad.ini",
                         "acad.sys",       "acad2010doc.lsp"};
    for (const std::string& name : names) {
        const std::string path = In(name);
        Create(path);
        Deliver();
        EXPECT_EQ(NewLines(), Moved(path)) << name;
        EXPECT_EQ(NewRecords(), (Lines{"KillFile->\"" + path + "\""})) << name;
        EXPECT_FALSE(fs.FileExists(path)) << name;
        EXPECT_EQ(fs.Bytes(path + "_"), "(virus)") << name;
        fs.Delete(path + "_");
    }
    EXPECT_EQ(view.watchTimer, 0u);  // nothing waits
}

TEST_F(WatchFixture, OrdinaryFilesAndBackupsAreLeftAlone) {
    Start();
    for (const char* name : {"mytool.lsp", "图1.dwg", "logo.gif", "acad.fas_", "acadiso.fas",
                             "acad.lsp.bak", "acad2008.mnl", "cad.vlx", "acad.cuix"}) {
        Create(In(name));
        Deliver();
        EXPECT_TRUE(fs.FileExists(In(name))) << name;
    }
    EXPECT_EQ(NewLines(), Lines{});
    EXPECT_EQ(NewRecords(), Lines{});
}

TEST_F(WatchFixture, AnOlderBackupIsKeptAsTheQuickKillKeepsIt) {
    fs.AddFile(In("acad.fas_"), "(older)");
    Start();
    Create(In("acad.fas"));
    Deliver();
    EXPECT_EQ(NewLines(),
              (Lines{"旧备份另存为:" + In("acad.fas_1"), "发现并处理文件:" + In("acad.fas")}));
    EXPECT_EQ(NewRecords(), (Lines{"Backup Kept->\"" + In("acad.fas_1") + "\"",
                                   "KillFile->\"" + In("acad.fas") + "\""}));
    EXPECT_EQ(fs.Bytes(In("acad.fas_1")), "(older)");
    EXPECT_EQ(session.Log.LogBuffer(), "");  // written at once
}

TEST_F(WatchFixture, FilesThereAtTheStartAndTheGuardsAreNeverMoved) {
    fs.AddFile(In("cad.fas"), "(there before)");
    Start();
    for (const char* name : {"cad.fas", "acad.lsp", "acad2008doc.lsp", "acad.mnl"})
        watch.Changed(In(name));  // written to, or stamped by the start
    Deliver();
    EXPECT_EQ(fs.Bytes(In("cad.fas")), "(there before)");
    EXPECT_TRUE(fs.IsLocked(In("acad.lsp")));
    EXPECT_EQ(NewLines(), Lines{});

    // Once it has gone, a file of that name is a new file.
    fs.Delete(In("cad.fas"));
    watch.Changed(In("cad.fas"), true);
    Create(In("cad.fas"), "(new)");
    Deliver();
    EXPECT_EQ(NewLines(), Moved(In("cad.fas")));
    EXPECT_EQ(fs.Bytes(In("cad.fas_")), "(new)");
}

TEST_F(WatchFixture, AnEmptyFileWaitsUntilItHoldsSomething) {
    Start();
    Create(In("acaddoc.fas"), "");
    Deliver();
    EXPECT_TRUE(fs.FileExists(In("acaddoc.fas")));
    EXPECT_EQ(NewLines(), Lines{});
    Create(In("acaddoc.fas"), "(written)");
    Deliver();
    EXPECT_EQ(NewLines(), Moved(In("acaddoc.fas")));
}

TEST_F(WatchFixture, CompiledVariantsThereAtTheStartAreReportedAndTheGuardsMadeNewest) {
    const std::uint64_t day = 24ull * 3600 * 10000000;
    fs.AddFile(In("acaddoc.fas"), "FAS4-FILE");
    fs.AddFile(In("acad2008doc.vlx"), "VRTLIB-1");
    fs.AddFile(In("acad.fas"), "");  // empty: loads nothing, not reported
    plat::FileInfo info;
    ASSERT_TRUE(fs.Info(In("acaddoc.fas"), info).Ok());
    const std::uint64_t future = info.writeTime + day;  // stamped a day ahead
    fs.SetWriteTime(In("acaddoc.fas"), future);
    ProtectionCommand(session);

    EXPECT_EQ(view.AfterReport(),
              (Lines{"为AUTOCAD 2008[<<未命名配置>>]建立保护。", "已生成保护文件.", "保护完成.",
                     "发现\"" + In("acad2008doc.vlx") + "\",请留意.",
                     "发现\"" + In("acaddoc.fas") + "\",请留意."}));
    const Lines log = LogEvents();
    for (const char* name : {"acaddoc.fas", "acad2008doc.vlx"})
        EXPECT_NE(std::find(log.begin(), log.end(), "FileExists->\"" + In(name) + "\""), log.end())
            << name;
    // Left where they are, and outranked by their guards.
    EXPECT_EQ(fs.Bytes(In("acaddoc.fas")), "FAS4-FILE");
    auto time = [&](const std::string& name) {
        plat::FileInfo i;
        EXPECT_TRUE(fs.Info(In(name), i).Ok()) << name;
        return i.writeTime;
    };
    EXPECT_GT(time("acaddoc.lsp"), future);
    EXPECT_GT(time("acad2008doc.lsp"), time("acad2008doc.vlx"));
    EXPECT_GT(time("acad.lsp"), time("acad.fas"));
    watch.Changed(In("acaddoc.lsp"));  // the stamp is told as a change
    Deliver();
    EXPECT_TRUE(fs.IsLocked(In("acaddoc.lsp")));
}

TEST_F(WatchFixture, AFileHeldByItsWriterIsTriedAgainUntilItCanBeMoved) {
    Start();
    Create(In("acad.vlx"));
    fs.HoldByOther(In("acad.vlx"));
    Deliver();
    EXPECT_EQ(NewLines(), Lines{});
    EXPECT_EQ(view.watchTimer, 100u);
    Tick(100);
    EXPECT_EQ(view.watchTimer, 200u);  // each try twice as late
    Tick(200);
    EXPECT_EQ(view.watchTimer, 400u);
    fs.ReleaseByOther(In("acad.vlx"));
    Tick(400);
    EXPECT_EQ(NewLines(), Moved(In("acad.vlx")));
    EXPECT_EQ(view.watchTimer, 0u);  // no timer while nothing waits
}

TEST_F(WatchFixture, AFileThatIsNeverReleasedIsGivenUpOnceWithAWord) {
    Start();
    Create(In("acaddoc.fas"));
    fs.HoldByOther(In("acaddoc.fas"));
    Deliver();
    std::uint64_t waited = 0;
    while (view.watchTimer != 0 && waited <= WatchedFolders::kGiveUpMs) {
        EXPECT_LE(view.watchTimer, WatchedFolders::kLongestRetryMs);
        waited += view.watchTimer;
        Tick(view.watchTimer);
    }
    EXPECT_EQ(view.watchTimer, 0u);
    EXPECT_GE(waited, WatchedFolders::kGiveUpMs);
    EXPECT_EQ(NewLines(), (Lines{"文件一直被占用,无法处理:" + In("acaddoc.fas")}));
    EXPECT_EQ(NewRecords(), (Lines{"KillFile Faile->\"" + In("acaddoc.fas") + "\""}));

    // Written to again later: tried afresh.
    fs.ReleaseByOther(In("acaddoc.fas"));
    watch.Changed(In("acaddoc.fas"));
    Deliver();
    EXPECT_EQ(NewLines(), Moved(In("acaddoc.fas")));
}

TEST_F(WatchFixture, AFileThatCannotBeRenamedIsReportedAsTheQuickKillReportsIt) {
    Start();
    Create(In("acad.fas"));
    fs.FailRename(In("acad.fas"));
    Deliver();
    EXPECT_EQ(NewLines(), (Lines{"处理文件失败:" + In("acad.fas")}));
    EXPECT_EQ(NewRecords(), (Lines{"KillFile Faile->\"" + In("acad.fas") + "\""}));
    EXPECT_EQ(view.watchTimer, 0u);
}

TEST_F(WatchFixture, AFloodOfChangesListsTheFolderOnceAndMovesWhatCameWithIt) {
    fs.AddFile(In("cad.fas"), "(there before)");
    fs.AddFile(In("acadapp.fas"), "(replaced during the flood)");
    fs.AddFile(In("cad.ini"), "(removed during the flood)");
    Start();
    for (int i = 0; i < 2000; ++i) fs.AddFile(In("f" + std::to_string(i) + ".dwg"), "dwg");
    fs.AddFile(In("acaddoc.fas"), "(virus)");
    ASSERT_TRUE(fs.Delete(In("acadapp.fas")).Ok());
    fs.AddFile(In("acadapp.fas"), "(virus 2)");
    fs.Delete(In("cad.ini"));
    int listings = 0;
    fs.onList = [&](const std::string&) { ++listings; };
    watch.Overflow(kSupport);
    watch.Overflow(kSupport);
    Deliver();
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(NewLines(), (Lines{"发现并处理文件:" + In("acaddoc.fas"),
                                 "发现并处理文件:" + In("acadapp.fas")}));
    EXPECT_EQ(fs.Bytes(In("cad.fas")), "(there before)");
    // The file that went is no longer one of those there at the start.
    Create(In("cad.ini"));
    Deliver();
    EXPECT_EQ(NewLines(), Moved(In("cad.ini")));
}

TEST_F(WatchFixture, AFolderThatGoesIsReportedOnceAndTheOthersStayWatched) {
    AddOther();
    Start();
    watch.Lose(kSupport, plat::IoResult::Fail(plat::IoStatus::AccessDenied, "Access is denied."));
    Deliver();
    EXPECT_EQ(NewLines(), (Lines{"路径已失效,停止监视:\"" + kSupport + "\"."}));
    EXPECT_EQ(NewRecords(), (Lines{"PathLost->\"" + kSupport + "\""}));
    EXPECT_EQ(watch.Watched(), (Lines{kOther}));

    Create(In("acad.fas", kOther));
    Deliver();
    EXPECT_EQ(NewLines(), Moved(In("acad.fas", kOther)));
    EXPECT_TRUE(session.State.ProtectionActive);
}

TEST_F(WatchFixture, GuardsGoingMeanTheFolderIsLookedForTillItIsGone) {
    // Where the folder's own removal is not told (Wine, a Samba server), the
    // guards' going is: they are held open, nothing else takes them.
    Start();
    fs.RemoveDir(kSupport);
    for (const char* name : {"acad.lsp", "acaddoc.lsp", "acad.mnl"}) watch.Changed(In(name), true);
    Deliver();
    EXPECT_EQ(NewLines(), (Lines{"路径已失效,停止监视:\"" + kSupport + "\"."}));
    EXPECT_TRUE(watch.Watched().empty());
    EXPECT_EQ(view.watchTimer, 0u);
}

TEST_F(WatchFixture, AFolderStillThereAfterItsGuardsWentIsLookedForAFewTimes) {
    Start();
    fs.AddFile(In("acad.lsp"), "");  // stands for the guard going and coming back
    watch.Changed(In("acad.lsp"), true);
    Deliver();
    EXPECT_EQ(view.watchTimer, WatchedFolders::kLookForFolderMs);
    Tick(WatchedFolders::kLookForFolderMs);
    fs.RemoveDir(kSupport);
    Tick(WatchedFolders::kLookForFolderMs);
    EXPECT_EQ(NewLines(), (Lines{"路径已失效,停止监视:\"" + kSupport + "\"."}));
    EXPECT_EQ(view.watchTimer, 0u);
}

TEST_F(WatchFixture, TheLooksForAFolderThatStaysEndByThemselves) {
    Start();
    watch.Changed(In("acad.mnl"), true);
    Deliver();
    int ticks = 0;
    while (view.watchTimer != 0 && ticks < 100) {
        Tick(view.watchTimer);
        ++ticks;
    }
    EXPECT_EQ(ticks, WatchedFolders::kLooksForFolder);
    EXPECT_EQ(NewLines(), Lines{});
}

TEST_F(WatchFixture, AFolderThatCannotBeWatchedIsSaidOnceAndProtectionGoesOn) {
    AddOther();
    watch.FailWatch(kSupport);
    ProtectionCommand(session);
    EXPECT_EQ(view.AfterReport(),
              (Lines{"为AUTOCAD 2008[<<未命名配置>>]建立保护。", "已生成保护文件.",
                     "无法监视路径:\"" + kSupport + "\".", "保护完成.",
                     "为AUTOCAD 2010[<<未命名配置>>]建立保护。", "已生成保护文件.", "保护完成."}));
    const Lines log = LogEvents();
    EXPECT_NE(std::find(log.begin(), log.end(), "Watch Fail->\"" + kSupport + "\""), log.end());
    EXPECT_EQ(watch.Watched(), (Lines{kOther}));
    EXPECT_TRUE(fs.IsLocked(In("acad.lsp")));
}

TEST_F(WatchFixture, AfterTheStopNothingIsMovedAndNothingWaits) {
    Start();
    Create(In("acad.fas"));  // told, but not yet handled
    fs.HoldByOther(In("acad.fas"));
    ProtectionCommand(session);
    EXPECT_EQ(watch.Waiting(), 0u);
    EXPECT_EQ(view.watchTimer, 0u);
    EXPECT_EQ(session.State.Watched.Waiting(), 0u);
    fs.ReleaseByOther(In("acad.fas"));
    Create(In("acaddoc.fas"));
    Deliver();
    Tick(1000);
    EXPECT_TRUE(fs.FileExists(In("acad.fas")));
    EXPECT_TRUE(fs.FileExists(In("acaddoc.fas")));
    const Lines after = NewLines();
    EXPECT_EQ(
        std::count_if(after.begin(), after.end(),
                      [](const std::string& l) { return l.find("处理") != std::string::npos; }),
        0);
}

TEST_F(WatchFixture, WithoutAWatchProtectionStillReportsAndStamps) {
    session.Sys.Watch = nullptr;
    fs.AddFile(In("acaddoc.fas"), "FAS4-FILE");
    ProtectionCommand(session);
    EXPECT_NE(std::find(view.lines.begin(), view.lines.end(),
                        "发现\"" + In("acaddoc.fas") + "\",请留意."),
              view.lines.end());
    ProtectionCommand(session);
    EXPECT_FALSE(session.State.ProtectionActive);
}

// ---------------------------------------------------------------------------
// The decisions alone.

namespace {

plat::FolderEvent Entry(int watch, const std::string& name, bool gone = false) {
    plat::FolderEvent e;
    e.watch = watch;
    e.name = name;
    e.gone = gone;
    return e;
}

plat::DirEntry Listed(const std::string& name, std::uint64_t index) {
    plat::DirEntry e;
    e.name = name;
    e.size = 1;
    e.hasIndex = true;
    e.index = index;
    return e;
}

struct Decisions : ::testing::Test {
    WatchedFolders w;
    size_t f = 0;
    Decisions() {
        f = w.Add("C:\\Support");
        w[f].watch = 7;
        w.AddGuards(f, {"acad2008.lsp", "acad.lsp", "acad2008doc.lsp", "acaddoc.lsp", "acad.mnl"});
        w.SetPresent(f, {Listed("acad.lsp", 1), Listed("acadiso.lsp", 2), Listed("cad.fas", 3)});
    }
};

}  // namespace

TEST_F(Decisions, FoldersCompareAsTheProcessedFolderSetComparesThem) {
    EXPECT_EQ(w.Add("c:\\SUPPORT"), f);
    EXPECT_EQ(w.Find("C:\\support"), f);
    EXPECT_FALSE(w.Find("C:\\support\\"));  // no other normalisation
    // A second record's guards add their compiled names once.
    EXPECT_EQ(
        w.AddGuards(f, {"acad2010.lsp", "acad.lsp", "acad2010doc.lsp", "acaddoc.lsp", "acad.mnl"}),
        (Lines{"acad2010.fas", "acad2010.vlx", "acad2010doc.fas", "acad2010doc.vlx"}));
}

TEST_F(Decisions, WhichNamesAreMovedAside) {
    for (const char* name : {"acad2008.vlx", "ACAD2008DOC.VLX", "acaddoc.fas", "acad.vlx",
                             "acadapp.lsp", "acad1999doc.lsp", "cad.ini"})
        EXPECT_TRUE(w.Targets(f, name)) << name;
    for (const char* name : {"acad.lsp", "acad2008doc.lsp", "acad.mnl", "logo.gif", "acad1999.vlx",
                             "mytool.lsp", "acad.fas_", "acad2008.mnl"})
        EXPECT_FALSE(w.Targets(f, name)) << name;
}

TEST_F(Decisions, ABatchChecksEachNameOnceInOrderAndForgetsWhatWent) {
    const std::vector<WatchWork> work =
        w.Plan({Entry(7, "acaddoc.fas"), Entry(7, "ACADDOC.FAS"), Entry(7, "x.dwg"),
                Entry(7, "cad.fas"), Entry(7, "cad.fas", true), Entry(7, "cad.fas"),
                Entry(7, "acad.fas"), Entry(8, "acad.vlx")});
    ASSERT_EQ(work.size(), 1u);  // watch 8 is not one of ours
    EXPECT_EQ(work[0].check, (Lines{"acaddoc.fas", "cad.fas", "acad.fas"}));
    EXPECT_FALSE(work[0].relist);
    EXPECT_FALSE(work[0].lookForFolder);  // cad.fas is not a guard
    EXPECT_EQ(w.Plan({Entry(7, "acad.lsp", true)})[0].lookForFolder, true);
}

TEST_F(Decisions, ARelistForgetsWhatWentAndWhatWasReplaced) {
    const Lines check =
        w.Relisted(f, {Listed("acad.lsp", 1), Listed("cad.fas", 30), Listed("acad.vlx", 31)});
    EXPECT_EQ(check, (Lines{"cad.fas", "acad.vlx"}));
    EXPECT_TRUE(w.Present(f, "acad.lsp"));
    EXPECT_FALSE(w.Present(f, "acadiso.lsp"));
    EXPECT_FALSE(w.Present(f, "cad.fas"));
}

TEST_F(Decisions, HeldFilesAreTriedTwiceAsLateEachTimeUpToALimit) {
    w.Hold(f, "acad.fas", 1000);
    std::uint64_t now = 1000;
    Lines delays;
    for (int i = 0; i < 7; ++i) {
        const std::optional<std::uint64_t> next = w.NextDue(now);
        ASSERT_TRUE(next);
        delays.push_back(std::to_string(*next));
        now += *next;
        std::vector<WatchedFolders::Retry> due = w.TakeDue(now);
        ASSERT_EQ(due.size(), 1u);
        EXPECT_FALSE(w.GivenUp(due[0], now));
        w.Hold(due[0], now);
    }
    EXPECT_EQ(delays, (Lines{"100", "200", "400", "800", "1600", "2000", "2000"}));
    w.Done(f, "ACAD.FAS");
    EXPECT_FALSE(w.NextDue(now));
    w.Hold(f, "acad.vlx", now);
    w.Lose(f);
    EXPECT_EQ(w.Waiting(), 0u);
    EXPECT_TRUE(w.Plan({Entry(7, "acad.fas")}).empty());  // a lost folder does nothing
}
