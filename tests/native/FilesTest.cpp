// Paths as each rule reads them, and the in-memory files the native tests
// run on: links followed by every operation, circles of links, the rules.
#include <gtest/gtest.h>

#include <functional>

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

// The fake's replace as the real one does it: the new bytes under the old
// name with the old attributes, the old file at the backup; refused whole
// while another program holds the file, in a folder the user may not write,
// or onto a backup name that is taken.
TEST(MemoryFiles, ReplaceKeepsTheOldFileAtItsBackupOrChangesNothing) {
    using plat::IoStatus;
    const std::uint32_t guarded = plat::kAttrHidden | plat::kAttrReadOnly;
    struct Case {
        const char* name;
        std::function<void(plat::memory::MemoryFiles&, std::vector<plat::FileLock>&)> set;
        IoStatus status;
    };
    const std::vector<Case> cases = {
        {"plain", [](auto&, auto&) {}, IoStatus::Ok},
        {"held", [](auto& fs, auto& locks) { locks.push_back(fs.OpenDenyWrite("C:\\s\\a.lsp")); },
         IoStatus::Locked},
        {"program folder", [](auto& fs, auto&) { fs.DenyWriteIn("C:\\s"); },
         IoStatus::AccessDenied},
        {"backup taken", [](auto& fs, auto&) { fs.AddFile("C:\\s\\a.lsp_", "older"); },
         IoStatus::Exists},
    };
    for (const Case& c : cases) {
        plat::memory::MemoryFiles fs(PathRule::Exact);
        fs.AddFile("C:\\s\\a.lsp", "old");
        fs.SetAttributesOf("C:\\s\\a.lsp", guarded);
        fs.AddFile("C:\\s\\a.lsp.new", "new");
        std::vector<plat::FileLock> locks;
        c.set(fs, locks);
        EXPECT_EQ(fs.Replace("C:\\s\\a.lsp", "C:\\s\\a.lsp.new", "C:\\s\\a.lsp_").status, c.status)
            << c.name;
        const bool done = c.status == IoStatus::Ok;
        EXPECT_EQ(fs.Bytes("C:\\s\\a.lsp"), done ? "new" : "old") << c.name;
        EXPECT_EQ(fs.AttributesOf("C:\\s\\a.lsp"), guarded) << c.name;
        EXPECT_EQ(fs.Bytes("C:\\s\\a.lsp.new").has_value(), !done) << c.name;
        if (done) {
            EXPECT_EQ(fs.AttributesOf("C:\\s\\a.lsp_"), guarded);
            EXPECT_EQ(fs.Bytes("C:\\s\\a.lsp_"), "old");
        }
    }
}

TEST(MemoryFiles, AFolderTheUserMayNotWriteIsReadButNotChanged) {
    plat::memory::MemoryFiles fs(PathRule::Exact);
    fs.AddFile("C:\\Program Files\\acad\\a.lsp", "x");
    fs.DenyWriteIn("C:\\Program Files\\acad");
    const std::string a = "C:\\Program Files\\acad\\a.lsp";
    std::string bytes;
    EXPECT_TRUE(fs.ReadHead(a, 10, bytes).Ok());
    EXPECT_EQ(fs.WriteFile(a + ".new", "y", false).status, plat::IoStatus::AccessDenied);
    EXPECT_EQ(fs.Move(a, a + "_", false).status, plat::IoStatus::AccessDenied);
    EXPECT_EQ(fs.Delete(a).status, plat::IoStatus::AccessDenied);
    EXPECT_EQ(fs.SetAttributes(a, plat::kAttrHidden).status, plat::IoStatus::AccessDenied);
    // Below it, another folder is writable as it may be on Windows.
    fs.AddDir("C:\\Program Files\\acad\\sub");
    EXPECT_TRUE(fs.WriteFile("C:\\Program Files\\acad\\sub\\b", "y", false).Ok());
}

// The exact rule skips the \\?\ prefix only where Windows reads the path the
// same without it.
TEST(Paths, ReadTheSameWithoutThePrefix) {
    for (const char* same : {"C:\\a\\acad.lsp", "D:\\工程\\一号楼\\acaddoc.lsp", "C:\\",
                             "C:\\Program Files (x86)\\AutoCAD 2024\\Support", "C:\\a b\\.lsp"})
        EXPECT_TRUE(plat::ReadsTheSameUnprefixed(same)) << same;
    const std::string longPath = "C:\\" + std::string(250, 'a');
    for (const std::string& other :
         {std::string("C:\\a.\\acad.lsp"), std::string("C:\\b \\acad.lsp"),
          std::string("C:\\a\\acad.lsp."), std::string("C:\\a\\..\\b"), std::string("C:\\a\\.\\b"),
          std::string("C:\\a\\\\b"), std::string("C:\\a/b"), std::string("C:\\a\\nul.txt"),
          std::string("C:\\a\\COM1"), std::string("C:\\a\\COM\xC2\xB9.txt"),
          std::string("C:\\a\\x:y"), std::string("\\\\srv\\share\\a"), std::string("a\\b"),
          longPath})
        EXPECT_FALSE(plat::ReadsTheSameUnprefixed(other)) << other;
}
