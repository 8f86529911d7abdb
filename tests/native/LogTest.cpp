/*
 * Tests the activity log: the text of each record, how a flush appends the buffered records to the
 * log file, how records survive a file that cannot be written, and how the log file's place is
 * chosen. LogFiles pairs an in-memory file system and clock with an ActivityLog that writes
 * "Log.txt". LogFixture turns it into a gtest fixture, while tests that loop over cases build a
 * fresh LogFiles each time. Rewritten builds the bytes a flush is expected to leave, which are
 * compared with the file's real bytes.
 */
#include <gtest/gtest.h>

#include "log/ActivityLog.h"
#include "log/LogFile.h"
#include "platform/Text.h"
#include "platform/memory/MemoryPlatform.h"

namespace {

// A log over an in-memory file system, writing to "Log.txt".
struct LogFiles {
    // Without a file name set here, FlushLog would have no "Log.txt" to write.
    LogFiles() { log.SetLogFileName("Log.txt"); }
    // "<missing>" keeps an absent file apart from an empty one when a test fails.
    std::string File() { return fs.Bytes("Log.txt").value_or("<missing>"); }

    // fs and clock are declared before log, so they are built before log is initialized from them.
    plat::memory::MemoryFiles fs;
    plat::memory::MemoryClock clock;
    ActivityLog log{clock, fs};
};

struct LogFixture : LogFiles, ::testing::Test {};

// What rewriting the whole file would give: its text lines, then the buffer
// as one more item, each followed by CR LF.
std::string Rewritten(const std::string& existing, const std::string& buffer) {
    // Every existing line ends up terminated by CR LF, so a file such as "written by hand" without
    // a final line break still gets one before the group.
    std::string out;
    for (const std::string& line : text::SplitLines(existing)) out += line + "\r\n";
    return out + buffer + "\r\n";
}

}  // namespace

TEST_F(LogFixture, RecordFormat) {
    log.AddLog("FileExists", "C:\\support\\acaddoc.lsp");
    log.AddLog("VireRavuzar Begin", "");
    // Each record starts with CR LF and ends with a space after the closing quote.
    EXPECT_EQ(log.LogBuffer(),
              "\r\n2026-12-1608:30:00 : FileExists->\"C:\\support\\acaddoc.lsp\" "
              "\r\n2026-12-1608:30:00 : VireRavuzar Begin->\"\" ");
}

TEST_F(LogFixture, FirstFlushCreatesTheFileWithAnEmptyFirstLine) {
    log.AddLog("VireRavuzar Begin", "");
    EXPECT_TRUE(log.FlushLog());
    // The buffer's leading CR LF is what produces the empty first line.
    EXPECT_EQ(File(), "\r\n2026-12-1608:30:00 : VireRavuzar Begin->\"\" \r\n");
    EXPECT_EQ(log.LogBuffer(), "");
}

TEST_F(LogFixture, AppendGivesTheBytesOfAWholeRewrite) {
    const std::string group = "\r\n2026-12-1608:30:00 : KillFile->\"C:\\a\\acad.lsp\" ";
    // Cases cover no file, a lone line break, text without a final break, earlier groups and
    // non-ASCII text.
    for (const std::string& existing :
         {std::string(), std::string("\r\n"), std::string("written by hand"),
          std::string("line\r\n"), std::string("\r\nrec\" \r\n\r\nrec2\" \r\n"),
          std::string("中文记录\r\n")}) {
        LogFiles f;
        // An empty string stands for no file at all, not an empty file.
        if (!existing.empty()) f.fs.AddFile("Log.txt", existing);
        f.log.AddLog("KillFile", "C:\\a\\acad.lsp");
        ASSERT_EQ(f.log.LogBuffer(), group);
        ASSERT_TRUE(f.log.FlushLog());
        EXPECT_EQ(f.fs.Bytes("Log.txt"), Rewritten(existing, group)) << existing;
    }
}

TEST_F(LogFixture, TwoFlushesGiveTwoGroupsEachAfterAnEmptyLine) {
    log.AddLog("Kill virus begin", "");
    log.FlushLog();
    log.AddLog("Recover file begin.", "");
    log.AddLog("Recover file finish.", "");
    log.FlushLog();
    // Each flush's group opens with its own empty line.
    EXPECT_EQ(text::SplitLines(File()),
              (std::vector<std::string>{"", "2026-12-1608:30:00 : Kill virus begin->\"\" ", "",
                                        "2026-12-1608:30:00 : Recover file begin.->\"\" ",
                                        "2026-12-1608:30:00 : Recover file finish.->\"\" "}));
}

