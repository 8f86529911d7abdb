// The content analysis: AutoLISP as its reader sees it, slices of any size,
// where the judged forms are, a file's head and tail, and the bounds.
#include <gtest/gtest.h>

#include "scan/ContentAnalyzer.h"
#include "scan/LispReader.h"
#include "tests/common/ScanCases.h"
#include "tests/native/scan/ScannerFixture.h"

using Lines = std::vector<std::string>;

namespace {

// Keeps everything the reader hands on: each form both printed (bounded to 1000 characters by
// PrintForm) and as a node, plus one span for each top-level form, so that tests can compare forms
// as plain strings and still inspect nodes and byte ranges.
struct Recorder : scan::LispSink {
    Lines forms;
    std::vector<scan::LispNode> nodes;
    std::vector<scan::FormSpan> spans;
    // May be called more than once for a single top-level form: the oversized-form test below gets
    // more forms than spans, so Form and TopLevelEnd need not pair up one to one.
    void Form(const scan::LispNode& form) override {
        forms.push_back(scan::PrintForm(form, 1000));
        nodes.push_back(form);
    }
    void TopLevelEnd(const scan::FormSpan& span) override { spans.push_back(span); }
};

// Streams the text through a LispReader in slices of `slice` bytes and returns what was recorded;
// the 1 MiB default hands these short test texts over in a single Feed, and a text of 10 bytes
// with slice 4 is fed as 4, 4 and 2 bytes.
Recorder Read(const std::string& text, size_t slice = 1 << 20) {
    Recorder r;
    scan::LispReader reader(r);
    // The last slice is cut short by std::min so no byte past the end is read; an empty text makes
    // no Feed call at all, only Finish.
    for (size_t at = 0; at < text.size(); at += slice)
        reader.Feed(text.data() + at, std::min(slice, text.size() - at));
    // Finish is what hands on a form still open at the end: the unclosed "(p" case below comes out
    // as "(p)".
    reader.Finish();
    return r;
}

// Does for the ContentAnalyzer what Read does for the reader. The analyzer is told the file's name
// and total size before any bytes arrive.
scan::Judgement Fed(const std::string& name, const std::string& text, size_t slice) {
    scan::ContentAnalyzer a(name, text.size());
    for (size_t at = 0; at < text.size(); at += slice)
        a.Feed(text.data() + at, std::min(slice, text.size() - at));
    return a.Finish();
}

// Flattens a judgement into one string: the verdict, the rule, each act with its line, matched and
// decoded text, each evidence rule with its line, and each form's byte and line range. Two
// judgements then compare equal exactly when these parts agree, and a failing test prints the
// difference.
std::string Summary(const scan::Judgement& j) {
    std::string s = j.verdict + " " + j.rule + " [";
    for (const scan::RuleHit& h : j.acts)
        s += h.rule + "@" + std::to_string(h.line) + ":" + h.matched + "=" + h.decoded + " ";
    s += "] [";
    for (const scan::RuleHit& h : j.evidence) s += h.rule + "@" + std::to_string(h.line) + " ";
    s += "] [";
    for (const scan::FormSpan& f : j.forms)
        s += std::to_string(f.start) + "-" + std::to_string(f.end) + ":" +
             std::to_string(f.firstLine) + "-" + std::to_string(f.lastLine) + " ";
    return s + "]";
}

}  // namespace

// Line comments end at the line break, ";| ... |;" comments span lines, and a semicolon inside a
// string is kept. Symbols are lower-cased but strings are not. Stray atoms and unmatched ")" at
// top level yield no form, and numbers print as they were written.
TEST(ScannerReader, CommentsAreDroppedAndSymbolsLowerCased) {
    const std::vector<std::pair<std::string, Lines>> cases = {
        {"(SetQ A 1) ; (vl-file-copy a b)\r\n(B)", {"(setq a 1)", "(b)"}},
        {";| (vl-file-copy a b)\r\n (c) |; (d)", {"(d)"}},
        {";|| a bar first |; (e) ;|x||; (f)", {"(e)", "(f)"}},
        {";@@@(setvar \"ACADLSPASDOC\" 1)\n(g)", {"(g)"}},
        {"(h \"; not a comment\" ;comment )\n i)", {"(h \"; not a comment\" i)"}},
        {"'(1 2) (quote x) (j 'k)", {"'(1 2)", "(quote x)", "(j 'k)"}},
        {"(k\t\r\n\f  l)(m)", {"(k l)", "(m)"}},
        {"(n 12 -3 1.5 .5e2 1- a.b)", {"(n 12 -3 1.5 .5e2 1- a.b)"}},
        {"atom \"string\" (o)) ) (p", {"(o)", "(p)"}},
    };
    // Streaming the text after a failure shows which case broke.
    for (const auto& [text, forms] : cases) EXPECT_EQ(Read(text).forms, forms) << text;
}

