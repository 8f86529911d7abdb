// Which top-level forms the repair may cut out of an infected file, and what
// the file is after the cut: the analysis tells forms that are wholly the
// virus's from forms that hold other code too.
#include <gtest/gtest.h>

#include "scan/ContentAnalyzer.h"
#include "scan/Manifest.h"
#include "scan/Repair.h"
#include "scan/SweptFile.h"
#include "tests/common/SweepSamples.h"

using Kind = scan::RepairPlan::Kind;

namespace {

struct CutCase {
    const char* name;
    std::string text;
    Kind kind;
    std::string after;  // Cut: the file after the cut; Person: a part of the reason
};

const std::string kHead = "(defun keep1 () (princ \"one\"))\r\n";
const std::string kTail = "(princ)\r\n";

std::vector<CutCase> Cases() {
    const std::string copy =
        "(vl-file-copy (findfile \"acaddoc.lsp\") (strcat (getvar \"dwgprefix\") "
        "\"acaddoc.lsp\"))";
    return {
        {"TheAppendedLine", sweep::Appended(kHead), Kind::Cut, kHead + "\r\n"},
        {"AFunctionAndItsCall", kHead + sweep::kSpreadBlock + kTail, Kind::Cut,
         kHead + "\r\n\r\n" + kTail},
        {"ABlockOfTrivialStatements",
         kHead + "(progn (vl-load-com) (setq d (strcat (getvar \"dwgprefix\") \"acad.lsp\"))\r\n" +
             "  (vl-file-copy (findfile \"acad.lsp\") d) (princ))\r\n" + kTail,
         Kind::Cut, kHead + "\r\n" + kTail},
        {"AnIfWithAPlainTest",
         kHead + "(if (not (findfile \"c:/x/acad.lsp\")) " + copy + ")\r\n" + kTail, Kind::Cut,
         kHead + "\r\n" + kTail},
        {"EvidenceBesideTheAct",
         kHead + "(defun-q s::x () (setvar \"ACADLSPASDOC\" 1) (command \"undefine\" \"qsave\") " +
             copy + ")\r\n" + kTail,
         Kind::Cut, kHead + "\r\n" + kTail},
        {"AnOpenItsWritesAndTheClose",
         kHead +
             "(setq f (open \"acad.lsp\" \"a\"))\r\n(write-line \"(princ)\" f)\r\n(close f)\r\n" +
             kTail,
         Kind::Cut, kHead + "\r\n\r\n\r\n" + kTail},
        {"EveryFormTheVirussIsMovedAside", copy + "\r\n" + sweep::kSpreadBlock, Kind::MoveAside,
         ""},
        {"LoadsBesideTheCopy", sweep::kEditedAcaddoc, Kind::Person, "(load \"titleblock\" nil)"},
        {"ASetqTheActsDoNotUse", kHead + "(progn (setq office 1) " + copy + ")\r\n" + kTail,
         Kind::Person, "(setq office 1)"},
        {"ACallOfOtherCodeInTheArguments",
         kHead + "(vl-file-copy (office-source) \"acad.lsp\")\r\n" + kTail, Kind::Person,
         "(office-source)"},
        {"ItsClosingParenthesisMissing", kHead + "(progn " + copy + "\r\n", Kind::Person,
         "closing parenthesis"},
    };
}

struct Cut : ::testing::TestWithParam<CutCase> {};

}  // namespace

