// Protection pressed in the real window: guard files, real locks, Log.txt.
#include <gtest/gtest.h>

#include "platform/win32/Wide.h"
#include "tests/e2e/Harness.h"

using namespace e2e;
using plat::win32::Widen;
using Lines = std::vector<std::string>;

namespace {

struct ProtectionWindow : ::testing::Test {
    void SetUp() override {
        ClearStoredOptions();
        Registry::DeleteTree(Registry::kAutoCad);
        work = TempFolder("tovrane-e2e-protect");
        s08 = TempFolder("tovrane-e2e-2008-support");
        s10 = TempFolder("tovrane-e2e-2010-support");
        Seed("R17.1\\ACAD-6001:804\\Profiles\\<<未命名配置>>", s08, "C:\\Program Files\\AutoCAD 2008\\support");
        Seed("R18.0\\ACAD-8001:804\\Profiles\\<<未命名配置>>", s10, "C:\\Program Files\\AutoCAD 2010\\support");
        Seed("R18.0\\ACAD-8001:804\\Profiles\\天正建筑", s10, "C:\\Program Files\\AutoCAD 2010\\support");
        WriteBytes(s10 + "\\acaddoc.lsp", "(load \"acad.fas\")\r\n");
        WriteBytes(s08 + "\\tools.lsp", "(defun c:t ())\r\n");
    }
    void TearDown() override {
        Registry::DeleteTree(Registry::kAutoCad);
        for (const std::string& d : {work, s08, s10}) RemoveTree(d);
    }
    void Seed(const std::string& profile, const std::string& support, const std::string& acad) {
        Registry::SeedProfile(profile, support + "\\acad", support + ";" + acad);
    }
    static DWORD WriteError(const std::string& path) {
        HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return GetLastError();
        CloseHandle(h);
        return 0;
    }
    std::string Log() { return ReadBytes(work + "\\Log.txt").value_or(""); }

    std::string work, s08, s10;
};

const size_t kWelcomeLines = 6;

}  // namespace

TEST_F(ProtectionWindow, ToggleProtectsEveryFolderAndReleasesIt) {
    App app({work, {}});
    HWND w = app.Window();
    ASSERT_TRUE(w);
    app.Press("开启ACADDOC保护");
    ASSERT_TRUE(app.WaitForCaption("停止ACADDOC保护"));

    Lines lines = app.Messages();
    const Lines expected = {
        "本机的AutoCAD配置如下:", "AutoCAD版本\t配置名称", "AUTOCAD 2008\t<<未命名配置>>",
        "AUTOCAD 2010\t<<未命名配置>>", "AUTOCAD 2010\t天正建筑", "",
        "为AUTOCAD 2008[<<未命名配置>>]建立保护。", "已生成保护文件.", "保护完成.",
        "为AUTOCAD 2010[<<未命名配置>>]建立保护。", "发现\"" + s10 + "\\acaddoc.lsp\",请留意.",
        "生成保护文件异常.", "保护完成.", "AUTOCAD 2010:天正建筑已跳过。", "保护完成."};
    EXPECT_EQ(Lines(lines.begin() + kWelcomeLines, lines.end()), expected);

    EXPECT_EQ(ReadBytes(s08 + "\\acad2008.lsp"), std::optional<std::string>("(setq acad2008_lsp 1)(vl-bb-set 'acad2008_lsp 1)(princ)\r\n"));
    EXPECT_EQ(ReadBytes(s10 + "\\acad2010doc.lsp"), std::optional<std::string>("(setq acad2010doc_lsp 1)(princ)\r\n"));
    for (const std::string& f : {s08 + "\\acad.mnl", s08 + "\\tools.lsp", s10 + "\\acaddoc.lsp", s10 + "\\acad.lsp"})
        EXPECT_EQ(WriteError(f), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << f;
    const std::string begin = "VireRavuzar Begin->\"\" \r\n";
    ASSERT_GE(Log().size(), begin.size());
    EXPECT_EQ(Log().substr(Log().size() - begin.size()), begin);

    app.Press("停止ACADDOC保护");
    ASSERT_TRUE(app.WaitForCaption("开启ACADDOC保护"));
    lines = app.Messages();
    EXPECT_EQ(Lines(lines.end() - 3, lines.end()),
              (Lines{"AUTOCAD 2008:<<未命名配置>>保护已解除.", "AUTOCAD 2010:<<未命名配置>>保护已解除.",
                     "AUTOCAD 2010:天正建筑已处理"}));
    EXPECT_EQ(ReadBytes(s08 + "\\acad2008.lsp"), std::optional<std::string>(""));
    EXPECT_EQ(ReadBytes(s10 + "\\acad2010.lsp"), std::optional<std::string>(""));
    for (const std::string& f : {s08 + "\\acad.lsp", s08 + "\\acad.mnl", s10 + "\\acad2010doc.lsp"})
        EXPECT_FALSE(ReadBytes(f)) << f;
    EXPECT_EQ(ReadBytes(s10 + "\\acaddoc.lsp"), std::optional<std::string>("(load \"acad.fas\")\r\n"));
    for (const std::string& f : {s08 + "\\tools.lsp", s10 + "\\acaddoc.lsp", s10 + "\\acad2010.lsp"})
        EXPECT_EQ(WriteError(f), 0u) << f;
    const std::string stop = "VireRavuzar Stop->\"\" \r\n";
    EXPECT_EQ(Log().substr(Log().size() - stop.size()), stop);
}

TEST_F(ProtectionWindow, ExitDuringProtectionStopsItFirst) {
    App app({work, {}});
    HWND w = app.Window();
    ASSERT_TRUE(w);
    app.Press("开启ACADDOC保护");
    ASSERT_TRUE(app.WaitForCaption("停止ACADDOC保护"));
    ASSERT_TRUE(ReadBytes(s08 + "\\acaddoc.lsp"));

    app.Press("退 出 程 序");
    ASSERT_TRUE(app.WaitForExit());
    EXPECT_FALSE(ReadBytes(s08 + "\\acaddoc.lsp"));
    EXPECT_FALSE(ReadBytes(s10 + "\\acad.mnl"));
    EXPECT_EQ(ReadBytes(s08 + "\\acad2008.lsp"), std::optional<std::string>(""));
    EXPECT_EQ(WriteError(s08 + "\\tools.lsp"), 0u);
    const std::string stop = "VireRavuzar Stop->\"\" \r\n";
    EXPECT_EQ(Log().substr(Log().size() - stop.size()), stop);
}