TEST(ScannerReader, StringsSpellWhatTheirEscapesSay) {
    const Recorder r = Read("(s \"a\\\\b\\\"c\\n\\r\\t\\e\\101\\0x\\q\")");
    // The single form is (s "..."), so items[0] is the symbol and items[1] the string.
    ASSERT_EQ(r.nodes.size(), 1u);
    ASSERT_EQ(r.nodes[0].items.size(), 2u);
    // The length 13 is passed because the text holds a NUL, where a C string would stop. The
    // literal is split after \x1b because a hex escape would otherwise also swallow the following
    // "A".
    EXPECT_EQ(r.nodes[0].items[1].text, std::string("a\\b\"c\n\r\t\x1b"
                                                    "A\0xq",
                                                    13));
}

TEST(ScannerReader, SpansGiveTheBytesAndLinesOfEachTopLevelForm) {
    const std::string text = "  (a)\r\n; x\r\n(b\r\n \"(\" c) '(d\r\n)";
    const Recorder r = Read(text);
    ASSERT_EQ(r.spans.size(), 3u);
    for (const scan::FormSpan& s : r.spans)
        EXPECT_TRUE(text[s.start] == '(' || text[s.start] == '\'') << s.start;
    EXPECT_EQ(text.substr(r.spans[0].start, r.spans[0].end - r.spans[0].start), "(a)");
    EXPECT_EQ(text.substr(r.spans[1].start, r.spans[1].end - r.spans[1].start), "(b\r\n \"(\" c)");
    EXPECT_EQ(text.substr(r.spans[2].start, r.spans[2].end - r.spans[2].start), "'(d\r\n)");
    EXPECT_EQ(std::make_pair(r.spans[0].firstLine, r.spans[0].lastLine), std::make_pair(1u, 1u));
    EXPECT_EQ(std::make_pair(r.spans[1].firstLine, r.spans[1].lastLine), std::make_pair(3u, 4u));
    EXPECT_EQ(std::make_pair(r.spans[2].firstLine, r.spans[2].lastLine), std::make_pair(4u, 5u));
}

// Builds one progn at least three times kFormBound in size with the copy at its very end, followed
// by (after). The reader passes inner forms on separately, yet still reports two top-level spans,
// and the judged form is the whole progn.
TEST(ScannerReader, AnOversizedFormIsHandedOnInPiecesAndDeepNestingIsBounded) {
    std::string big = "(progn\r\n";
    while (big.size() < 3 * scan::LispReader::kFormBound) big += "  (princ \"filler text\")\r\n";
    big += "  (vl-file-copy me \"acad.lsp\"))\r\n(after)";
    const Recorder r = Read(big);
    EXPECT_GT(r.forms.size(), 2u);
    EXPECT_EQ(r.forms.back(), "(after)");
    ASSERT_EQ(r.spans.size(), 2u);  // still two top-level forms
    EXPECT_EQ(r.spans[0].start, 0u);
    // end is one past the progn's closing parenthesis, so its last three bytes are the string's
    // quote and both parentheses.
    EXPECT_EQ(big.substr(r.spans[0].end - 3, 3), "\"))");
    const scan::Judgement j = scan::Judge("acad.lsp", big);
    EXPECT_EQ(j.rule, "copies-to-startup");
    ASSERT_EQ(j.forms.size(), 1u);
    EXPECT_EQ(j.forms[0].end, r.spans[0].end);

    // 100000 levels of nesting: reading must still reach (z) afterwards, and the copy inside must
    // still be found.
    const std::string deep =
        std::string(100000, '(') + "vl-file-copy x \"acad.lsp\"" + std::string(100000, ')') + "(z)";
    const Recorder d = Read(deep);
    EXPECT_EQ(d.forms.back(), "(z)");
    EXPECT_EQ(scan::Judge("acad.lsp", deep).finding, true);
}

