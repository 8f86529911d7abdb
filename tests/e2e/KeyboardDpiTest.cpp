// Keyboard use of the main window and the dialog, and the layout at high DPI.
#include <gtest/gtest.h>

#include "settings/Options.h"
#include "tests/common/Harness.h"

using namespace e2e;
using Lines = std::vector<std::string>;

namespace {

std::string FocusName(DWORD pid) {
    HWND f = FocusedWindow(pid);
    if (!f) return "<none>";
    wchar_t cls[32] = {};
    GetClassNameW(f, cls, 32);
    return _wcsicmp(cls, L"Edit") == 0 ? "<memo>" : WindowText(f);
}

// A key pressed on the focused control, through the program's message loop.
void PressKey(DWORD pid, WPARAM key) { PostKey(FocusedWindow(pid), key); }

struct Keyboard : ::testing::Test {
    void SetUp() override {
        ClearStoredOptions();
        Registry::DeleteTree(kAutoCadKey);
        work = TempFolder("tovrane-e2e-keys");
    }
    void TearDown() override { RemoveTree(work); }
    std::string work;
};

}  // namespace

TEST_F(Keyboard, TabVisitsEveryControlInOrder) {
    App app({work, {}});
    HWND w = app.Window();
    ASSERT_TRUE(w);
    SetForegroundWindow(w);
    ASSERT_TRUE(WaitFor([&] { return FocusName(app.Pid()) == "开启ACADDOC保护"; }));

    // Collapsed: Tab stays among the visible controls.
    PressKey(app.Pid(), VK_TAB);
    EXPECT_TRUE(WaitFor([&] { return FocusName(app.Pid()) == "<memo>"; }));
    PressKey(app.Pid(), VK_TAB);
    EXPECT_TRUE(WaitFor([&] { return FocusName(app.Pid()) == "开启ACADDOC保护"; }));

    app.Press(">");
    ASSERT_TRUE(WaitFor([&] { return app.Width() == 703; }));
    SetFocus(nullptr);
    const Lines order = {"开启ACADDOC保护",
                         "<memo>",
                         "快速简易杀毒",
                         "恢复误杀文件",
                         "随系统启动",
                         "启动后自动开启保护",
                         "应用",
                         "保护时主动杀毒",
                         "启动保护后自动隐藏",
                         "插入U盘时自动处理",
                         "显示 CAD信息",
                         "退 出 程 序",
                         "查看日志文件",
                         "关于本软件",
                         "开启ACADDOC保护"};
    // ">" took the focus with the click; it is no tab stop, so Tab leaves it
    // for the first control.
    Lines seen;
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string before = FocusName(app.Pid());
        PressKey(app.Pid(), VK_TAB);
        WaitFor([&] { return FocusName(app.Pid()) != before; }, std::chrono::milliseconds(2000));
        seen.push_back(FocusName(app.Pid()));
    }
    EXPECT_EQ(seen, order);

    // Space presses the focused button: here "关于本软件" is past, "开启..." has it.
    PressKey(app.Pid(), VK_SPACE);
    EXPECT_TRUE(app.WaitForMessage("没有找到AUTOCAD程序.无法执行保护."));
}

TEST_F(Keyboard, DialogAnswersEnterAndEsc) {
    App app({work, {}});
    ASSERT_TRUE(app.Window());
    app.Press("快速简易杀毒");
    HWND dialog = app.WaitForDialog("注意");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(WaitFor([&] { return FocusName(app.Pid()) == "确定并开始杀毒"; }));
    PressKey(app.Pid(), VK_TAB);
    EXPECT_TRUE(WaitFor([&] { return FocusName(app.Pid()) == "取消此次操作"; }));
    PressKey(app.Pid(), VK_TAB);
    EXPECT_TRUE(WaitFor([&] { return FocusName(app.Pid()) == "推荐专杀工具"; }));
    PressKey(app.Pid(), VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));
    EXPECT_EQ(app.Messages().size(), 6u);  // cancelled

    app.Press("快速简易杀毒");
    ASSERT_TRUE(app.WaitForDialog("注意"));
    ASSERT_TRUE(WaitFor([&] { return FocusName(app.Pid()) == "确定并开始杀毒"; }));
    PressKey(app.Pid(), VK_RETURN);
    EXPECT_TRUE(app.WaitForMessage("没有找到AUTOCAD程序.快速杀毒中止."));
}

namespace {
struct HighDpi : Keyboard, ::testing::WithParamInterface<int> {
    void SetUp() override {
        Keyboard::SetUp();
        Registry::SetDword("Control Panel\\Desktop", "LogPixels", static_cast<DWORD>(GetParam()));
    }
    void TearDown() override {
        Registry::SetDword("Control Panel\\Desktop", "LogPixels", 96);
        Keyboard::TearDown();
    }
};

SIZE ClientSize(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return {r.right, r.bottom};
}
}  // namespace

TEST_P(HighDpi, LayoutScalesWithTheSystemDpi) {
    const int dpi = GetParam();
    App app({work, {}});
    HWND w = app.Window();
    ASSERT_TRUE(w);
    auto px = [dpi](int v) { return MulDiv(v, dpi, 96); };
    EXPECT_EQ(app.Width(), px(500));
    const SIZE button = ClientSize(FindChild(w, "开启ACADDOC保护"));
    EXPECT_EQ(button.cx, px(129));
    EXPECT_EQ(button.cy, px(25));
    // The design's height, one step taller for each option beyond four.
    EXPECT_EQ(ClientSize(w).cy, px(353 + 24 * (static_cast<int>(kOptionCount) - 4)));
    app.Press(">");
    EXPECT_TRUE(WaitFor([&] { return app.Width() == px(500) + px(203); }));
    EXPECT_EQ(ClientSize(FindChild(w, "快速简易杀毒")).cx, px(179));
}

INSTANTIATE_TEST_SUITE_P(Dpi, HighDpi, ::testing::Values(96, 144, 192));
