// A drive that arrives, as the window has it scanned: the scanner's JSON read
// back, the lines and notification made of it, and a drive pulled out.
#include <gtest/gtest.h>

#include "scan/DriveReport.h"
#include "scan/JsonValue.h"
#include "tests/native/scan/ScannerFixture.h"

using Lines = std::vector<std::string>;

TEST(ScannerJson, ReadsWhatTheScannerWrites) {
    scan::JsonValue v;
    std::string why;
    ASSERT_TRUE(
        scan::ParseJson("{\"a\": [1, -2.5e1, true, false, null], \"s\": "
                        "\"\\u5de5\\u7a0b\\\\x\\\"\\n\\ud83d\\ude00\","
                        " \"o\": {}}",
                        v, why))
        << why;
    EXPECT_EQ(v["a"].items.size(), 5u);
    EXPECT_EQ(v["a"].items[0].Count(), 1u);
    EXPECT_EQ(v["a"].items[1].number, -25.0);
    EXPECT_TRUE(v["a"].items[2].boolean);
    EXPECT_EQ(v["s"].Text(), "工程\\x\"\n\xF0\x9F\x98\x80");
    EXPECT_EQ(v["o"].kind, scan::JsonValue::Kind::Object);
    EXPECT_EQ(v["missing"]["deeper"].kind, scan::JsonValue::Kind::Null);
    // Each malformed input fails with a reason: empty text, an unclosed object, a missing colon, a
    // trailing comma, an unterminated string, trailing text, an unknown escape and a cut literal.
    for (const char* bad :
         {"", "{", "{\"a\" 1}", "[1,]", "\"x", "{\"a\": 1} x", "\"\\q\"", "tru"}) {
        EXPECT_FALSE(scan::ParseJson(bad, v, why)) << bad;
        EXPECT_FALSE(why.empty());
    }
    // Balanced nesting 100 levels deep is refused too.
    EXPECT_FALSE(scan::ParseJson(std::string(100, '[') + std::string(100, ']'), v, why));
}

namespace {

struct DriveScan : ScannerFixture, ::testing::Test {
    scan::DriveReport Run(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"E:\\", "--json", "C:\\r.json", "--lang", "zh"};
        args.insert(args.end(), extra.begin(), extra.end());
        const int code = Scan(args);
        scan::JsonValue report;
        std::string why;
        // EXPECT, not ASSERT: gtest's ASSERT macros return from the function, which a function
        // returning a value cannot do.
        EXPECT_TRUE(scan::ParseJson(Bytes("C:\\r.json"), report, why)) << why;
        return scan::DescribeDriveScan("E:", report, code);
    }
};

}  // namespace

// One line for each finding, then a count line, which is also the notification; there is no
// manifest without --manifest.
TEST_F(DriveScan, EachFindingALineTheCountAndTheManifest) {
    fs.AddFile("E:\\工程\\acad.lsp", samples::kCopies);
    fs.AddFile("E:\\工具\\acaddoc.lsp", samples::kAddOn);
    scan::DriveReport r = Run();
    EXPECT_EQ(r.lines, (Lines{"发现可疑文件: E:\\工程\\acad.lsp (会自我传播的病毒代码)",
                              "发现可疑文件: E:\\工具\\acaddoc.lsp (启动文件(可能属于插件))",
                              "U盘 E: 发现 2 个可疑文件"}));
    EXPECT_EQ(r.notification, "U盘 E: 发现 2 个可疑文件");
    EXPECT_EQ(r.manifest, "");

    // With moving on, the judged acad.lsp gets a line saying where it went, the unjudged
    // acaddoc.lsp a line saying it was not moved, and a last line counts the moves and names the
    // manifest.
    r = Run({"--move-aside", "--judged-only", "--manifest", "C:\\m.txt"});
    EXPECT_EQ(r.lines, (Lines{"发现可疑文件: E:\\工程\\acad.lsp (会自我传播的病毒代码)",
                              "  已移开到: E:\\工程\\acad.lsp_",
                              "发现可疑文件: E:\\工具\\acaddoc.lsp (启动文件(可能属于插件))",
                              "  未移开: 未判定为病毒(可能属于插件)", "U盘 E: 发现 2 个可疑文件",
                              "已移开1个文件; 清单文件: C:\\m.txt"}));
    EXPECT_EQ(r.manifest, "C:\\m.txt");

    // acad.lsp now lies as acad.lsp_ and is no longer found, so removing the other folder leaves
    // nothing to report.
    fs.RemoveTree("E:\\工具");
    EXPECT_EQ(Run().lines, Lines{"U盘 E: 未发现可疑文件"});
}

// A write-protected stick: the move fails, is said, and nothing counts as
// moved (no manifest to undo).
TEST_F(DriveScan, AMoveThatFailsIsSaidAndNothingCountsAsMoved) {
    // The rename of the only finding fails: its second line says it was not moved, no manifest is
    // reported, and the file's bytes are unchanged.
    fs.AddFile("E:\\工程\\acad.lsp", samples::kCopies);
    fs.FailRename("E:\\工程\\acad.lsp");
    const scan::DriveReport r = Run({"--move-aside", "--judged-only", "--manifest", "C:\\m.txt"});
    ASSERT_EQ(r.lines.size(), 3u) << console.text;
    EXPECT_EQ(r.lines[1].rfind("  未移开: ", 0), 0u) << r.lines[1];
    EXPECT_EQ(r.lines[2], "U盘 E: 发现 1 个可疑文件");
    EXPECT_EQ(r.manifest, "");
    EXPECT_EQ(Bytes("E:\\工程\\acad.lsp"), samples::kCopies);
}

// Pulled out while the scan runs: the walk ends at once, with exit code 2
// and one line.
TEST_F(DriveScan, ADrivePulledOutEndsTheScanOnce) {
    // The first read of any file removes the whole drive, so the walk meets a missing folder and
    // then a missing drive.
    for (int i = 0; i < 20; ++i) fs.AddFile("E:\\d" + std::to_string(i) + "\\acad.lsp", "(princ)");
    fs.onRead = [&](const std::string&) { fs.RemoveTree("E:\\"); };
    const scan::DriveReport r = Run();
    EXPECT_EQ(LinesStarting("错误: ").size(), 2u) << console.text;  // the folder, then the drive
    EXPECT_EQ(LinesStarting("错误: E:\\: "), Lines{"错误: E:\\: 扫描时已拔出或断开"});
    EXPECT_EQ(r.lines.back(), "U盘 E: 扫描未完成(U盘已拔出或无法读取)");
    EXPECT_EQ(r.notification, "U盘 E: 扫描未完成");
}