// Mixes a block comment, a commented-out copy, several samples and a string full of escapes.
// Slicing at 1, 2, 3, 7, 64 and 65 bytes cuts comments, strings and escapes at many points, and
// every slicing must give the same summary as a single Feed.
TEST(ScannerAnalyzer, AnySliceSizeGivesTheSameJudgement) {
    using namespace samples;
    const std::string text = ";| block\r\n comment |;\r\n" + kWrites +
                             "; (vl-file-copy a \"acad.lsp\")\r\n" + kCopies + kLspAsDoc + kHidden +
                             "(princ \"\\\"a\\\\b\\101\")\r\n";
    const std::string whole = Summary(Fed("acaddoc.lsp", text, text.size()));
    EXPECT_NE(whole.find("copies-to-startup"), std::string::npos) << whole;
    for (size_t slice : {1, 2, 3, 7, 64, 65})
        EXPECT_EQ(Summary(Fed("acaddoc.lsp", text, slice)), whole) << slice;
    const std::string fas = scancases::Cases()[4].bytes;  // the unnumbered FAS header
    // A binary header must also be recognized whatever its slicing, even when it arrives one byte
    // at a time.
    for (size_t slice : {1, 5, 100}) EXPECT_EQ(Fed("acad.fas", fas, slice).rule, "fas-header");
}

// The infected text holds three adjacent copies of the spreading body. Each judged form is only
// the defun part of a copy, up to the line with its (s::spread) call, so the call line is not
// inside the form.
TEST(ScannerAnalyzer, TheJudgedFormsOfAnAppendedInfectionAreExactlyTheCopiedBodies) {
    const std::string text = scancases::AppendedInfection();
    const scan::Judgement j = scan::Judge("acaddoc.lsp", text);
    EXPECT_EQ(j.rule, "copies-to-startup");
    ASSERT_EQ(j.forms.size(), 3u);
    const std::string& body = scancases::kSpreadingBody;
    const std::string defun = body.substr(0, body.find("\r\n(s::spread)"));
    const size_t first = text.find(body);
    for (size_t i = 0; i < 3; ++i) {
        const scan::FormSpan& f = j.forms[i];
        EXPECT_EQ(text.substr(f.start, f.end - f.start), defun) << i;
        // The copies lie back to back, so form i starts i whole bodies after the first.
        EXPECT_EQ(f.start, first + i * body.size());
        // Each defun covers seven lines, its last line being six after its first.
        EXPECT_EQ(f.lastLine - f.firstLine, 6u);
    }
    // The lines are those of the copy, one in each body.
    ASSERT_EQ(j.lines.size(), 3u);
    // The copy is the fourth line of each defun.
    EXPECT_EQ(j.lines[0], j.forms[0].firstLine + 3);
    EXPECT_EQ(j.matched, "(vl-file-copy me dst)");
    std::vector<std::string> evidence;
    for (const scan::RuleHit& e : j.evidence) evidence.push_back(e.rule);
    // Evidence is listed by rule in this order, with no duplicate from the other two bodies.
    EXPECT_EQ(evidence, (Lines{"sets-acadlspasdoc", "undefines-commands"}));
}

// A 40 MiB file of which only a head and a tail are fed. The head stops inside a string, and the
// tail begins with the rest of that string, which itself contains a copy written with escaped
// quotes.
TEST(ScannerAnalyzer, AHeadAndATailAreReadApartAndTheFindingSaysSo) {
    const std::string head = "(princ \"start of a string cut by the skip";
    const std::string tail =
        "rest of it (vl-file-copy a \\\"acad.lsp\\\")\")\r\n" + samples::kCopies;
    scan::ContentAnalyzer a("acaddoc.lsp", 40u * 1024 * 1024);
    a.Feed(head.data(), head.size());
    a.SkipTo(40u * 1024 * 1024 - tail.size());
    a.Feed(tail.data(), tail.size());
    const scan::Judgement j = a.Finish();
    EXPECT_EQ(j.rule, "copies-to-startup");
    // Reading starts again at a line break: the cut string is not read as code.
    ASSERT_EQ(j.acts.size(), 1u);
    EXPECT_EQ(j.acts[0].line, 0u);  // lines are not known after the skip
    // The offset is counted in the whole file, not in the bytes fed: the tail's position after
    // SkipTo is added to where the act lies inside kCopies.
    EXPECT_EQ(j.acts[0].offset, 40u * 1024 * 1024 - samples::kCopies.size() + 24);
    // The coverage names the exact byte counts of the head and the tail that were read.
    EXPECT_EQ(j.coverage, "judged on its first " + std::to_string(head.size()) +
                              " bytes and last " + std::to_string(tail.size()) + " bytes");

    // When the head and the tail are each kHeadBytes long, the coverage takes a fixed "first and
    // last 64 KB" wording instead of byte counts. The blank text gives no finding, yet the
    // coverage is still filled in.
    scan::ContentAnalyzer b("acad.lsp", 40u * 1024 * 1024);
    const std::string slice(scan::kHeadBytes, ' ');
    b.Feed(slice.data(), slice.size());
    b.SkipTo(40u * 1024 * 1024 - scan::kHeadBytes);
    b.Feed(slice.data(), slice.size());
    EXPECT_EQ(b.Finish().coverage, "judged on its first and last 64 KB");
}

