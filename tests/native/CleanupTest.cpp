#include <gtest/gtest.h>

#include "commands/QuickKill.h"
#include "commands/Restore.h"
#include "tests/native/Fixture.h"

using Lines = std::vector<std::string>;

namespace {

const std::string kUser =
    "C:\\Users\\张工\\AppData\\Roaming\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support";
const std::string kProg = "C:\\Program Files\\AutoCAD 2008\\support";
const std::string kFonts = "C:\\Program Files\\AutoCAD 2008\\fonts";

struct CleanupFixture : SessionFixture, ::testing::Test {
    CleanupFixture() { AddProfile2008("<<未命名配置>>", kUser + ";" + kProg + ";" + kFonts); }
    void AddProfile2008(const std::string& profile, const std::string& acad) {
        AddProfile("R17.1", "ACAD-6001:804", profile, kUser + "\\acad", acad);
        for (const std::string& d : {kUser, kProg, kFonts}) fs.AddDir(d);
    }
    void Kill() { QuickKillCommand(session); }
    void Restore() { RestoreCommand(session); }
    // Lines added by the last command, after the report it ran.
    Lines After(const std::string& first) {
        auto it = std::find(view.lines.rbegin(), view.lines.rend(), first);
        return it == view.lines.rend() ? Lines{} : Lines(it.base() - 1, view.lines.end());
    }
};

}  // namespace

TEST(SuspectNames, FourteenNamesForAYearAndForNone) {
    EXPECT_EQ(BuildSuspectNames("2008"),
              (Lines{"acad.lsp", "acad.fas", "acad.sys", "acad.mnl", "acaddoc.lsp", "acaddoc.fas",
                     "cad.lsp", "cad.fas", "cad.ini", "acadapp.lsp", "acad2008.fas", "acad2008.lsp",
                     "acad2008doc.fas", "acad2008doc.lsp"}));
    const Lines bare = BuildSuspectNames("");
    ASSERT_EQ(bare.size(), 14u);
    EXPECT_EQ(Lines(bare.begin() + 10, bare.end()),
              (Lines{"acad.fas", "acad.lsp", "acaddoc.fas", "acaddoc.lsp"}));
}

TEST_F(CleanupFixture, KillMovesNonEmptySuspectsAsideFromTheLastFolderToTheFirst) {
    fs.AddFile(kUser + "\\acaddoc.lsp", "(virus)");
    fs.AddFile(kUser + "\\acad.fas", "\x01");  // compiled: not text, still a suspect
    fs.AddFile(kProg + "\\acad2008.lsp", "(autodesk)");
    fs.AddFile(kProg + "\\acad2008doc.lsp", "(autodesk doc)");
    fs.AddFile(kProg + "\\acad.lsp_", "(older backup)");
    fs.AddFile(kProg + "\\acad.lsp", "(virus 2)");
    fs.AddFile(kFonts + "\\cad.ini", "");                         // empty: left alone
    fs.AddFile(kFonts + "\\acadapp.lsp", std::string("\0x", 2));  // NUL first: left alone
    Kill();

    EXPECT_EQ(view.confirmations, 1);
    EXPECT_EQ(
        After("搜索目录:" + kFonts),
        (Lines{"搜索目录:" + kFonts, "搜索目录:" + kProg, "旧备份另存为:" + kProg + "\\acad.lsp_1",
               "发现并处理文件:" + kProg + "\\acad.lsp",
               "发现并处理文件:" + kProg + "\\acad2008.lsp",
               "发现并处理文件:" + kProg + "\\acad2008doc.lsp", "搜索目录:" + kUser,
               "发现并处理文件:" + kUser + "\\acad.fas",
               "发现并处理文件:" + kUser + "\\acaddoc.lsp", "已处理5个病毒文件。"}));
    EXPECT_EQ(fs.Bytes(kProg + "\\acad.lsp_"), "(virus 2)");
    EXPECT_EQ(fs.Bytes(kProg + "\\acad.lsp_1"), "(older backup)");  // never destroyed
    EXPECT_FALSE(fs.FileExists(kProg + "\\acad.lsp"));
    EXPECT_EQ(fs.Bytes(kProg + "\\acad2008.lsp_"), "(autodesk)");
    EXPECT_EQ(fs.Bytes(kProg + "\\acad2008.lsp"), "");  // empty file left in its place
    EXPECT_EQ(fs.Bytes(kProg + "\\acad2008doc.lsp_"), "(autodesk doc)");
    EXPECT_FALSE(fs.FileExists(kProg + "\\acad2008doc.lsp"));
    EXPECT_TRUE(fs.FileExists(kFonts + "\\cad.ini"));
    EXPECT_FALSE(fs.FileExists(kFonts + "\\acadapp.lsp_"));

    EXPECT_EQ(
        LogEvents(),
        (Lines{"Kill virus begin->\"\"", "Backup Kept->\"" + kProg + "\\acad.lsp_1\"",
               "KillFile->\"" + kProg + "\\acad.lsp\"", "KillFile->\"" + kProg + "\\acad2008.lsp\"",
               "KillFile->\"" + kProg + "\\acad2008doc.lsp\"",
               "KillFile->\"" + kUser + "\\acad.fas\"", "KillFile->\"" + kUser + "\\acaddoc.lsp\"",
               "5 virus found.->\"\"", "Kill virus finish.->\"\""}));
    EXPECT_EQ(session.Log.LogBuffer(), "");
}

