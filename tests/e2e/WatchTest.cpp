// Protection's watch in the real program: this test program is the other
// process that writes start-up files into the guarded folders.
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/Controls.h"
#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"
#include "tests/common/WineOnly.h"

using namespace e2e;
using plat::win32::ToGbk;
using plat::win32::Widen;
using Lines = std::vector<std::string>;

namespace {

// Two profiles are seeded, 2008 and 2010, each with its own temporary support folder, so the watch
// covers two folders at once.
struct WatchWindow : ::testing::Test {
    void SetUp() override {
        ClearStoredOptions();
        Registry::DeleteTree(kAutoCadKey);
        work = TempFolder("tovrane-e2e-watch");
        s08 = TempFolder("tovrane-e2e-watch-2008");
        s10 = TempFolder("tovrane-e2e-watch-2010");
        Registry::SeedProfile("R17.1\\ACAD-6001:804\\Profiles\\<<未命名配置>>", s08 + "\\acad",
                              s08 + ";C:\\Program Files\\AutoCAD 2008\\support");
        Registry::SeedProfile("R18.0\\ACAD-8001:804\\Profiles\\<<未命名配置>>", s10 + "\\acad",
                              s10 + ";C:\\Program Files\\AutoCAD 2010\\support");
    }
    void TearDown() override {
        // The program is ended first, so it lets go of the folders before they are removed.
        app.reset();
        ClearStoredOptions();
        DeleteFileW(Widen(ShellFolder(CSIDL_STARTUP) + "\\Tovrane.lnk").c_str());
        Registry::DeleteTree(kAutoCadKey);
        for (const std::string& d : {work, s08, s10}) RemoveTree(d);
    }
    void Protect() {
        app = std::make_unique<App>(App::Options{work, {}});
        ASSERT_TRUE(app->Window());
        app->Press("开启ACADDOC保护");
        ASSERT_TRUE(app->WaitForCaption("停止ACADDOC保护"));
    }
    // A file counts as handled when the program reports it, its name is gone and the same name
    // with _ appended exists, meaning it was renamed aside rather than deleted.
    bool Moved(const std::string& path) {
        return app->WaitForMessage("发现并处理文件:" + path) && !ReadBytes(path) &&
               ReadBytes(path + "_");
    }
    std::string Log() { return ReadBytes(work + "\\Log.txt").value_or(""); }
    // Counts exact matching lines, so a message the program repeats shows up as more than one.
    size_t Count(const std::string& line) {
        const Lines lines = app->Messages();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }

    std::string work, s08, s10;
    std::unique_ptr<App> app;
};

}  // namespace

TEST_F(WatchWindow, StartupFilesCreatedDuringProtectionAreMovedAsideAndOthersLeftAlone) {
    Protect();
    // The ordinary files are written first and checked at the end, to show the watch saw them and
    // left them.
    for (const char* name : {"mytool.lsp", "图1.dwg", "logo.gif"})
        ASSERT_TRUE(WriteBytes(s08 + "\\" + name, "x"));
    const Lines names = {"acaddoc.fas", "acad.vlx",    "acad2008doc.fas", "acad2008.vlx",
                         "acadapp.lsp", "acadiso.lsp", "cad.fas"};
    for (const std::string& name : names) {
        const std::string path = s08 + "\\" + name;
        ASSERT_TRUE(WriteBytes(path, "(virus)"));
        EXPECT_TRUE(Moved(path)) << name;
        // The log is in GBK, so the expected entry is converted before the search.
        EXPECT_NE(Log().find(ToGbk("KillFile->\"" + path + "\"")), std::string::npos) << name;
    }
    const std::string other = s10 + "\\acad2010doc.fas";
    ASSERT_TRUE(WriteBytes(other, "FAS4-FILE"));
    EXPECT_TRUE(Moved(other));
    // Handled in order: those written first were looked at and left.
    for (const char* name : {"mytool.lsp", "图1.dwg", "logo.gif"})
        EXPECT_TRUE(ReadBytes(s08 + "\\" + name)) << name;

    app->Press("停止ACADDOC保护");
    ASSERT_TRUE(app->WaitForCaption("开启ACADDOC保护"));
    // Only messages after this index are searched, so the earlier report for the same name cannot
    // match; 1.5 s without one counts as not handled.
    const size_t before = app->Messages().size();
    ASSERT_TRUE(WriteBytes(s08 + "\\acaddoc.fas", "(after the stop)"));
    EXPECT_FALSE(app->WaitForMessage("发现并处理文件:" + s08 + "\\acaddoc.fas", before,
                                     std::chrono::milliseconds(1500)));
    EXPECT_EQ(ReadBytes(s08 + "\\acaddoc.fas"), std::optional<std::string>("(after the stop)"));
}

