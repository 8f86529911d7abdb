// Quick kill and restore on the real Win32 platform.
#include <gtest/gtest.h>

#include "commands/QuickKill.h"
#include "commands/Restore.h"
#include "tests/wine/RealSession.h"

using Lines = std::vector<std::string>;

namespace {
// RealCleanup adds nothing to RealSession; the tests below use the session, view, program and In
// members they get from it.
struct RealCleanup : RealSession {};
}  // namespace

// Three suspects are planted, one where In points and two under program. Quick kill renames two of
// them with a trailing underscore and leaves acad2008.lsp in place but empty, and it still counts
// all three. Restore then brings each one back.
TEST_F(RealCleanup, MovesSuspectsAsideAndBackInChineseFolders) {
    ASSERT_TRUE(e2e::WriteBytes(In("acaddoc.lsp"), "(virus)\r\n"));
    ASSERT_TRUE(e2e::WriteBytes(program + "\\acad2008.lsp", "(autodesk)\r\n"));
    ASSERT_TRUE(e2e::WriteBytes(program + "\\cad.ini", "[x]\r\n"));
    QuickKillCommand(session);
    EXPECT_EQ(view.lines.back(), "已处理3个病毒文件。");
    EXPECT_EQ(e2e::ReadBytes(In("acaddoc.lsp_")), std::optional<std::string>("(virus)\r\n"));
    EXPECT_FALSE(e2e::ReadBytes(In("acaddoc.lsp")));
    // acad2008.lsp is not moved aside: its content is cleared to an empty file, yet it is counted
    // in the 3 above.
    EXPECT_EQ(e2e::ReadBytes(program + "\\acad2008.lsp"), std::optional<std::string>(""));
    EXPECT_EQ(e2e::ReadBytes(program + "\\cad.ini_"), std::optional<std::string>("[x]\r\n"));

    RestoreCommand(session);
    EXPECT_EQ(view.lines.back(), "已还原3个备份文件。");
    EXPECT_EQ(e2e::ReadBytes(In("acaddoc.lsp")), std::optional<std::string>("(virus)\r\n"));
    EXPECT_EQ(e2e::ReadBytes(program + "\\acad2008.lsp"),
              std::optional<std::string>("(autodesk)\r\n"));
    // Restore leaves no underscore copy of acad2008.lsp behind.
    EXPECT_FALSE(e2e::ReadBytes(program + "\\acad2008.lsp_"));
}

// Exclusive handles block two of the three suspects. acad.lsp cannot be moved, and acad.fas fails
// because its old backup cannot be cleared out of the way. The kill goes on to cad.lsp, so the
// final count is 1.
TEST_F(RealCleanup, HeldSuspectAndUndeletableBackupAreReportedAndTheRunGoesOn) {
    ASSERT_TRUE(e2e::WriteBytes(In("acad.lsp"), "(held)"));
    ASSERT_TRUE(e2e::WriteBytes(In("acad.fas"), "(fas)"));
    ASSERT_TRUE(e2e::WriteBytes(In("acad.fas_"), "(old backup)"));
    ASSERT_TRUE(e2e::WriteBytes(In("cad.lsp"), "(free)"));
    plat::win32::FileHandle suspect = e2e::HoldExclusively(In("acad.lsp"));
    plat::win32::FileHandle backup = e2e::HoldExclusively(In("acad.fas_"));
    ASSERT_TRUE(suspect.Valid() && backup.Valid());
    QuickKillCommand(session);
    // The handles are closed before the checks, so the reads below can open the files that were
    // held.
    suspect.Close();
    backup.Close();

    const auto has = [&](const std::string& line) {
        return std::find(view.lines.begin(), view.lines.end(), line) != view.lines.end();
    };
    EXPECT_TRUE(has("处理文件失败:" + In("acad.lsp")));
    EXPECT_TRUE(has("处理文件失败:" + In("acad.fas")));
    EXPECT_TRUE(has("发现并处理文件:" + In("cad.lsp")));
    EXPECT_EQ(view.lines.back(), "已处理1个病毒文件。");
    EXPECT_EQ(e2e::ReadBytes(In("acad.lsp")), std::optional<std::string>("(held)"));
    EXPECT_EQ(e2e::ReadBytes(In("acad.fas_")), std::optional<std::string>("(old backup)"));
    // If the log cannot be read, value_or gives an empty string, and the finds below then fail
    // instead of throwing.
    const std::string log = e2e::ReadBytes(session.Log.LogFileName()).value_or("");
    EXPECT_FALSE(e2e::ReadBytes(In("acad.fas_1")));  // the held backup stays where it is
    // The log holds paths in the ToGbk form, so the expected name is converted before the search.
    EXPECT_NE(log.find("Backup Keep Fail->\"" + plat::win32::ToGbk(In("acad.fas_")) + "\" "),
              std::string::npos);
    EXPECT_NE(log.find("Kill virus finish.->\"\" "), std::string::npos);
}

// Restore gives way to a target that still holds content, or that another program holds. With
// acad.mnl holding "(new)" and the empty acad.lsp held, nothing is restored on the first run.
TEST_F(RealCleanup, RestoreLeavesATargetThatHoldsSomething) {
    ASSERT_TRUE(e2e::WriteBytes(In("acad.mnl_"), "(backup)"));
    ASSERT_TRUE(e2e::WriteBytes(In("acad.mnl"), "(new)"));
    ASSERT_TRUE(e2e::WriteBytes(In("acad.lsp_"), "(backup lsp)"));
    ASSERT_TRUE(e2e::WriteBytes(In("acad.lsp"), ""));
    plat::win32::FileHandle held =
        e2e::HoldExclusively(In("acad.lsp"));  // a placeholder another program holds
    ASSERT_TRUE(held.Valid());
    RestoreCommand(session);
    held.Close();
    EXPECT_EQ(e2e::ReadBytes(In("acad.mnl")), std::optional<std::string>("(new)"));
    EXPECT_EQ(e2e::ReadBytes(In("acad.mnl_")), std::optional<std::string>("(backup)"));
    EXPECT_EQ(e2e::ReadBytes(In("acad.lsp_")), std::optional<std::string>("(backup lsp)"));
    EXPECT_EQ(view.lines.back(), "未发现备份文件。");

    RestoreCommand(session);  // once the placeholder is free it gives way
    EXPECT_EQ(e2e::ReadBytes(In("acad.lsp")), std::optional<std::string>("(backup lsp)"));
    // Only acad.lsp comes back: acad.mnl still holds "(new)", so its backup stays where it is.
    EXPECT_EQ(view.lines.back(), "已还原1个备份文件。");
}
