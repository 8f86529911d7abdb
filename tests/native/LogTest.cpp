#include <gtest/gtest.h>

#include "log/ActivityLog.h"
#include "log/LogFile.h"
#include "platform/Text.h"
#include "tests/native/Fixture.h"

namespace {

struct LogFixture : SessionFixture, ::testing::Test {
    std::string File() { return fs.Bytes("Log.txt").value_or("<missing>"); }
};

// What rewriting the whole file would give: its text lines, then the buffer
// as one more item, each followed by CR LF.
std::string Rewritten(const std::string& existing, const std::string& buffer) {
    std::string out;
    for (const std::string& line : text::SplitLines(existing)) out += line + "\r\n";
    return out + buffer + "\r\n";
}

}  // namespace

TEST_F(LogFixture, RecordFormat) {
    AddLog(session, "FileExists", "C:\\support\\acaddoc.lsp");
    AddLog(session, "VireRavuzar Begin", "");
    EXPECT_EQ(session.Proc.LogBuffer,
              "\r\n2026-12-1608:30:00 : FileExists->\"C:\\support\\acaddoc.lsp\" "
              "\r\n2026-12-1608:30:00 : VireRavuzar Begin->\"\" ");
}

TEST_F(LogFixture, FirstFlushCreatesTheFileWithAnEmptyFirstLine) {
    AddLog(session, "VireRavuzar Begin", "");
    EXPECT_TRUE(FlushLog(session, "Log.txt"));
    EXPECT_EQ(File(), "\r\n2026-12-1608:30:00 : VireRavuzar Begin->\"\" \r\n");
    EXPECT_EQ(session.Proc.LogBuffer, "");
}

TEST_F(LogFixture, AppendGivesTheBytesOfAWholeRewrite) {
    const std::string group = "\r\n2026-12-1608:30:00 : KillFile->\"C:\\a\\acad.lsp\" ";
    for (const std::string& existing :
         {std::string(), std::string("\r\n"), std::string("written by hand"),
          std::string("line\r\n"), std::string("\r\nrec\" \r\n\r\nrec2\" \r\n"),
          std::string("中文记录\r\n")}) {
        SessionFixture f;
        if (!existing.empty()) f.fs.AddFile("Log.txt", existing);
        f.session.Proc.LogBuffer = group;
        ASSERT_TRUE(FlushLog(f.session, "Log.txt"));
        EXPECT_EQ(f.fs.Bytes("Log.txt"), Rewritten(existing, group)) << existing;
    }
}

TEST_F(LogFixture, TwoFlushesGiveTwoGroupsEachAfterAnEmptyLine) {
    AddLog(session, "Kill virus begin", "");
    FlushLog(session, "Log.txt");
    AddLog(session, "Recover file begin.", "");
    AddLog(session, "Recover file finish.", "");
    FlushLog(session, "Log.txt");
    EXPECT_EQ(text::SplitLines(File()),
              (std::vector<std::string>{"", "2026-12-1608:30:00 : Kill virus begin->\"\" ", "",
                                        "2026-12-1608:30:00 : Recover file begin.->\"\" ",
                                        "2026-12-1608:30:00 : Recover file finish.->\"\" "}));
}

TEST_F(LogFixture, UnwritableFileKeepsRecordsForTheNextFlushInOrderAndOnce) {
    for (int fault = 0; fault < 2; ++fault) {
        SessionFixture f;
        f.fs.AddFile("Log.txt", "\r\nold\" \r\n");
        if (fault == 0)
            f.fs.HoldByOther("Log.txt");
        else
            f.fs.FailWrite("Log.txt");
        AddLog(f.session, "first", "");
        EXPECT_FALSE(FlushLog(f.session, "Log.txt"));
        AddLog(f.session, "second", "");
        EXPECT_FALSE(FlushLog(f.session, "Log.txt"));
        EXPECT_EQ(f.fs.Bytes("Log.txt"), "\r\nold\" \r\n");

        f.fs = plat::memory::MemoryFileSystem();
        f.fs.AddFile("Log.txt", "\r\nold\" \r\n");
        AddLog(f.session, "third", "");
        EXPECT_TRUE(FlushLog(f.session, "Log.txt"));
        EXPECT_EQ(f.fs.Bytes("Log.txt"),
                  "\r\nold\" \r\n\r\n2026-12-1608:30:00 : first->\"\" \r\n2026-12-1608:30:00 : "
                  "second->\"\" \r\n2026-12-1608:30:00 : third->\"\" \r\n");
        EXPECT_EQ(f.session.Proc.LogBuffer, "");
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
        plat::memory::MemoryFileSystem fs;
        plat::memory::MemoryShell shell;
        if (!c.currentWritable) fs.FailWrite("Log.txt");
        if (!c.ownWritable) fs.FailWrite(own);
        if (!c.knowsLocalAppData) shell.folders.erase(plat::kLocalAppDataFolder);
        EXPECT_EQ(ChooseLogFile(fs, shell), c.chosen) << c.what;
        EXPECT_FALSE(fs.FileExists("Log.txt")) << c.what;  // choosing writes nothing
        EXPECT_FALSE(fs.FileExists(own)) << c.what;
        EXPECT_EQ(fs.DirExists("C:\\Users\\张工\\AppData\\Local\\Tovrane"),
                  !c.currentWritable && c.knowsLocalAppData)
            << c.what;
    }
}

TEST(LogPlace, AnExistingLogThatCannotBeAppendedToIsPassedOver) {
    plat::memory::MemoryFileSystem fs;
    plat::memory::MemoryShell shell;
    fs.AddFile("Log.txt", "\r\nold\r\n");
    fs.HoldByOther("Log.txt");
    EXPECT_EQ(ChooseLogFile(fs, shell), "C:\\Users\\张工\\AppData\\Local\\Tovrane\\Log.txt");
}