TEST_F(WatchWindow, ACompiledVariantThereAtTheStartIsReportedAndLeft) {
    ASSERT_TRUE(WriteBytes(s08 + "\\acaddoc.fas", "FAS4-FILE"));
    Protect();
    // A file already there when protection starts must be reported exactly once and not moved.
    EXPECT_EQ(Count("发现\"" + s08 + "\\acaddoc.fas\",请留意."), 1u);
    EXPECT_NE(Log().find(ToGbk("FileExists->\"" + s08 + "\\acaddoc.fas\"")), std::string::npos);
    ASSERT_TRUE(WriteBytes(s08 + "\\acad.fas", "x"));  // something the watch acts on, after
    EXPECT_TRUE(Moved(s08 + "\\acad.fas"));
    EXPECT_EQ(ReadBytes(s08 + "\\acaddoc.fas"), std::optional<std::string>("FAS4-FILE"));
}

TEST_F(WatchWindow, TwoThousandFilesAtOnceLeaveTheWindowAnsweringAndTheNextIsMoved) {
    Protect();
    HWND w = app->Window();
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(WriteBytes(s08 + "\\图" + std::to_string(i) + ".dwg", ""));
    DWORD_PTR result = 0;
    // WM_NULL with SMTO_ABORTIFHUNG succeeds only if the window's message loop answers within 5 s,
    // so the flood must not have blocked it.
    EXPECT_TRUE(SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result));
    ASSERT_TRUE(WriteBytes(s08 + "\\acaddoc.vlx", "VRTLIB-1"));
    EXPECT_TRUE(Moved(s08 + "\\acaddoc.vlx"));
    EXPECT_TRUE(SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result));
    // The last file of the flood must stay where it was.
    EXPECT_TRUE(ReadBytes(s08 + "\\图1999.dwg"));
}

TEST_F(WatchWindow, AFileHeldByItsWriterIsMovedOnceTheWriterLetsGo) {
    Protect();
    const std::string path = s08 + "\\acad.fas";
    {
        plat::win32::FileHandle writer(CreateFileW(
            Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(writer.Valid());
        DWORD n = 0;
        ASSERT_TRUE(WriteFile(writer.Get(), "FAS4-FILE", 9, &n, nullptr));
        Sleep(700);  // the program sees it held meanwhile, and waits
        EXPECT_TRUE(ReadBytes(path));
    }
    EXPECT_TRUE(Moved(path));
    // Waiting for the writer must not be reported as a failure.
    EXPECT_EQ(Count("处理文件失败:" + path), 0u);
}

TEST_F(WatchWindow, AFileIsMovedWhileAMessageBoxWaitsForTheUser) {
    Protect();
    HWND w = app->Window();
    app->Press(">");
    Click(FindChild(w, "随系统启动"));
    app->Press("应用");
    HWND box = app->WaitForDialog("Tovrane");  // "已设为随系统启动."
    ASSERT_TRUE(box);
    const std::string path = s08 + "\\acaddoc.fas";
    ASSERT_TRUE(WriteBytes(path, "FAS4-FILE"));
    // The move must happen while the modal box is still up, so the watch does not wait for the box
    // to close.
    EXPECT_TRUE(WaitFor([&] { return !ReadBytes(path); }));
    EXPECT_TRUE(IsWindowVisible(box));  // still waiting for its OK
    EXPECT_TRUE(app->WaitForMessage("发现并处理文件:" + path));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
}

TEST_F(WatchWindow, AFileIsMovedWhileTheQuickKillsDialogWaits) {
    app = std::make_unique<App>(App::Options{work, {}});
    ASSERT_TRUE(app->Window());
    app->Press(">");
    app->Press("快速简易杀毒");
    HWND dialog = app->WaitForDialog("注意");
    ASSERT_TRUE(dialog);
    // Protection started from the tray while the dialog waits.
    app->ChooseTrayMenu(IDM_Menu_StartStop);
    ASSERT_TRUE(app->WaitForCaption("停止ACADDOC保护"));
    const std::string path = s08 + "\\acad.vlx";
    ASSERT_TRUE(WriteBytes(path, "VRTLIB-1"));
    EXPECT_TRUE(WaitFor([&] { return !ReadBytes(path); }));
    EXPECT_TRUE(IsWindowVisible(dialog));
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));
}

TEST_F(WatchWindow, AFolderRemovedDuringProtectionIsReportedOnceAndTheOthersStayWatched) {
    TOVRANE_SKIP_UNLESS_WINE("no Windows program can remove a folder whose files are held open");
    Protect();
    // The folder is removed from outside, under the program's open handles. The watch on it must
    // end with a single report, while the 2008 folder stays guarded.
    ASSERT_TRUE(RemoveFromUnix(s10));
    const std::string gone = "路径已失效,停止监视:\"" + s10 + "\".";
    EXPECT_TRUE(app->WaitForMessage(gone));
    ASSERT_TRUE(WriteBytes(s08 + "\\acaddoc.fas", "FAS4-FILE"));
    EXPECT_TRUE(Moved(s08 + "\\acaddoc.fas"));
    EXPECT_EQ(Count(gone), 1u);
    app->Press("停止ACADDOC保护");
    EXPECT_TRUE(app->WaitForCaption("开启ACADDOC保护"));
}