TEST_F(CleanupFixture, RestoreBringsBackWhatTheKillMovedIncludingTheYearLsp) {
    fs.AddFile(kProg + "\\acad2008.lsp", "(autodesk)");
    fs.AddFile(kUser + "\\acaddoc.lsp", "(virus)");
    fs.AddFile(kUser + "\\acad.mnl_", "(old backup)");
    fs.AddFile(kUser + "\\acad.mnl", "(new file)");
    Kill();
    // A file that appeared again at a backup's name stays untouched.
    fs.AddFile(kUser + "\\acaddoc.lsp", "(reinstalled)");
    Restore();

    EXPECT_EQ(After(kUser),
              (Lines{kUser, "已恢复文件:" + kUser + "\\acad.mnl", kProg,
                     "已恢复文件:" + kProg + "\\acad2008.lsp", kFonts, "已还原2个备份文件。"}));
    EXPECT_EQ(fs.Bytes(kProg + "\\acad2008.lsp"), "(autodesk)");
    EXPECT_FALSE(fs.FileExists(kProg + "\\acad2008.lsp_"));
    EXPECT_EQ(fs.Bytes(kUser + "\\acaddoc.lsp"), "(reinstalled)");
    EXPECT_EQ(fs.Bytes(kUser + "\\acaddoc.lsp_"), "(virus)");
    const Lines log = LogEvents();
    EXPECT_EQ(
        Lines(log.end() - 6, log.end()),
        (Lines{"Recover file begin.->\"\"", "File Recover Successful->\"" + kUser + "\\acad.mnl\"",
               "FileExists, Can't Recover->\"" + kUser + "\\acaddoc.lsp\"",
               "File Recover Successful->\"" + kProg + "\\acad2008.lsp\"",
               "2 files of bakup found.->\"\"", "Recover file finish.->\"\""}));
}

