// The order a user sees: a command's lines are on screen before any box it
// shows, after what the user typed, and in view; the window is up before the
// banner, with nothing clicked lost.
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/Controls.h"
#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"

using namespace e2e;
using plat::win32::Widen;
using Lines = std::vector<std::string>;

namespace {

struct WindowOrder : ::testing::Test {
    void SetUp() override {
        ClearStoredOptions();
        Registry::DeleteTree(kAutoCadKey);
        work = TempFolder("tovrane-e2e-order");
        s08 = TempFolder("tovrane-e2e-order-2008");
        s10 = TempFolder("tovrane-e2e-order-2010");
        Registry::SeedProfile("R17.1\\ACAD-6001:804\\Profiles\\<<未命名配置>>", s08 + "\\acad",
                              s08 + ";C:\\Program Files\\AutoCAD 2008\\support");
        Registry::SeedProfile("R18.0\\ACAD-8001:804\\Profiles\\<<未命名配置>>", s10 + "\\acad",
                              s10 + ";C:\\Program Files\\AutoCAD 2010\\support");
    }
    void TearDown() override {
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        Registry::DeleteTree(kAutoCadKey);
        for (const std::string& d : {work, s08, s10}) RemoveTree(d);
    }
    static bool Has(const Lines& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    void Hold(const std::string& path, DWORD access, DWORD share) {
        held = CreateFileW(Widen(path).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << path;
    }

    std::string work, s08, s10;
    HANDLE held = INVALID_HANDLE_VALUE;
};

}  // namespace

TEST_F(WindowOrder, LinesOfTheCommandAreOnScreenBeforeItsBox) {
    // The error box: a file of a guard's name that another program holds for
    // writing ends the start while the second profile is handled.
    {
        ASSERT_TRUE(WriteBytes(s10 + "\\acaddoc.lsp", "(foreign)\r\n"));
        Hold(s10 + "\\acaddoc.lsp", GENERIC_WRITE, 0);
        App app({work, {}});
        ASSERT_TRUE(app.Window());
        app.Press("开启ACADDOC保护");
        HWND box = app.WaitForDialog("Tovrane");
        ASSERT_TRUE(box);
        const Lines shown = app.Messages();
        EXPECT_TRUE(Has(shown, "AUTOCAD 2010\t<<未命名配置>>"));
        EXPECT_TRUE(Has(shown, "保护完成."));  // the first profile's, before the failing one
        EXPECT_TRUE(Has(shown, "为AUTOCAD 2010[<<未命名配置>>]建立保护。"));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
        app.Press("停止ACADDOC保护");
        ASSERT_TRUE(app.WaitForCaption("开启ACADDOC保护"));
        DeleteFileW(Widen(s10 + "\\acaddoc.lsp").c_str());
    }
    // "Delete Error!": the second profile's guard cannot be removed; the first
    // profile's release line was added before it.
    {
        App app({work, {}});
        ASSERT_TRUE(app.Window());
        app.Press("开启ACADDOC保护");
        ASSERT_TRUE(app.WaitForCaption("停止ACADDOC保护"));
        Hold(s10 + "\\acaddoc.lsp", GENERIC_READ,
             FILE_SHARE_READ);  // shares the lock, not the delete
        app.Press("停止ACADDOC保护");
        HWND box = app.WaitForDialog("Tovrane");
        ASSERT_TRUE(box);
        EXPECT_NE(App::DialogText(box).find("acaddoc.lspDelete Error!"), std::string::npos);
        EXPECT_TRUE(Has(app.Messages(), "AUTOCAD 2008:<<未命名配置>>保护已解除."));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(app.WaitForCaption("开启ACADDOC保护"));
    }
}

TEST_F(WindowOrder, ClicksMadeWhileTheBannerLoadsAreCarriedOutInOrder) {
    // With Wine's browser control switched on, making the banner takes
    // seconds and fails; the window is up before it.
    App app({work, {{"WINEDLLOVERRIDES", std::string("mscoree=")}}});
    HWND w = app.Window();
    ASSERT_TRUE(w);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(w) != 0; }));
    const size_t before = app.Messages().size();
    app.Press("显示 CAD信息");
    app.Press("开启ACADDOC保护");
    ASSERT_TRUE(app.WaitForCaption("停止ACADDOC保护", 30s));
    const Lines lines = app.Messages();
    ASSERT_GE(lines.size(), before + 2);
    const Lines report = {"本机的AutoCAD配置如下:", "AutoCAD版本\t配置名称",
                          "AUTOCAD 2008\t<<未命名配置>>", "AUTOCAD 2010\t<<未命名配置>>", ""};
    // The report's own lines, then the start's (which begins with a report).
    EXPECT_EQ(Lines(lines.begin() + static_cast<long>(before),
                    lines.begin() + static_cast<long>(before) + 5),
              report);
    EXPECT_EQ(Lines(lines.begin() + static_cast<long>(before) + 5,
                    lines.begin() + static_cast<long>(before) + 10),
              report);
    EXPECT_EQ(lines[before + 10], "为AUTOCAD 2008[<<未命名配置>>]建立保护。");
    app.Press("停止ACADDOC保护");
    ASSERT_TRUE(app.WaitForCaption("开启ACADDOC保护"));
}

