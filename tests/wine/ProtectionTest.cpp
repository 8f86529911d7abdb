// Protection on the real Win32 platform: real files, real deny-write sharing.
#include <windows.h>

#include <gtest/gtest.h>

#include "log/ActivityLog.h"
#include "protection/Protection.h"
#include "tests/wine/RealSession.h"

using plat::win32::Widen;

namespace {

struct RealProtection : RealSession {
    void TearDown() override {
        if (session.State.ProtectionActive) ProtectionCommand(session);
        RealSession::TearDown();
    }
};

// What another program gets when it tries to change the file: the error of
// an open for writing and a rename.
struct Attempts {
    DWORD write, rename;
};
Attempts TryToChange(const std::string& path) {
    const std::wstring p = Widen(path);
    Attempts a{};
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    a.write = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    const std::wstring moved = p + L".moved";
    a.rename = MoveFileW(p.c_str(), moved.c_str()) ? 0 : GetLastError();
    if (a.rename == 0) MoveFileW(moved.c_str(), p.c_str());
    return a;
}

DWORD TryToDelete(const std::string& path) {
    return DeleteFileW(Widen(path).c_str()) ? 0 : GetLastError();
}

}  // namespace

TEST_F(RealProtection, LocksHoldAgainstOthersUntilTheStop) {
    ASSERT_TRUE(e2e::WriteBytes(In("tools.lsp"), "(defun c:t ())\r\n"));
    ASSERT_TRUE(e2e::WriteBytes(In("menu.mnl"), "(princ)\r\n"));
    ProtectionCommand(session);
    ASSERT_TRUE(session.State.ProtectionActive);
    EXPECT_EQ(view.lines.back(), "保护完成.");

    for (const char* name : {"acad.lsp", "acad.mnl", "acad2008.lsp", "tools.lsp", "menu.mnl"}) {
        const Attempts a = TryToChange(In(name));
        EXPECT_EQ(a.write, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << name;
        EXPECT_EQ(a.rename, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << name;
        EXPECT_EQ(TryToDelete(In(name)), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << name;
    }

    ProtectionCommand(session);
    EXPECT_FALSE(session.State.ProtectionActive);
    for (const char* name : {"acad2008.lsp", "tools.lsp", "menu.mnl"}) {
        // An exclusive open succeeds only when this process holds no handle.
        HANDLE h = CreateFileW(Widen(In(name)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << name;
        CloseHandle(h);
        const Attempts a = TryToChange(In(name));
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
    EXPECT_EQ(e2e::ReadBytes(In("acad2008.lsp")),
              std::optional<std::string>("(setq acad2008_lsp 1)(vl-bb-set 'acad2008_lsp 1)(princ)\r\n"));
    EXPECT_EQ(e2e::ReadBytes(In("acaddoc.lsp")),
              std::optional<std::string>("(setq acaddoc_lsp 1)(princ)\r\n"));
    const std::string mnl = e2e::ReadBytes(In("acad.mnl")).value_or("");
    // "acad2008.lsp 保护中" and "发现acad2008.lsp，请注意!" in GBK.
    const std::string first =
        "(print)(if (or (= acad2008_lsp 1)(= (vl-bb-ref 'acad2008_lsp) 1))(princ "
        "\"acad2008.lsp \xB1\xA3\xBB\xA4\xD6\xD0\")(princ "
        "\"\xB7\xA2\xCF\xD6" "acad2008.lsp\xA3\xAC\xC7\xEB\xD7\xA2\xD2\xE2!\"))";
    EXPECT_EQ(mnl.substr(0, first.size()), first);
    EXPECT_EQ(mnl, plat::win32::ToGbk(session.State.Installs[0].GuardAcadMnl.Content) + "\r\n");
    EXPECT_EQ(mnl.substr(mnl.size() - 9), "(princ)\r\n");
}

TEST_F(RealProtection, ForeignFileHeldForWritingEndsTheStartAndTheStopCleansUp) {
    ASSERT_TRUE(e2e::WriteBytes(In("acaddoc.lsp"), "(virus)"));
    HANDLE other = CreateFileW(Widen(In("acaddoc.lsp")).c_str(), GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_THROW(ProtectionCommand(session), plat::Error);
    CloseHandle(other);
    EXPECT_TRUE(session.State.ProtectionActive);

    ProtectionCommand(session);
    EXPECT_EQ(e2e::ReadBytes(In("acad2008.lsp")), std::optional<std::string>(""));
    EXPECT_FALSE(e2e::ReadBytes(In("acad.lsp")));
    EXPECT_EQ(e2e::ReadBytes(In("acaddoc.lsp")), std::optional<std::string>("(virus)"));
    const std::string log = e2e::ReadBytes(session.Proc.LogFileName).value_or("");
    EXPECT_NE(log.find("CreateFile->\"" + plat::win32::ToGbk(In("acad2008.lsp")) + "\" "),
              std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 23), "VireRavuzar Stop->\"\" \r\n");
}

TEST_F(RealProtection, LogIsAppendedAsCodePage936Text) {
    ASSERT_TRUE(e2e::WriteBytes(session.Proc.LogFileName, "earlier text without a break"));
    AddLog(session, "FileExists", "C:\\支持\\acad.lsp");
    ASSERT_TRUE(FlushLog(session, session.Proc.LogFileName));
    const std::string log = e2e::ReadBytes(session.Proc.LogFileName).value_or("");
    const std::string stamp = clock.DateTimeStamp();
    EXPECT_EQ(log, "earlier text without a break\r\n\r\n" + plat::win32::ToGbk(stamp) +
                       " : FileExists->\"C:\\\xD6\xA7\xB3\xD6\\acad.lsp\" \r\n");

    // Held by another program: the records wait for the next flush.
    HANDLE other = CreateFileW(Widen(session.Proc.LogFileName).c_str(), GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    AddLog(session, "second", "");
    EXPECT_FALSE(FlushLog(session, session.Proc.LogFileName));
    CloseHandle(other);
    EXPECT_TRUE(FlushLog(session, session.Proc.LogFileName));
    const std::string after = e2e::ReadBytes(session.Proc.LogFileName).value_or("");
    EXPECT_EQ(after.substr(log.size()), "\r\n" + plat::win32::ToGbk(stamp) + " : second->\"\" \r\n");
}