TEST_F(CleanupFixture, EmptyYearLeavesEmptyFilesThatTheRestoreReplaces) {
    reg.SetText(
        std::string(kAutoCadKey) + "\\R17.1\\ACAD-6001:804\\Profiles\\<<未命名配置>>\\General",
        "ACAD", "D:\\cad\\support");
    fs.AddDir("D:\\cad\\support");
    fs.AddFile("D:\\cad\\support\\acad.lsp", "(a)");
    fs.AddFile("D:\\cad\\support\\acaddoc.fas", "(b)");
    Kill();
    EXPECT_EQ(view.lines.back(), "已处理2个病毒文件。");  // names 11 to 14 find nothing more
    EXPECT_EQ(fs.Bytes("D:\\cad\\support\\acad.lsp"), "");
    EXPECT_FALSE(fs.FileExists("D:\\cad\\support\\acaddoc.fas"));
    Restore();
    EXPECT_EQ(view.lines.back(), "已还原2个备份文件。");
    EXPECT_EQ(fs.Bytes("D:\\cad\\support\\acad.lsp"), "(a)");
    EXPECT_EQ(fs.Bytes("D:\\cad\\support\\acaddoc.fas"), "(b)");
}

TEST_F(CleanupFixture, FolderListedTwiceIsAnnouncedOnceAndRestoredOnce) {
    AddProfile2008("天正建筑", kProg + ";" + kProg);
    fs.AddFile(kProg + "\\cad.lsp", "(v)");
    Kill();
    Lines kill = After("搜索目录:" + kFonts);
    EXPECT_EQ(kill, (Lines{"搜索目录:" + kFonts, "搜索目录:" + kProg,
                           "发现并处理文件:" + kProg + "\\cad.lsp", "搜索目录:" + kUser,
                           "已处理1个病毒文件。"}));
    Restore();
    EXPECT_EQ(After(kUser), (Lines{kUser, kProg, "已恢复文件:" + kProg + "\\cad.lsp", kFonts,
                                   "已还原1个备份文件。"}));
}

TEST_F(CleanupFixture, EmptySearchPathEntriesNeverReachTheDriveRoot) {
    reg.SetText(
        std::string(kAutoCadKey) + "\\R17.1\\ACAD-6001:804\\Profiles\\<<未命名配置>>\\General",
        "ACAD", kProg + ";;" + kFonts + ";");
    fs.AddFile("\\acad.lsp", "(not AutoCAD's)");  // at the root of the current drive
    fs.AddFile("\\acad.lsp_", "(not ours either)");
    Kill();
    EXPECT_EQ(fs.Bytes("\\acad.lsp"), "(not AutoCAD's)");
    EXPECT_EQ(After("搜索目录:" + kFonts),
              (Lines{"搜索目录:" + kFonts, "搜索目录:" + kProg, "未发现病毒文件。"}));
    Restore();
    EXPECT_EQ(fs.Bytes("\\acad.lsp_"), "(not ours either)");
    EXPECT_EQ(After(kProg), (Lines{kProg, kFonts, "未发现备份文件。"}));
}

TEST_F(CleanupFixture, FailuresAreReportedAndTheRunGoesOn) {
    fs.AddFile(kUser + "\\acad.lsp", "(held)");
    fs.HoldByOther(kUser + "\\acad.lsp");  // cannot even be read
    fs.AddFile(kUser + "\\acad.fas", "(x)");
    fs.FailRename(kUser + "\\acad.fas");  // cannot be moved
    fs.AddFile(kUser + "\\acad.sys", "(y)");
    fs.AddFile(kUser + "\\acad.sys_", "(old)");
    fs.FailRename(kUser + "\\acad.sys_");  // old backup cannot be kept aside
    fs.AddFile(kProg + "\\acad2008.lsp", "(autodesk)");
    fs.FailWrite(kProg + "\\acad2008.lsp");  // placeholder cannot be written
    fs.AddFile(kUser + "\\cad.lsp", "(z)");
    Kill();

    EXPECT_EQ(After("搜索目录:" + kFonts),
              (Lines{"搜索目录:" + kFonts, "搜索目录:" + kProg,
                     "发现并处理文件:" + kProg + "\\acad2008.lsp",
                     "处理文件失败:" + kProg + "\\acad2008.lsp", "搜索目录:" + kUser,
                     "处理文件失败:" + kUser + "\\acad.lsp", "处理文件失败:" + kUser + "\\acad.fas",
                     "处理文件失败:" + kUser + "\\acad.sys",
                     "发现并处理文件:" + kUser + "\\cad.lsp", "已处理1个病毒文件。"}));
    const Lines log = LogEvents();
    EXPECT_EQ(log, (Lines{"Kill virus begin->\"\"", "KillFile->\"" + kProg + "\\acad2008.lsp\"",
                          "KillFile Faile->\"" + kProg + "\\acad2008.lsp\"",
                          "KillFile Faile->\"" + kUser + "\\acad.lsp\"",
                          "KillFile Faile->\"" + kUser + "\\acad.fas\"",
                          "Backup Keep Fail->\"" + kUser + "\\acad.sys_\"",
                          "KillFile Faile->\"" + kUser + "\\acad.sys\"",
                          "KillFile->\"" + kUser + "\\cad.lsp\"", "1 virus found.->\"\"",
                          "Kill virus finish.->\"\""}));
    EXPECT_EQ(session.Log.LogBuffer(), "");
    EXPECT_EQ(fs.Bytes(kUser + "\\acad.sys"), "(y)");
    EXPECT_EQ(fs.Bytes(kUser + "\\acad.sys_"), "(old)");
}