TEST_F(WindowOrder, LinesGoAfterTheUsersTextAndStayInView) {
    const std::string heading = "本机的AutoCAD配置如下:";
    App app({work, {}});
    HWND w = app.Window();
    ASSERT_TRUE(w);
    HWND memo = GetDlgItem(w, IDC_Memo_Msg);
    auto reports = [&] {
        const Lines lines = app.Messages();
        return std::count(lines.begin(), lines.end(), heading);
    };
    app.Press("显示 CAD信息");
    ASSERT_TRUE(WaitFor([&] { return reports() == 1; }));
    // After the report the user types over the area's last line break, which
    // leaves its length as it was, then clicks at its start.
    const LRESULT len = SendMessageW(memo, WM_GETTEXTLENGTH, 0, 0);
    SendMessageW(memo, EM_SETSEL, len - 2, len);
    for (wchar_t c : {L'a', L'b'}) PostMessageW(memo, WM_CHAR, c, 0);
    ASSERT_TRUE(WaitFor([&] { return app.Messages().back() == "ab"; }));
    ASSERT_EQ(SendMessageW(memo, WM_GETTEXTLENGTH, 0, 0), len);
    SendMessageW(memo, EM_SETSEL, 0, 0);

    const int more = 5;  // more lines than the area shows
    for (int i = 0; i < more; ++i) app.Press("显示 CAD信息");
    ASSERT_TRUE(WaitFor([&] { return reports() == 1 + more; }));
    const Lines lines = app.Messages();
    const auto typed = std::find(lines.begin(), lines.end(), "ab");
    ASSERT_NE(typed, lines.end());
    ASSERT_NE(typed + 1, lines.end());
    EXPECT_EQ(*(typed + 1), heading);  // the next line starts after the user's text
    EXPECT_EQ(std::count(lines.begin(), typed, heading), 1);
    EXPECT_EQ(lines.back(), "");

    // The area is drawn again, scrolled to its last lines.
    EXPECT_TRUE(IsWindowVisible(memo));
    EXPECT_GT(SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    const LRESULT lastText = SendMessageW(memo, EM_GETLINECOUNT, 0, 0) - 2;
    const LRESULT pos =
        SendMessageW(memo, EM_POSFROMCHAR, SendMessageW(memo, EM_LINEINDEX, lastText, 0), 0);
    RECT client;
    GetClientRect(memo, &client);
    const int y = static_cast<short>(HIWORD(pos));
    EXPECT_GE(y, 0);
    EXPECT_LT(y, client.bottom);
}

TEST_F(WindowOrder, StartupProtectionEndedByAnErrorStillLeavesAWholeWindow) {
    TOptions stored;
    stored.AutoProtect = true;
    StoreOptions(stored);
    ASSERT_TRUE(WriteBytes(s10 + "\\acaddoc.lsp", "(foreign)\r\n"));
    Hold(s10 + "\\acaddoc.lsp", GENERIC_WRITE, 0);
    const std::string link = ShellFolder(CSIDL_STARTUP) + "\\Tovrane.lnk";
    DeleteFileW(Widen(link).c_str());

    App app({work, {}});
    HWND box = app.WaitForDialog("Tovrane");
    ASSERT_TRUE(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    // What the start does once the window is on screen is done all the same:
    // the options panel is filled, and COM is there for the shortcut.
    HWND w = app.Window();
    ASSERT_TRUE(w);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(w) != 0; }));
    Click(FindChild(w, "随系统启动"));
    app.Press("应用");
    HWND done = app.WaitForDialog("Tovrane");
    ASSERT_TRUE(done);
    EXPECT_NE(App::DialogText(done).find("已设为随系统启动."), std::string::npos);
    PostMessageW(done, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(ReadBytes(link));

    CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
    app.Press("停止ACADDOC保护");
    ASSERT_TRUE(app.WaitForCaption("开启ACADDOC保护"));
    DeleteFileW(Widen(link).c_str());
    DeleteFileW(Widen(s10 + "\\acaddoc.lsp").c_str());
}
