// The tray icon wrapper with the shell's answer replaced: an add that fails
// (Explorer busy at log-on) is kept as a wish and tried again, the window is
// never hidden while no icon is in the tray, and the callback is read in the
// format the shell agreed to.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "app/Controls.h"
#include "platform/win32/TrayIcon.h"

using plat::win32::TrayIcon;

namespace {

struct Shell {
    int refuseAdds = 0;        // the next adds that fail
    bool oldShell = false;     // refuses NOTIFYICON_VERSION_4
    std::vector<DWORD> calls;  // NIM_ADD / NIM_DELETE / NIM_SETVERSION as the wrapper made them
} shell;

BOOL WINAPI FakeNotify(DWORD message, PNOTIFYICONDATAW data) {
    shell.calls.push_back(message);
    if (!data || data->cbSize != sizeof(NOTIFYICONDATAW)) return FALSE;
    if (message == NIM_ADD && shell.refuseAdds > 0) {
        --shell.refuseAdds;
        return FALSE;
    }
    if (message == NIM_SETVERSION)
        return !shell.oldShell && data->uVersion == NOTIFYICON_VERSION_4 &&
               data->uID == kTrayIconId;
    return TRUE;
}

struct TrayWrapper : ::testing::Test {
    void SetUp() override {
        shell = Shell{};
        window = CreateWindowExW(0, L"STATIC", L"tray test", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(window);
        ShowWindow(window, SW_SHOW);
        tray.Init(window, kTrayIconId, WM_TRAY_NOTIFY, LoadIconW(nullptr, IDI_APPLICATION),
                  L"Tovrane");
    }
    void TearDown() override {
        tray.Hide();
        DestroyWindow(window);
    }
    bool Visible() const { return IsWindowVisible(window) != 0; }

    HWND window = nullptr;
    TrayIcon tray{FakeNotify};
};

}  // namespace

TEST_F(TrayWrapper, RefusedAddKeepsTheWindowAndIsTriedAgain) {
    shell.refuseAdds = 2;
    EXPECT_FALSE(tray.HideWindowToTray(window));
    EXPECT_TRUE(Visible());
    EXPECT_TRUE(tray.Wanted());
    EXPECT_FALSE(tray.InTray());

    EXPECT_FALSE(tray.Retry());  // the timer's first try: still refused
    EXPECT_TRUE(tray.Retry());
    EXPECT_TRUE(tray.InTray());
    EXPECT_TRUE(tray.Retry());  // nothing more to do once it is there
    // The version is asked for once the add succeeds.
    EXPECT_EQ(shell.calls, (std::vector<DWORD>{NIM_ADD, NIM_ADD, NIM_ADD, NIM_SETVERSION}));

    EXPECT_TRUE(tray.HideWindowToTray(window));
    EXPECT_FALSE(Visible());
}

TEST_F(TrayWrapper, ExplorerRestartAddsTheIconAgainOnlyWhileItIsWanted) {
    EXPECT_TRUE(tray.HideWindowToTray(window));
    EXPECT_FALSE(Visible());
    shell.refuseAdds = 1;  // the new Explorer is not ready at once
    EXPECT_FALSE(tray.Restore());
    EXPECT_FALSE(tray.InTray());
    EXPECT_TRUE(tray.Retry());

    tray.Hide();  // the window came back: no icon wanted
    EXPECT_FALSE(tray.Wanted());
    shell.calls.clear();
    EXPECT_FALSE(tray.Restore());
    EXPECT_FALSE(tray.Retry());
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(TrayWrapper, CallbackIsReadInTheFormatTheShellAgreedTo) {
    using Request = TrayIcon::Request;
    const LPARAM id = static_cast<LPARAM>(kTrayIconId) << 16;
    const WPARAM point = MAKEWPARAM(1003, 745);
    const struct {
        const char* what;
        bool oldShell;
        WPARAM wp;
        LPARAM lp;
        Request request;
    } cases[] = {
        {"click", false, point, id | NIN_SELECT, Request::Select},
        {"Enter or Space", false, point, id | NIN_KEYSELECT, Request::Select},
        {"right click or menu key", false, point, id | WM_CONTEXTMENU, Request::Menu},
        {"the mouse message before the click's", false, point, id | WM_LBUTTONUP, Request::None},
        {"the mouse message before the menu's", false, point, id | WM_RBUTTONUP, Request::None},
        {"old shell: click", true, kTrayIconId, WM_LBUTTONUP, Request::Select},
        {"old shell: right click", true, kTrayIconId, WM_RBUTTONUP, Request::Menu},
        {"old shell: mouse move", true, kTrayIconId, WM_MOUSEMOVE, Request::None},
    };
    for (const auto& c : cases) {
        shell = Shell{};
        shell.oldShell = c.oldShell;
        TrayIcon icon{FakeNotify};
        icon.Init(window, kTrayIconId, WM_TRAY_NOTIFY, LoadIconW(nullptr, IDI_APPLICATION),
                  L"Tovrane");
        ASSERT_TRUE(icon.Show()) << c.what;
        const TrayIcon::Event e = icon.Decode(c.wp, c.lp);
        EXPECT_EQ(e.request, c.request) << c.what;
        if (!c.oldShell) {
            // Version 4 gives the point in wParam, in screen coordinates.
            EXPECT_EQ(e.point.x, 1003) << c.what;
            EXPECT_EQ(e.point.y, 745) << c.what;
        }
    }
}