TEST_F(CleanupFixture, SecondKillBeforeARestoreKeepsTheFirstBackup) {
    fs.AddFile(kUser + "\\acaddoc.lsp", "(the user's own)");
    Kill();
    fs.AddFile(kUser + "\\acaddoc.lsp", "(virus)");
    Kill();
    fs.AddFile(kUser + "\\acaddoc.lsp", "(virus again)");
    Kill();
    EXPECT_EQ(fs.Bytes(kUser + "\\acaddoc.lsp_"), "(virus again)");
    EXPECT_EQ(fs.Bytes(kUser + "\\acaddoc.lsp_1"), "(the user's own)");
    EXPECT_EQ(fs.Bytes(kUser + "\\acaddoc.lsp_2"), "(virus)");
    EXPECT_EQ(After("搜索目录:" + kFonts),
              (Lines{"搜索目录:" + kFonts, "搜索目录:" + kProg, "搜索目录:" + kUser,
                     "旧备份另存为:" + kUser + "\\acaddoc.lsp_2",
                     "发现并处理文件:" + kUser + "\\acaddoc.lsp", "已处理1个病毒文件。"}));
    // The restore brings back the newest backup, as before.
    Restore();
    EXPECT_EQ(fs.Bytes(kUser + "\\acaddoc.lsp"), "(virus again)");
    EXPECT_EQ(fs.Bytes(kUser + "\\acaddoc.lsp_1"), "(the user's own)");
}

TEST_F(CleanupFixture, FailedMoveLeavesTheFileAndTheOlderBackupAsTheyWere) {
    fs.AddFile(kUser + "\\acad.lsp", "(new)");
    fs.AddFile(kUser + "\\acad.lsp_", "(first backup)");
    fs.FailRename(kUser + "\\acad.lsp");
    Kill();
    EXPECT_EQ(fs.Bytes(kUser + "\\acad.lsp"), "(new)");
    EXPECT_EQ(fs.Bytes(kUser + "\\acad.lsp_"), "(first backup)");
    EXPECT_FALSE(fs.FileExists(kUser + "\\acad.lsp_1"));
    EXPECT_EQ(view.lines.back(), "未发现病毒文件。");
    EXPECT_NE(
        std::find(view.lines.begin(), view.lines.end(), "处理文件失败:" + kUser + "\\acad.lsp"),
        view.lines.end());
}

TEST_F(CleanupFixture, ProtectionStartedWhileTheDialogWaitsStopsTheKill) {
    fs.AddFile(kUser + "\\acaddoc.lsp", "(virus)");
    view.onConfirm = [this] { session.State.ProtectionActive = true; };
    Kill();
    EXPECT_EQ(view.confirmations, 1);
    EXPECT_EQ(view.lines, (Lines{"目前处于保护状态,无法操作."}));
    EXPECT_TRUE(fs.FileExists(kUser + "\\acaddoc.lsp"));
    EXPECT_FALSE(fs.Bytes("Log.txt").has_value());
}