TEST_P(Cut, PlanAndWhatRemains) {
    const CutCase& c = GetParam();
    const scan::Judgement j = scan::Judge("acaddoc.lsp", c.text);
    ASSERT_TRUE(j.judged) << c.text;
    const scan::RepairPlan plan = scan::PlanRepair("acaddoc.lsp", j);
    EXPECT_EQ(plan.kind, c.kind) << plan.why;
    if (c.kind == Kind::Cut) {
        EXPECT_EQ(scan::CutForms(c.text, plan.forms), c.after);
    }
    if (c.kind == Kind::Person) {
        EXPECT_NE(plan.why.find(c.after), std::string::npos) << plan.why;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Cut, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A function defined a second time by code that stays is that code's: its
// call stays too, while the virus's own definition goes.
TEST(CutCalls, ACallStaysWhereCodeThatStaysDefinesTheFunctionToo) {
    const std::string virus = "(defun go () (vl-file-copy \"x.lsp\" \"acad.lsp\"))\r\n";
    const std::string own = "(defun go () (load \"tools\"))\r\n";
    for (const std::string& text : {virus + own + "(go)\r\n", own + virus + "(go)\r\n"}) {
        const scan::Judgement j = scan::Judge("acad.lsp", text);
        ASSERT_EQ(j.forms.size(), 1u);
        EXPECT_TRUE(j.forms[0].cut);
        EXPECT_TRUE(j.companions.empty()) << text;
        const scan::RepairPlan plan = scan::PlanRepair("acad.lsp", j);
        ASSERT_EQ(plan.kind, Kind::Cut);
        EXPECT_EQ(scan::CutForms(text, plan.forms).find("vl-file-copy"), std::string::npos);
        EXPECT_NE(scan::CutForms(text, plan.forms).find("(go)"), std::string::npos);
    }
}

// What is judged on its head and tail only is never cut: its middle is not known.
TEST(CutCalls, AFileJudgedInPartIsLeftToAPerson) {
    std::string head = kHead;
    while (head.size() < scan::kHeadBytes) head += "(princ \"filler filler filler\")\r\n";
    head.resize(scan::kHeadBytes);
    const std::string tail = "\r\n" + sweep::kLogoLine + "\r\n";
    const std::uint64_t size = scan::kJudgeBound + 4096;
    scan::ContentAnalyzer analyzer("ai_utils.lsp", size);
    analyzer.Feed(head.data(), head.size());
    analyzer.SkipTo(size - tail.size());
    analyzer.Feed(tail.data(), tail.size());
    const scan::Judgement j = analyzer.Finish();
    ASSERT_TRUE(j.judged);
    const scan::RepairPlan plan = scan::PlanRepair("ai_utils.lsp", j);
    EXPECT_EQ(plan.kind, Kind::Person);
    EXPECT_NE(plan.why.find("too large"), std::string::npos) << plan.why;
}

// Compiled code and a logo.gif that is no picture are moved aside whole.
TEST(CutCalls, CompiledCodeAndALogoThatIsNoPictureAreMovedAside) {
    EXPECT_EQ(scan::PlanRepair("logo.gif", scan::Judge("logo.gif", sweep::kLogoVlx)).kind,
              Kind::MoveAside);
    EXPECT_EQ(scan::PlanRepair("logo.gif", scan::Judge("logo.gif", "not a picture")).kind,
              Kind::MoveAside);
    EXPECT_EQ(scan::PlanRepair("acad.fas", scan::Judge("acad.fas", "\r\n FAS4-FILE ; x\r\n")).kind,
              Kind::MoveAside);
}

TEST(CutCalls, EveryByteOutsideTheFormsIsKept) {
    const std::string text = "abcdefghij";
    auto span = [](std::uint64_t a, std::uint64_t b) {
        scan::FormSpan f;
        f.start = a;
        f.end = b;
        return f;
    };
    EXPECT_EQ(scan::CutForms(text, {span(0, 3), span(5, 6), span(9, 10)}), "deghi");
    EXPECT_EQ(scan::CutForms(text, {}), text);
    EXPECT_EQ(scan::CutForms(text, {span(0, 10)}), "");
}

// The fingerprint of the cut file from the slices before its first form is
// the fingerprint of the file as written, wherever the forms lie.
TEST(CutCalls, TheCutFilesCrcFromItsSlicesIsItsCrc) {
    const std::string line = "(princ \"filler filler filler\")\r\n";
    std::string text;
    while (text.size() < 5 * scan::kHeadBytes) text += line;
    // At line starts near each: the start, a slice boundary, within a slice, the end.
    for (size_t near : {size_t{0}, scan::kHeadBytes, 3 * scan::kHeadBytes + 7, text.size()}) {
        const size_t at = near / line.size() * line.size();
        std::string infected = text;
        infected.insert(at, sweep::kLogoLine + "\r\n");
        scan::SweptFile s;
        s.name = "ai_utils.lsp";
        scan::FileBytes read;
        read.size = infected.size();
        read.head = infected;
        scan::JudgeBytes(s, std::move(read));
        const scan::RepairPlan plan = scan::PlanRepair(s.name, s.judgement);
        ASSERT_EQ(plan.kind, Kind::Cut) << at;
        ASSERT_EQ(s.bytes, infected);
        const std::string cut = scan::CutForms(s.bytes, plan.forms);
        EXPECT_EQ(cut, text.substr(0, at) + "\r\n" + text.substr(at)) << at;
        EXPECT_EQ(s.CrcAfterCut(cut, plan.forms), scan::Crc32(cut)) << at;
        EXPECT_EQ(s.crc, scan::Crc32(infected));
    }
}
