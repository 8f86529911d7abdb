// Protection's watch on the real Win32 API: what ReadDirectoryChangesW
// reports through the worker, the stop, and the watch's decisions on real
// files.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "commands/Protection.h"
#include "platform/win32/Win32FolderWatch.h"
#include "tests/common/WatchPump.h"
#include "tests/wine/RealSession.h"

using plat::FolderEvent;
using plat::win32::Widen;
using Lines = std::vector<std::string>;

namespace {

// A watch that posts to a message-only window of this thread.
struct RawWatch : ::testing::Test {
    plat::win32::Win32FolderWatch watch;
    HWND window =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    std::string dir = e2e::TempFolder("tovrane-watch-监视");
    static constexpr UINT kPosted = WM_APP + 7;
    std::vector<FolderEvent> taken;
    int posts = 0;

    RawWatch() { watch.SetTarget(window, kPosted); }
    ~RawWatch() override {
        watch.StopAll();
        DestroyWindow(window);
        e2e::RemoveTree(dir);
    }
    // Takes what the watch posts until an event of this name (and kind) came,
    // waiting as the program's loops wait.
    bool WaitFor(const std::string& name, bool gone) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, window, kPosted, kPosted, PM_REMOVE)) {
                ++posts;
                for (FolderEvent& e : watch.Take()) taken.push_back(std::move(e));
            }
            if (std::any_of(taken.begin(), taken.end(), [&](const FolderEvent& e) {
                    return e.kind == FolderEvent::Kind::Entry && e.name == name && e.gone == gone;
                }))
                return true;
            if (std::chrono::steady_clock::now() > end) return false;
            MsgWaitForMultipleObjectsEx(0, nullptr, 100, QS_ALLINPUT, MWMO_ALERTABLE);
        }
    }
};

}  // namespace

TEST_F(RawWatch, TellsEntriesAddedRenamedAndRemovedByName) {
    plat::IoResult r;
    const int id = watch.Watch(dir, r);
    ASSERT_NE(id, 0) << plat::Describe(r);
    ASSERT_TRUE(e2e::WriteBytes(dir + "\\图纸.fas", "x"));
    EXPECT_TRUE(WaitFor("图纸.fas", false));
    ASSERT_TRUE(MoveFileW(Widen(dir + "\\图纸.fas").c_str(), Widen(dir + "\\b.fas").c_str()));
    EXPECT_TRUE(WaitFor("图纸.fas", true));
    EXPECT_TRUE(WaitFor("b.fas", false));
    ASSERT_TRUE(DeleteFileW(Widen(dir + "\\b.fas").c_str()));
    EXPECT_TRUE(WaitFor("b.fas", true));
    for (const FolderEvent& e : taken) EXPECT_EQ(e.watch, id);
    // One message for what waited together, not one per event.
    EXPECT_LE(posts, static_cast<int>(taken.size()));
}

TEST_F(RawWatch, AMissingFolderIsNotWatched) {
    plat::IoResult r;
    EXPECT_EQ(watch.Watch(dir + "\\none", r), 0);
    EXPECT_EQ(r.status, plat::IoStatus::NotFound);
}

TEST_F(RawWatch, NothingIsToldOfAWatchThatEndedAndAStopCanStartAgain) {
    const std::string other = e2e::TempFolder("tovrane-watch-other");
    plat::IoResult r;
    const int first = watch.Watch(dir, r);
    const int second = watch.Watch(other, r);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    watch.Unwatch(first);
    ASSERT_TRUE(e2e::WriteBytes(dir + "\\a.fas", "x"));
    ASSERT_TRUE(e2e::WriteBytes(other + "\\b.fas", "x"));
    EXPECT_TRUE(WaitFor("b.fas", false));
    for (const FolderEvent& e : taken) EXPECT_EQ(e.watch, second) << e.name;

    // The stop returns with reads outstanding; afterwards nothing waits.
    watch.StopAll();
    ASSERT_TRUE(e2e::WriteBytes(other + "\\c.fas", "x"));
    SleepEx(200, TRUE);
    EXPECT_TRUE(watch.Take().empty());
    const int again = watch.Watch(other, r);
    ASSERT_NE(again, 0);
    EXPECT_GT(again, second);
    ASSERT_TRUE(e2e::WriteBytes(other + "\\d.fas", "x"));
    EXPECT_TRUE(WaitFor("d.fas", false));
    e2e::RemoveTree(other);
}

TEST_F(RawWatch, TwoThousandFilesAtOnceComeAsEntriesOrOneOverflow) {
    plat::IoResult r;
    ASSERT_NE(watch.Watch(dir, r), 0);
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(e2e::WriteBytes(dir + "\\f" + std::to_string(i) + ".dwg", ""));
    ASSERT_TRUE(e2e::WriteBytes(dir + "\\last.fas", "x"));
    const bool told = WaitFor("last.fas", false) ||
                      std::any_of(taken.begin(), taken.end(), [](const FolderEvent& e) {
                          return e.kind == FolderEvent::Kind::Overflow;
                      });
    EXPECT_TRUE(told);
    EXPECT_LE(taken.size(), plat::win32::Win32FolderWatch::kMostWaiting + 1);
}

