// The main window, the installation report and the single instance, through
// the real program's windows.
#include <gtest/gtest.h>

#include "tests/common/Harness.h"

using namespace e2e;
using Lines = std::vector<std::string>;

namespace {

const Lines kWelcome = {
    "欢迎使用ACADDOC病毒防护工具，本软件通过锁死易被病毒感染的CAD文件。",
    "防止以ACADDOC为主的文件病毒传播，并可以根据用户要求主动删除新发现",
    "的ACADDOC病毒，本软件适用多个版本的AutoCAD，2006-2010都测试过。",
    "其他版本尚无法逐一测试，请用户见谅。",
    "",
    "点击左上方按钮开始进入保护。点击右上方按钮可显示选项。",
};

void SeedProfile(const std::string& release, const std::string& product, const std::string& profile,
                 const std::string& menu, const std::string& acad) {
    Registry::SeedProfile(release + "\\" + product + "\\Profiles\\" + profile, menu, acad);
}

struct MainWindow : ::testing::Test {
    void SetUp() override {
        ClearStoredOptions();
        Registry::DeleteTree(kAutoCadKey);
        work = TempFolder("tovrane-e2e");
    }
    void TearDown() override { Registry::DeleteTree(kAutoCadKey); }

    std::string work;
};

int Width(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r.right - r.left;
}

}  // namespace

TEST_F(MainWindow, OpensCollapsedWithEveryControlAndTheWelcomeText) {
    App app({work, {}});
    HWND w = app.Window();
    ASSERT_TRUE(w);
    EXPECT_EQ(Width(w), 500);
    RECT r;
    GetWindowRect(w, &r);  // centred on the screen
    EXPECT_NEAR(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2, 1);
    EXPECT_NEAR(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2, 1);
    for (const char* caption :
         {"开启ACADDOC保护", "快速简易杀毒", "恢复误杀文件", "设置", "随系统启动",
          "启动后自动开启保护", "应用", "保护时主动杀毒", "启动保护后自动隐藏", "插入U盘时自动处理",
          "显示 CAD信息", "退 出 程 序", "查看日志文件", "关于本软件", ">"})
        EXPECT_TRUE(FindChild(w, caption)) << caption;
    EXPECT_EQ(app.Messages(), kWelcome);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(w) != 0; }));

    // ">" opens the options panel and closes it again.
    app.Press(">");
    EXPECT_TRUE(WaitFor([&] { return Width(w) == 703; }));
    app.Press(">");
    EXPECT_TRUE(WaitFor([&] { return Width(w) == 500; }));
}

TEST_F(MainWindow, ReportListsEveryProfileOfTheRegistry) {
    SeedProfile(
        "R17.1", "ACAD-6001:804", "<<未命名配置>>",
        "%USERPROFILE%\\Application Data\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support\\acad",
        "%USERPROFILE%\\Application Data\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support;"
        "C:\\Program Files\\AutoCAD 2008\\support");
    SeedProfile("R18.0", "ACAD-8001:804", "<<未命名配置>>", "C:\\cad\\support\\acad",
                "C:\\Program Files\\AutoCAD 2010\\support");
    SeedProfile("R18.0", "ACAD-8001:804", "天正建筑", "C:\\cad\\support\\acad",
                "C:\\Program Files\\AutoCAD 2010\\support");
    App app({work, {}});
    ASSERT_TRUE(app.Window());
    app.Press("显示 CAD信息");
    ASSERT_TRUE(app.WaitForMessage("AUTOCAD 2010\t天正建筑", kWelcome.size()));
    Lines expected = kWelcome;
    for (const char* line :
         {"本机的AutoCAD配置如下:", "AutoCAD版本\t配置名称", "AUTOCAD 2008\t<<未命名配置>>",
          "AUTOCAD 2010\t<<未命名配置>>", "AUTOCAD 2010\t天正建筑", ""})
        expected.push_back(line);
    EXPECT_TRUE(WaitFor([&] { return app.Messages() == expected; }));
    EXPECT_EQ(app.Messages(), expected);
}

TEST_F(MainWindow, ReportWithoutAutoCadSaysSoEachTime) {
    App app({work, {{"USERPROFILE", std::nullopt}}});
    ASSERT_TRUE(app.Window());
    app.Press("显示 CAD信息");
    app.Press("显示 CAD信息");
    Lines expected = kWelcome;
    for (int i = 0; i < 2; ++i) {
        expected.push_back("本机的AutoCAD配置如下:");
        expected.push_back("尚未安装AutoCAD.");
    }
    EXPECT_TRUE(WaitFor([&] { return app.Messages() == expected; }));
    EXPECT_EQ(app.Messages(), expected);
}

TEST_F(MainWindow, NonTextValueEndsTheCommandInTheErrorBoxAndTheProgramGoesOn) {
    const std::string p = std::string(kAutoCadKey) + "\\R17.1\\ACAD-6001:804\\Profiles\\p";
    Registry::SetDword(p + "\\General Configuration", "MenuFile", 7);
    App app({work, {}});
    ASSERT_TRUE(app.Window());
    app.Press("显示 CAD信息");
    HWND box = app.WaitForDialog("Tovrane");
    ASSERT_TRUE(box);
    EXPECT_NE(App::DialogText(box).find("Invalid data type for 'MenuFile'"), std::string::npos)
        << App::DialogText(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    EXPECT_EQ(app.Messages(), kWelcome);  // nothing printed by the failed command

    Registry::SetString(p + "\\General Configuration", "MenuFile", "C:\\s\\acad");
    app.Press("显示 CAD信息");
    EXPECT_TRUE(app.WaitForMessage("\tp", kWelcome.size()));
}

TEST_F(MainWindow, SecondStartBringsTheFirstToViewAndEnds) {
    App first({work, {}});
    HWND w = first.Window();
    ASSERT_TRUE(w);
    ShowWindow(w, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(w) != 0; }));

    App second({work, {}});
    ASSERT_TRUE(second.WaitForExit(15s));
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_TRUE(WaitFor([&] { return !IsIconic(w) && IsWindowVisible(w); }));
    // The second copy never showed a window of its own.
    EXPECT_EQ(first.Messages(), kWelcome);
}

TEST_F(MainWindow, ExitButtonEndsTheProgram) {
    App app({work, {}});
    ASSERT_TRUE(app.Window());
    app.Press("退 出 程 序");
    EXPECT_TRUE(app.WaitForExit());
    EXPECT_EQ(app.ExitCode(), 0u);
}
