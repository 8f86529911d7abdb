// The tray icon wrapper with the shell's answer replaced: an add that fails
// (Explorer busy at log-on) is kept as a wish and tried again, and the window
// is never hidden while no icon is in the tray.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "app/Tray.h"

namespace {

struct Shell {
    int refuseAdds = 0;          // the next adds that fail
    std::vector<DWORD> calls;    // NIM_ADD / NIM_DELETE as the wrapper made them
} shell;

BOOL WINAPI FakeNotify(DWORD message, PNOTIFYICONDATAW data) {
    shell.calls.push_back(message);
    if (!data || data->cbSize != sizeof(NOTIFYICONDATAW)) return FALSE;
    if (message == NIM_ADD && shell.refuseAdds > 0) {
        --shell.refuseAdds;
        return FALSE;
    }
    return TRUE;
}

struct TrayWrapper : ::testing::Test {
    void SetUp() override {
        shell = Shell{};
        window = CreateWindowExW(0, L"STATIC", L"tray test", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(window);
        ShowWindow(window, SW_SHOW);
        tray.Init(window, WM_APP + 1, LoadIconW(nullptr, IDI_APPLICATION), L"Tovrane");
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
    EXPECT_EQ(shell.calls, (std::vector<DWORD>{NIM_ADD, NIM_ADD, NIM_ADD}));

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