// ---------------------------------------------------------------------------

namespace {

struct RealWatch : RealSession {
    std::unique_ptr<e2e::WatchPump> pump;
    void SetUp() override {
        RealSession::SetUp();
        pump = std::make_unique<e2e::WatchPump>(*this);
    }
    void TearDown() override {
        if (session.State.ProtectionActive) ProtectionCommand(session);
        pump.reset();
        RealSession::TearDown();
    }
    bool Gone(const std::string& path) {
        return pump->Until([&] { return !e2e::ReadBytes(path); });
    }
    bool Said(const std::string& line) {
        return pump->Until([&] {
            return std::find(view.lines.begin(), view.lines.end(), line) != view.lines.end();
        });
    }
};

}  // namespace

TEST_F(RealWatch, ACompiledGuardNameIsMovedAsideWithTheQuickKillsLine) {
    ProtectionCommand(session);
    ASSERT_TRUE(e2e::WriteBytes(In("acaddoc.fas"), "FAS4-FILE"));
    EXPECT_TRUE(Said("发现并处理文件:" + In("acaddoc.fas")));
    EXPECT_EQ(e2e::ReadBytes(In("acaddoc.fas_")), std::optional<std::string>("FAS4-FILE"));
    const std::string log = e2e::ReadBytes(work + "\\Log.txt").value_or("");
    EXPECT_NE(log.find(plat::win32::ToGbk("KillFile->\"" + In("acaddoc.fas") + "\"")),
              std::string::npos);
}

TEST_F(RealWatch, AFileItsWriterHoldsIsMovedOnceReleased) {
    ProtectionCommand(session);
    {
        plat::win32::FileHandle writer(CreateFileW(Widen(In("acad.vlx")).c_str(), GENERIC_WRITE,
                                                   FILE_SHARE_READ, nullptr, CREATE_NEW, 0,
                                                   nullptr));
        ASSERT_TRUE(writer.Valid());
        DWORD n = 0;
        ASSERT_TRUE(WriteFile(writer.Get(), "VRTLIB-1", 8, &n, nullptr));
        pump->For(std::chrono::milliseconds(400));
        EXPECT_TRUE(e2e::ReadBytes(In("acad.vlx")));  // still being written
        EXPECT_NE(view.watchTimer, 0u);               // and tried again
    }
    EXPECT_TRUE(Gone(In("acad.vlx")));
    EXPECT_EQ(e2e::ReadBytes(In("acad.vlx_")), std::optional<std::string>("VRTLIB-1"));
}

TEST_F(RealWatch, AFloodOfFilesLeavesTheWatchAnsweringAndTheNextFileIsMoved) {
    ProtectionCommand(session);
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(e2e::WriteBytes(In("图" + std::to_string(i) + ".dwg"), "dwg"));
    ASSERT_TRUE(e2e::WriteBytes(In("acad.fas"), "FAS4-FILE"));
    EXPECT_TRUE(Gone(In("acad.fas")));
    EXPECT_TRUE(e2e::ReadBytes(In("图1999.dwg")));
}

TEST_F(RealWatch, TheGuardsStampedNewestAreStillHeldAndUnchanged) {
    ASSERT_TRUE(e2e::WriteBytes(In("acaddoc.fas"), "FAS4-FILE"));
    // A day in the future: left where it is, outranked by the guard.
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const std::uint64_t ahead =
        ((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime) +
        24ull * 3600 * 10000000;
    ASSERT_TRUE(sys.Files.SetWriteTime(In("acaddoc.fas"), ahead).Ok());
    ProtectionCommand(session);
    EXPECT_NE(std::find(view.lines.begin(), view.lines.end(),
                        "发现\"" + In("acaddoc.fas") + "\",请留意."),
              view.lines.end());
    plat::FileInfo guard, compiled;
    ASSERT_TRUE(sys.Files.Info(In("acaddoc.lsp"), guard).Ok());
    ASSERT_TRUE(sys.Files.Info(In("acaddoc.fas"), compiled).Ok());
    EXPECT_GT(guard.writeTime, compiled.writeTime);
    EXPECT_EQ(e2e::ReadBytes(In("acaddoc.lsp")),
              std::optional<std::string>("(setq acaddoc_lsp 1)(princ)\r\n"));
    EXPECT_EQ(e2e::OpenForWritingError(In("acaddoc.lsp")),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    pump->For(std::chrono::milliseconds(300));  // the stamp's own change moves nothing
    EXPECT_TRUE(e2e::ReadBytes(In("acaddoc.fas")));
    EXPECT_TRUE(e2e::ReadBytes(In("acaddoc.lsp")));
}