TEST_F(LogFixture, UnwritableFileKeepsRecordsForTheNextFlushInOrderAndOnce) {
    const struct {
        const char* what;
        void (*fault)(plat::memory::MemoryFiles&);
    } cases[] = {
        {"held by another program",
         [](plat::memory::MemoryFiles& fs) { fs.HoldByOther("Log.txt"); }},
        {"write fails", [](plat::memory::MemoryFiles& fs) { fs.FailWrite("Log.txt"); }},
    };
    for (const auto& c : cases) {
        LogFiles f;
        f.fs.AddFile("Log.txt", "\r\nold\" \r\n");
        c.fault(f.fs);
        f.log.AddLog("first", "");
        EXPECT_FALSE(f.log.FlushLog()) << c.what;
        f.log.AddLog("second", "");
        EXPECT_FALSE(f.log.FlushLog()) << c.what;
        // Failed flushes leave the old bytes untouched.
        EXPECT_EQ(f.fs.Bytes("Log.txt"), "\r\nold\" \r\n") << c.what;

        // Assigning into the same member clears the fault and keeps the object that log was given.
        f.fs = plat::memory::MemoryFiles();  // the fault is gone
        f.fs.AddFile("Log.txt", "\r\nold\" \r\n");
        f.log.AddLog("third", "");
        EXPECT_TRUE(f.log.FlushLog()) << c.what;
        // All three records land in one group, in order and once each, after the old text.
        EXPECT_EQ(f.fs.Bytes("Log.txt"),
                  "\r\nold\" \r\n\r\n2026-12-1608:30:00 : first->\"\" \r\n2026-12-1608:30:00 : "
                  "second->\"\" \r\n2026-12-1608:30:00 : third->\"\" \r\n")
            << c.what;
        // A successful flush empties the buffer.
        EXPECT_EQ(f.log.LogBuffer(), "") << c.what;
    }
}

TEST(LogPlace, CurrentFolderFirstThenTheUsersOwnFolder) {
    const std::string own = "C:\\Users\\张工\\AppData\\Local\\Tovrane\\Log.txt";
    const struct {
        const char* what;
        bool currentWritable, ownWritable, knowsLocalAppData;
        std::string chosen;
    } cases[] = {
        {"portable copy", true, true, true, "Log.txt"},
        {"installed copy run unelevated", false, true, true, own},
        {"nowhere to write", false, false, true, ""},
        {"no local application data folder", false, true, false, ""},
    };
    for (const auto& c : cases) {
        plat::memory::MemoryFiles fs;
        plat::memory::MemoryShell shell;
        // FailWrite on "Log.txt" makes the current folder count as unwritable.
        if (!c.currentWritable) fs.FailWrite("Log.txt");
        if (!c.ownWritable) fs.FailWrite(own);
        if (!c.knowsLocalAppData) shell.folders.erase(plat::kLocalAppDataFolder);
        // An empty result means no place was usable.
        EXPECT_EQ(ChooseLogFile(fs, shell), c.chosen) << c.what;
        EXPECT_FALSE(fs.FileExists("Log.txt")) << c.what;  // choosing writes nothing
        EXPECT_FALSE(fs.FileExists(own)) << c.what;
        // The user's own folder is created only when the current folder is passed over and the
        // local application data folder is known, even when that folder is then found unwritable.
        EXPECT_EQ(fs.DirExists("C:\\Users\\张工\\AppData\\Local\\Tovrane"),
                  !c.currentWritable && c.knowsLocalAppData)
            << c.what;
    }
}

TEST(LogPlace, AnExistingLogThatCannotBeAppendedToIsPassedOver) {
    plat::memory::MemoryFiles fs;
    plat::memory::MemoryShell shell;
    fs.AddFile("Log.txt", "\r\nold\r\n");
    // A file that exists but is held by another program counts as one that cannot be appended to.
    fs.HoldByOther("Log.txt");
    EXPECT_EQ(ChooseLogFile(fs, shell), "C:\\Users\\张工\\AppData\\Local\\Tovrane\\Log.txt");
}
