#include <gtest/gtest.h>

#include "discovery/RegistryWalk.h"
#include "platform/Text.h"
#include "session/Session.h"

using Lines = std::vector<std::string>;

TEST(SplitLines, CutsAtCrLfAndCrLfWithoutTrailingEmptyLine) {
    const struct {
        std::string in;
        Lines out;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r", {"a"}},
        {"a\rb", {"a", "b"}},
        {"a\nb\r\nc", {"a", "b", "c"}},
        {"a\r\rb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\r\n\r\n", {"a", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(text::SplitLines(c.in), c.out) << c.in;
}

TEST(ReplaceAll, ReplacesFromTheLeftWithoutRescanningInsertedText) {
    const struct {
        std::string text, old, repl, out;
    } cases[] = {
        {"C:\\a;D:\\b", ";", "\r", "C:\\a\rD:\\b"},
        {"%USERPROFILE%\\x;%USERPROFILE%", "%USERPROFILE%", "C:\\Users\\u",
         "C:\\Users\\u\\x;C:\\Users\\u"},
        {"aaa", "aa", "b", "ba"},
        {"ab", "b", "bb", "abb"},  // the inserted "b" is not searched again
        {"%USERPROFILE%\\x", "%USERPROFILE%", "", "\\x"},
        {"abc", "", "x", "abc"},
        {"", ";", "\r", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text::ReplaceAll(c.text, c.old, c.repl), c.out) << c.text;
}

TEST(ExtractVersionName, TakesUpperCasedAutoCadFolderUpToItsBackslash) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"C:\\Program Files\\AutoCAD 2008\\support", "AUTOCAD 2008"},
        {"%USERPROFILE%\\Application Data\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support;C:\\x",
         "AUTOCAD 2008"},
        {"c:\\autocad 2010\\x", "AUTOCAD 2010"},
        {"C:\\AutoCAD 2008", ""},          // no backslash after it
        {"C:\\AutoCAD2008\\support", ""},  // no space after AUTOCAD
        {"C:\\AutoCAD 机械版 2010\\support", "AUTOCAD 机械版 2010"},
        {"C:\\x;D:\\AutoCAD 2009;E:\\y\\z", "AUTOCAD 2009;E:"},  // up to the first backslash
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractVersionName(c.in), c.out) << c.in;
}

TEST(CharacterCuts, CountCharactersNotBytes) {
    EXPECT_EQ(text::DropLastChars("C:\\support\\acad", 5), "C:\\support");
    EXPECT_EQ(text::DropLastChars("acad", 5), "");
    EXPECT_EQ(text::DropLastChars("acad.", 5), "");
    EXPECT_EQ(text::DropLastChars("D:\\配置\\菜单文件", 5), "D:\\配置");
    EXPECT_EQ(text::LastChars("AUTOCAD 2008", 4), "2008");
    EXPECT_EQ(text::LastChars("208", 4), "208");
    EXPECT_EQ(text::LastChars("AUTOCAD 机械版", 4), " 机械版");
    EXPECT_EQ(text::LastChars("", 4), "");
}

TEST(ProcessedDirSet, ComparesUpperCasedAsciiWithoutOtherNormalisation) {
    ProcessedDirSet dirs;
    EXPECT_FALSE(dirs.IsProcessedDir("C:\\Support"));
    EXPECT_TRUE(dirs.IsProcessedDir("c:\\SUPPORT"));
    EXPECT_FALSE(dirs.IsProcessedDir("C:\\Support\\"));  // trailing backslash: another folder
    EXPECT_FALSE(dirs.IsProcessedDir("C:\\支持"));
    EXPECT_TRUE(dirs.IsProcessedDir("C:\\支持"));
    dirs.Clear();
    EXPECT_FALSE(dirs.IsProcessedDir("C:\\Support"));
}

TEST(WildMatch, MatchesWholeNameCaseInsensitively) {
    EXPECT_TRUE(text::WildMatch("*.lsp", "acad.lsp"));
    EXPECT_TRUE(text::WildMatch("*.lsp", "ACAD.LSP"));
    EXPECT_FALSE(text::WildMatch("*.lsp", "acad.lsp_"));
    EXPECT_FALSE(text::WildMatch("*.lsp", "b.lspx"));
    EXPECT_TRUE(text::WildMatch("*.lsp", ".lsp"));
    EXPECT_TRUE(text::WildMatch("a?c*", "abcdef"));
}