TEST_F(CleanupFixture, RestoreThatCannotRenameIsReported) {
    fs.AddFile(kUser + "\\acad.fas_", "(x)");
    fs.FailRename(kUser + "\\acad.fas_");
    Restore();
    EXPECT_EQ(After(kUser), (Lines{kUser, "恢复文件失败:" + kUser + "\\acad.fas", kProg, kFonts,
                                   "未发现备份文件。"}));
    EXPECT_EQ(LogEvents()[1], "File Recover Fail->\"" + kUser + "\\acad.fas\"");
}

TEST_F(CleanupFixture, BusyCancelledAndNothingInstalled) {
    session.State.ProtectionActive = true;
    Kill();
    Restore();
    EXPECT_EQ(view.lines, (Lines{"目前处于保护状态,无法操作.", "目前处于保护状态,无法操作."}));
    EXPECT_EQ(view.confirmations, 0);
    session.State.ProtectionActive = false;

    view.confirm = false;
    fs.AddFile(kUser + "\\acaddoc.lsp", "(virus)");
    Kill();
    EXPECT_EQ(view.confirmations, 1);
    EXPECT_EQ(view.lines.size(), 2u);  // cancelled: nothing shown, nothing logged
    EXPECT_TRUE(fs.FileExists(kUser + "\\acaddoc.lsp"));
    EXPECT_FALSE(fs.Bytes("Log.txt").has_value());

    SessionFixture empty;
    QuickKillCommand(empty.session);
    EXPECT_EQ(empty.view.lines, (Lines{"本机的AutoCAD配置如下:", "尚未安装AutoCAD.",
                                       "没有找到AUTOCAD程序.快速杀毒中止."}));
    EXPECT_FALSE(empty.fs.Bytes("Log.txt").has_value());
    RestoreCommand(empty.session);
    EXPECT_EQ(empty.view.lines.back(), "未发现备份文件。");
    EXPECT_EQ(empty.LogEvents(),
              (Lines{"Recover file begin.->\"\"", "Files of bakup not found.->\"\"",
                     "Recover file finish.->\"\""}));
}

TEST_F(CleanupFixture, RestoreAfterARestartScansFirst) {
    fs.AddFile(kUser + "\\acaddoc.lsp_", "(backup)");
    Restore();  // a new process: no scan has run yet
    EXPECT_EQ(view.lines[0], "本机的AutoCAD配置如下:");
    EXPECT_EQ(view.lines.back(), "已还原1个备份文件。");
    EXPECT_EQ(fs.Bytes(kUser + "\\acaddoc.lsp"), "(backup)");
}

// The quick kill goes through the profiles the report finds: AutoCAD LT
// 2024's too.
TEST_F(CleanupFixture, KillReachesTheFoldersOfAnAutoCadLtProfile) {
    const std::string lt =
        "C:\\Users\\张工\\AppData\\Roaming\\Autodesk\\AutoCAD LT 2024\\R30\\chs\\support";
    const std::string p =
        std::string(kAutoCadLtKey) + "\\R30\\ACADLT-7107:804\\Profiles\\<<未命名配置>>";
    reg.SetValue(p + "\\General Configuration", "MenuFile", plat::memory::ValueType::ExpandSz,
                 lt + "\\acadlt");
    reg.SetValue(p + "\\General", "ACAD", plat::memory::ValueType::ExpandSz, lt);
    fs.AddFile(lt + "\\acaddoc.lsp", "(virus)");
    Kill();
    EXPECT_EQ(fs.Bytes(lt + "\\acaddoc.lsp_"), "(virus)");
    EXPECT_NE(
        std::find(view.lines.begin(), view.lines.end(), "发现并处理文件:" + lt + "\\acaddoc.lsp"),
        view.lines.end());
}
