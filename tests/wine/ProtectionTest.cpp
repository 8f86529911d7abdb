// Protection on the real Win32 platform: real files, real deny-write sharing.
#include <windows.h>

#include <gtest/gtest.h>

#include "commands/Protection.h"
#include "tests/wine/RealSession.h"

using plat::win32::Widen;

namespace {

struct RealProtection : RealSession {
    void TearDown() override {
        if (session.State.ProtectionActive) ProtectionCommand(session);
        RealSession::TearDown();
    }
};

using e2e::TryToChange;
using e2e::TryToDelete;

}  // namespace

TEST_F(RealProtection, LocksHoldAgainstOthersUntilTheStop) {
    ASSERT_TRUE(e2e::WriteBytes(In("tools.lsp"), "(defun c:t ())\r\n"));
    ASSERT_TRUE(e2e::WriteBytes(In("menu.mnl"), "(princ)\r\n"));
    ProtectionCommand(session);
    ASSERT_TRUE(session.State.ProtectionActive);
    EXPECT_EQ(view.lines.back(), "保护完成.");

    for (const char* name : {"acad.lsp", "acad.mnl", "acad2008.lsp", "tools.lsp", "menu.mnl"}) {
        const e2e::ChangeAttempts a = TryToChange(In(name));
        EXPECT_EQ(a.write, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << name;
        EXPECT_EQ(a.rename, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << name;
        EXPECT_EQ(TryToDelete(In(name)), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << name;
    }

    ProtectionCommand(session);
    EXPECT_FALSE(session.State.ProtectionActive);
    for (const char* name : {"acad2008.lsp", "tools.lsp", "menu.mnl"}) {
        // An exclusive open succeeds only when this process holds no handle.
        EXPECT_TRUE(e2e::HoldExclusively(In(name)).Valid()) << name;
        const e2e::ChangeAttempts a = TryToChange(In(name));
        EXPECT_EQ(a.write, 0u) << name;
        EXPECT_EQ(a.rename, 0u) << name;
    }
    for (const char* gone : {"acad.lsp", "acad2008doc.lsp", "acaddoc.lsp", "acad.mnl"})
        EXPECT_FALSE(e2e::ReadBytes(In(gone))) << gone;
    EXPECT_EQ(e2e::ReadBytes(In("acad2008.lsp")), std::optional<std::string>(""));
    EXPECT_EQ(TryToDelete(In("tools.lsp")), 0u);
}

TEST_F(RealProtection, GuardFilesHoldTheCatalogueInCodePage936) {
    ProtectionCommand(session);
    EXPECT_EQ(
        e2e::ReadBytes(In("acad2008.lsp")),
        std::optional<std::string>("(setq acad2008_lsp 1)(vl-bb-set 'acad2008_lsp 1)(princ)\r\n"));
    EXPECT_EQ(e2e::ReadBytes(In("acaddoc.lsp")),
              std::optional<std::string>("(setq acaddoc_lsp 1)(princ)\r\n"));
    const std::string mnl = e2e::ReadBytes(In("acad.mnl")).value_or("");
    // "acad2008.lsp 保护中" and "发现acad2008.lsp，请注意!" in GBK.
    const std::string first =
        "(print)(if (or (= acad2008_lsp 1)(= (vl-bb-ref 'acad2008_lsp) 1))(princ "
        "\"acad2008.lsp \xB1\xA3\xBB\xA4\xD6\xD0\")(princ "
        "\"\xB7\xA2\xCF\xD6"
        "acad2008.lsp\xA3\xAC\xC7\xEB\xD7\xA2\xD2\xE2!\"))";
    EXPECT_EQ(mnl.substr(0, first.size()), first);
    EXPECT_EQ(mnl, plat::win32::ToGbk(session.State.Installs[0].GuardAcadMnl.Content) + "\r\n");
    EXPECT_EQ(mnl.substr(mnl.size() - 9), "(princ)\r\n");
}

TEST_F(RealProtection, ForeignFileHeldForWritingEndsTheStartAndTheStopCleansUp) {
    ASSERT_TRUE(e2e::WriteBytes(In("acaddoc.lsp"), "(virus)"));
    plat::win32::FileHandle other = e2e::HoldExclusively(In("acaddoc.lsp"));
    ASSERT_TRUE(other.Valid());
    EXPECT_THROW(ProtectionCommand(session), plat::Error);
    other.Close();
    EXPECT_TRUE(session.State.ProtectionActive);

    ProtectionCommand(session);
    EXPECT_EQ(e2e::ReadBytes(In("acad2008.lsp")), std::optional<std::string>(""));
    EXPECT_FALSE(e2e::ReadBytes(In("acad.lsp")));
    EXPECT_EQ(e2e::ReadBytes(In("acaddoc.lsp")), std::optional<std::string>("(virus)"));
    const std::string log = e2e::ReadBytes(session.Log.LogFileName()).value_or("");
    EXPECT_NE(log.find("CreateFile->\"" + plat::win32::ToGbk(In("acad2008.lsp")) + "\" "),
              std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 23), "VireRavuzar Stop->\"\" \r\n");
}

TEST_F(RealProtection, LogIsAppendedAsCodePage936Text) {
    ASSERT_TRUE(e2e::WriteBytes(session.Log.LogFileName(), "earlier text without a break"));
    session.Log.AddLog("FileExists", "C:\\支持\\acad.lsp");
    ASSERT_TRUE(session.Log.FlushLog());
    const std::string log = e2e::ReadBytes(session.Log.LogFileName()).value_or("");
    const std::string stamp = sys.Clock.DateTimeStamp();
    EXPECT_EQ(log, "earlier text without a break\r\n\r\n" + plat::win32::ToGbk(stamp) +
                       " : FileExists->\"C:\\\xD6\xA7\xB3\xD6\\acad.lsp\" \r\n");

    // Held by another program: the records wait for the next flush.
    plat::win32::FileHandle other = e2e::HoldExclusively(session.Log.LogFileName());
    ASSERT_TRUE(other.Valid());
    session.Log.AddLog("second", "");
    EXPECT_FALSE(session.Log.FlushLog());
    other.Close();
    EXPECT_TRUE(session.Log.FlushLog());
    const std::string after = e2e::ReadBytes(session.Log.LogFileName()).value_or("");
    EXPECT_EQ(after.substr(log.size()),
              "\r\n" + plat::win32::ToGbk(stamp) + " : second->\"\" \r\n");
}