// A setting is evidence only with the value that weakens it: ACADLSPASDOC set to 1 (through
// setvar, setenv or a registry write) and SECURELOAD set to 0. Other values and a getvar read give
// nothing, while a name built from chr calls is still recognized.
TEST(ScannerAnalyzer, SettingsCountOnlyWithTheValuesThatWeaken) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"(setvar \"ACADLSPASDOC\" 1)", "sets-acadlspasdoc"},
        {"(setenv \"acadlspasdoc\" \"1\")", "sets-acadlspasdoc"},
        {"(vl-registry-write k \"ACADLSPASDOC\" 1)", "sets-acadlspasdoc"},
        {"(setvar \"ACADLSPASDOC\" 0)", ""},
        {"(setvar \"SECURELOAD\" 0)", "sets-secureload"},
        {"(vl-registry-write k \"SECURELOAD\" \"0\")", "sets-secureload"},
        {"(setvar \"SECURELOAD\" 1)", ""},
        {"(setvar \"SECURELOAD\" 2)", ""},
        {"(setvar (strcat " + scancases::Chrs("SECURELOAD") + ") 0)", "sets-secureload"},
        {"(getvar \"ACADLSPASDOC\")", ""},
    };
    for (const auto& [text, rule] : cases) {
        const scan::Judgement j = scan::Judge("acad.lsp", text);
        // None of these alone is enough to judge a file; they stay evidence.
        EXPECT_FALSE(j.judged) << text;
        std::string listed;
        for (const scan::RuleHit& e : j.evidence)
            if (e.rule != "hides-strings") listed += e.rule;
        EXPECT_EQ(listed, rule) << text;
    }
}

// Control bytes and bytes outside valid UTF-8 are shown as \x with two upper-case hex digits,
// while whole UTF-8 sequences pass through unchanged.
TEST(ScannerAnalyzer, DecodedTextIsShownPrintable) {
    EXPECT_EQ(scan::Printable(std::string("a\x07\x1b"
                                          "b\xff\x80",
                                          6)),
              "a\\x07\\x1Bb\\xFF\\x80");
    EXPECT_EQ(scan::Printable("工程 ok"), "工程 ok");
    EXPECT_EQ(scan::Printable("\xE5\xB7"), "\\xE5\\xB7");  // a cut sequence
    // The target is built from "D:\", (chr 7), "\" and chr calls spelling acad.lsp. In the printed
    // result the first backslash is the path's own, followed by the escaped byte 7.
    const scan::Judgement j =
        scan::Judge("acad.lsp", "(vl-file-copy x (strcat \"D:\\\\\" (chr 7) \"\\\\\" " +
                                    scancases::Chrs("acad.lsp") + "))");
    EXPECT_EQ(j.rule, "copies-to-startup");
    EXPECT_EQ(j.decoded, "D:\\\\x07\\acad.lsp");
    // The three ways to give the integers, and a name that is not a start-up name.
    for (const std::string& list : {"'(" + scancases::Codes("acad.mnl") + ")",
                                    "(quote (" + scancases::Codes("acad.mnl") + "))",
                                    "(list " + scancases::Codes("acad.mnl") + ")"}) {
        // Whichever way the integer list is given, vl-list->string is decoded, and opening
        // acad.mnl for append counts as writing a start-up file.
        const scan::Judgement k =
            scan::Judge("acad.lsp", "(open (vl-list->string " + list + ") \"a\")");
        EXPECT_EQ(k.rule, "writes-startup-file") << list;
        EXPECT_EQ(k.decoded, "acad.mnl") << list;
    }
    // Opening a file that is no start-up name is no act, so the judgement falls back to the
    // startup-name rule.
    EXPECT_EQ(scan::Judge("acad.lsp",
                          "(open (vl-list->string '(" + scancases::Codes("notes.txt") + ")) \"w\")")
                  .rule,
              "startup-name");
}
