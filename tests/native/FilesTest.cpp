// Paths as each rule reads them, and the in-memory files the native tests
// run on: links followed by every operation, circles of links, the rules.
#include <gtest/gtest.h>

#include "platform/Paths.h"
#include "platform/memory/MemoryFiles.h"

using plat::PathRule;

TEST(Paths, FullPathAsEachRuleReadsIt) {
    struct Case {
        const char* given;
        const char* windows;
        const char* exact;
    };
    const char* cwd = "C:\\work\\dwg";
    const Case cases[] = {
        {"plan", "C:\\work\\dwg\\plan", "C:\\work\\dwg\\plan"},
        {"..\\x\\.\\y\\", "C:\\work\\x\\y", "C:\\work\\x\\y"},
        {"D:/a/b", "D:\\a\\b", "D:\\a\\b"},
        {"\\top", "C:\\top", "C:\\top"},
        {"C:\\..\\..", "C:\\", "C:\\"},
        {"D:", "D:\\", "D:\\"},
        {"\\\\srv\\share\\p\\..\\q", "\\\\srv\\share\\q", "\\\\srv\\share\\q"},
        {"\\\\srv\\share\\..", "\\\\srv\\share", "\\\\srv\\share"},
        // Windows drops a name's single trailing dot, and the last name's
        // trailing dots and spaces; the exact rule keeps every name.
        {"D:\\o\\a.\\acad.lsp", "D:\\o\\a\\acad.lsp", "D:\\o\\a.\\acad.lsp"},
        {"D:\\o\\a..\\b ", "D:\\o\\a..\\b", "D:\\o\\a..\\b "},
        {"D:\\o\\b \\acad.lsp. ", "D:\\o\\b \\acad.lsp", "D:\\o\\b \\acad.lsp. "},
        // The \\?\ form takes every name as written, whatever the rule.
        {"\\\\?\\D:\\o\\a.", "D:\\o\\a.", "D:\\o\\a."},
        {"\\\\?\\UNC\\srv\\share\\b ", "\\\\srv\\share\\b ", "\\\\srv\\share\\b "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::FullPathFrom(cwd, c.given, PathRule::Windows), c.windows) << c.given;
        EXPECT_EQ(plat::FullPathFrom(cwd, c.given, PathRule::Exact), c.exact) << c.given;
    }
}

TEST(MemoryFiles, LinksAreFollowedByEveryOperation) {
    plat::memory::MemoryFiles fs;
    fs.AddFile("C:\\real\\acad.lsp", "(virus)");
    fs.AddLink("D:\\stick\\link", "C:\\real");
    const std::string via = "D:\\stick\\link\\acad.lsp";
    std::string bytes;
    ASSERT_TRUE(fs.ReadHead(via, 100, bytes).Ok());
    EXPECT_EQ(bytes, "(virus)");
    EXPECT_TRUE(fs.FileExists(via));
    ASSERT_TRUE(fs.Move(via, via + "_", false).Ok());
    EXPECT_EQ(fs.Bytes("C:\\real\\acad.lsp_"), "(virus)");
    ASSERT_TRUE(fs.WriteFile("D:\\stick\\link\\new.lsp", "x", false).Ok());
    EXPECT_EQ(fs.Bytes("C:\\real\\new.lsp"), "x");
    plat::FileLock lock = fs.OpenDenyWrite(via + "_");
    EXPECT_TRUE(fs.IsLocked("C:\\real\\acad.lsp_"));
    EXPECT_EQ(fs.Delete("C:\\real\\acad.lsp_").status, plat::IoStatus::Locked);
    plat::FileId a, b;
    ASSERT_TRUE(fs.Identity("D:\\stick\\link", a).Ok());
    ASSERT_TRUE(fs.Identity("C:\\real", b).Ok());
    EXPECT_EQ(a, b);
    // The link itself is a folder marked as a reparse point.
    plat::FileInfo info;
    ASSERT_TRUE(fs.Info("D:\\stick\\link", info).Ok());
    EXPECT_EQ(info.attributes & (plat::kAttrDirectory | plat::kAttrReparsePoint),
              plat::kAttrDirectory | plat::kAttrReparsePoint);
}

TEST(MemoryFiles, LinksThatLeadToEachOtherLeadNowhere) {
    plat::memory::MemoryFiles fs;
    fs.AddLink("C:\\a", "C:\\b");
    fs.AddLink("C:\\b", "C:\\a");
    fs.AddLink("C:\\self", "C:\\self\\deeper");
    for (const char* path : {"C:\\a\\x", "C:\\b\\x", "C:\\self\\x"}) {
        EXPECT_EQ(fs.Kind(path), plat::PathKind::None) << path;
        plat::IoResult r;
        EXPECT_EQ(fs.List(path, r), nullptr) << path;
        EXPECT_EQ(fs.WriteFile(path, "x", false).status, plat::IoStatus::NotFound) << path;
    }
    plat::IoResult r;
    EXPECT_EQ(fs.List("C:\\a", r), nullptr);
    EXPECT_EQ(r.status, plat::IoStatus::NotFound);
}

TEST(MemoryFiles, EachPathRuleNamesItsOwnEntry) {
    for (const PathRule rule : {PathRule::Windows, PathRule::Exact}) {
        plat::memory::MemoryFiles fs(rule);
        fs.AddFile("D:\\o\\a.\\acad.lsp", "(virus)");
        fs.AddFile("D:\\o\\a\\acad.lsp", "");
        const bool exact = rule == PathRule::Exact;
        EXPECT_EQ(fs.Bytes("D:\\o\\a.\\acad.lsp"), "(virus)");  // the helpers are exact
        std::string head;
        ASSERT_TRUE(fs.ReadHead("D:\\o\\a.\\acad.lsp", 100, head).Ok());
        EXPECT_EQ(head, exact ? "(virus)" : "");
        ASSERT_TRUE(fs.Move("D:\\o\\a.\\acad.lsp", "D:\\o\\a.\\acad.lsp_", false).Ok());
        EXPECT_EQ(fs.Bytes(exact ? "D:\\o\\a.\\acad.lsp_" : "D:\\o\\a\\acad.lsp_"),
                  exact ? "(virus)" : "");
        EXPECT_EQ(fs.Bytes(exact ? "D:\\o\\a\\acad.lsp" : "D:\\o\\a.\\acad.lsp"),
                  exact ? "" : "(virus)");
    }
}
