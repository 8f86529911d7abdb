// Quick kill and restore through the real window and its confirmation dialog.
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"

using namespace e2e;
using plat::win32::Widen;
using Lines = std::vector<std::string>;

namespace {

const Lines kWarning = {"    本杀毒仅为保证免疫工作需要而设的简单杀毒，不能保证杀毒效果彻",
                        "",
                        "底，也不能保证杀毒后AUTOCAD或其扩展应用均能顺利加载。建议用户使用",
                        "",
                        "本软件前先用其他专业CAD杀毒软件进行全面查杀，确保CAD无毒后再运行",
                        "",
                        "免疫保护。如遇到AUTOCAD或其扩展应用不能顺利加载的情况，可尝试\"开",
                        "",
                        "启Acaddoc保护\"后再启动CAD，或者点击[恢复误杀文件] 按钮进行恢复。",
                        "",
                        "本窗体下方按钮提供了网上一些CAD病毒专杀工具的信息，需要的用户可以",
                        "",
                        "自行下载试用，但本工具不对有关第三方工具负责。",
                        "",
                        "    是否确定继续进行此次杀毒？"};

struct CleanupWindow : ::testing::Test {
    void SetUp() override {
        ClearStoredOptions();
        Registry::DeleteTree(kAutoCadKey);
        work = TempFolder("tovrane-e2e-clean");
        support = TempFolder("tovrane-e2e-用户支持");
        program = TempFolder("tovrane-e2e-程序");
        Registry::SeedProfile("R17.1\\ACAD-6001:804\\Profiles\\<<未命名配置>>", support + "\\acad",
                              support + ";;" + program + "\\AutoCAD 2008\\..;" + program + ";");
        WriteBytes(support + "\\acaddoc.lsp", "(virus)\r\n");
        WriteBytes(program + "\\acad2008.lsp", "(autodesk)\r\n");
        WriteBytes(program + "\\acad.fas", "FAS4");
    }
    void TearDown() override {
        Registry::DeleteTree(kAutoCadKey);
        for (const std::string& d : {work, support, program}) RemoveTree(d);
    }
    // Presses "快速简易杀毒" and waits for the dialog.
    HWND OpenDialog(App& app) {
        app.Press("快速简易杀毒");
        return app.WaitForDialog("注意");
    }

    std::string work, support, program;
};

std::string FocusText(DWORD pid) {
    HWND focus = FocusedWindow(pid);
    return focus ? WindowText(focus) : "";
}

}  // namespace

TEST_F(CleanupWindow, DialogWarnsAndCancellingDoesNothing) {
    App app({work, {}});
    ASSERT_TRUE(app.Window());
    HWND dialog = OpenDialog(app);
    ASSERT_TRUE(dialog);
    HWND memo = GetWindow(dialog, GW_CHILD);
    EXPECT_EQ(text::SplitLines(WindowText(memo)), kWarning);
    RECT rc;
    GetClientRect(dialog, &rc);
    EXPECT_EQ(rc.right, 471);
    EXPECT_EQ(rc.bottom, 290);
    EXPECT_TRUE(WaitFor([&] { return FocusText(app.Pid()) == "确定并开始杀毒"; }));
    EXPECT_FALSE(IsWindowEnabled(app.Window()));

    // The download button leaves the dialog open.
    Click(FindChild(dialog, "推荐专杀工具"));
    Click(FindChild(dialog, "取消此次操作"));
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));
    EXPECT_TRUE(IsWindowEnabled(app.Window()));

    // The close box cancels too.
    dialog = OpenDialog(app);
    ASSERT_TRUE(dialog);
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));

    EXPECT_EQ(app.Messages().size(), 6u);  // the welcome text only
    EXPECT_FALSE(ReadBytes(work + "\\Log.txt"));
    EXPECT_EQ(ReadBytes(support + "\\acaddoc.lsp"), std::optional<std::string>("(virus)\r\n"));
}

TEST_F(CleanupWindow, KillMovesSuspectsAsideAndRestoreBringsThemBackAfterARestart) {
    {
        App app({work, {}});
        ASSERT_TRUE(app.Window());
        HWND dialog = OpenDialog(app);
        ASSERT_TRUE(dialog);
        HWND ok = FindChild(dialog, "确定并开始杀毒");
        ASSERT_TRUE(ok);
        Click(ok);
        EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));
        ASSERT_TRUE(app.WaitForMessage("已处理3个病毒文件。"))
            << ::testing::PrintToString(app.Messages());
        const Lines lines = app.Messages();
        EXPECT_EQ(Lines(lines.end() - 7, lines.end()),
                  (Lines{"搜索目录:" + program, "发现并处理文件:" + program + "\\acad.fas",
                         "发现并处理文件:" + program + "\\acad2008.lsp",
                         "搜索目录:" + program + "\\AutoCAD 2008\\..", "搜索目录:" + support,
                         "发现并处理文件:" + support + "\\acaddoc.lsp", "已处理3个病毒文件。"}));
        EXPECT_EQ(ReadBytes(support + "\\acaddoc.lsp_"), std::optional<std::string>("(virus)\r\n"));
        EXPECT_FALSE(ReadBytes(support + "\\acaddoc.lsp"));
        EXPECT_EQ(ReadBytes(program + "\\acad2008.lsp"), std::optional<std::string>(""));
        EXPECT_EQ(ReadBytes(program + "\\acad2008.lsp_"),
                  std::optional<std::string>("(autodesk)\r\n"));
        // The log is written after the total is shown.
        EXPECT_TRUE(WaitFor([&] {
            return ReadBytes(work + "\\Log.txt").value_or("").find("3 virus found.->\"\" ") !=
                   std::string::npos;
        }));
        app.Press("退 出 程 序");
        ASSERT_TRUE(app.WaitForExit());
    }
    App app({work, {}});
    ASSERT_TRUE(app.Window());
    app.Press("恢复误杀文件");
    ASSERT_TRUE(app.WaitForMessage("已还原3个备份文件。"));
    EXPECT_EQ(ReadBytes(support + "\\acaddoc.lsp"), std::optional<std::string>("(virus)\r\n"));
    EXPECT_EQ(ReadBytes(program + "\\acad2008.lsp"), std::optional<std::string>("(autodesk)\r\n"));
    EXPECT_EQ(ReadBytes(program + "\\acad.fas"), std::optional<std::string>("FAS4"));
    EXPECT_FALSE(ReadBytes(program + "\\acad2008.lsp_"));
    EXPECT_TRUE(WaitFor([&] {
        return ReadBytes(work + "\\Log.txt").value_or("").find("3 files of bakup found.->\"\" ") !=
               std::string::npos;
    }));
}

TEST_F(CleanupWindow, BusyWhileProtected) {
    App app({work, {}});
    HWND w = app.Window();
    ASSERT_TRUE(w);
    app.Press("开启ACADDOC保护");
    ASSERT_TRUE(app.WaitForCaption("停止ACADDOC保护"));
    const size_t before = app.Messages().size();
    app.Press("快速简易杀毒");
    app.Press("恢复误杀文件");
    EXPECT_TRUE(WaitFor([&] { return app.Messages().size() == before + 2; }));
    const Lines lines = app.Messages();
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
              (Lines{"目前处于保护状态,无法操作.", "目前处于保护状态,无法操作."}));
    EXPECT_FALSE(app.WaitForDialog("注意", std::chrono::milliseconds(300)));
}
