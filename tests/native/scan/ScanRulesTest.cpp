// The names and the content table of the drawing-folder scanner.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "scan/Rules.h"
#include "tests/native/scan/ScannerFixture.h"

using scan::Judge;

// Checks the scanner's rules from outside. IsStartupName decides which file names matter, and
// StartupNamePatterns lists them as ordered patterns. Judge takes a name and the file's bytes and
// returns a Judgement: whether it is a finding, the verdict, the deciding rule, every rule hit and
// the evidence. The tests tie each RuleTable entry to one sample and show that compiled headers
// count only at offset zero, that case and spacing inside calls do not matter, that table order
// picks the verdict, and that logo.gif passes only when one whole picture fills it.
TEST(ScannerNames, StartUpNamesAsWindowsComparesThem) {
    // Matching ignores letter case and nothing else. A trailing space, a backup suffix, a short
    // alias or a three- or five-digit year all fail. Each base name also takes only its own
    // extensions: acadiso takes .lsp but not .fas, and cad takes .lsp, .fas and .ini but not .vlx.
    for (const char* name :
         {"acad.lsp",     "ACAD.LSP",     "Acad.Fas",     "acad.sys",        "acad.mnl",
          "acaddoc.lsp",  "ACADDOC.FAS",  "cad.lsp",      "cad.fas",         "cad.ini",
          "acadapp.lsp",  "acad2008.lsp", "acad2010.fas", "ACAD2013DOC.LSP", "acad2018doc.fas",
          "acad1999.lsp", "acad.vlx",     "acaddoc.vlx",  "acadiso.lsp",     "acadappcad.lsp",
          "acadapp.fas",  "logo.gif",     "LOGO.GIF"})
        EXPECT_TRUE(scan::IsStartupName(name)) << name;
    // Backups, look-alikes, and year names that are not four digits.
    for (const char* name :
         {"acad.lsp_", "acad.lsp_1", "xacad.lsp", "acad.lsp.bak", "acad200.lsp", "acad20081.lsp",
          "acadYYYY.lsp", "acad2008doc.vlx", "acad2008.mnl", "acadiso.fas", "ACADDO~1.LSP",
          "logo.png", "cad.vlx", "acad .lsp", "acad.lsp ", ""})
        EXPECT_FALSE(scan::IsStartupName(name)) << name;
}

// The pattern list has a fixed order. Slots 10 to 13 hold the year forms, with #### standing for
// the four year digits, and logo.gif is the last entry.
TEST(ScannerNames, TheQuickKillNamesComeFirstWithTheYearAsFourDigits) {
    const std::vector<std::string>& names = scan::StartupNamePatterns();
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(std::vector<std::string>(names.begin() + 10, names.begin() + 14),
              (std::vector<std::string>{"acad####.fas", "acad####.lsp", "acad####doc.fas",
                                        "acad####doc.lsp"}));
    EXPECT_EQ(names.back(), "logo.gif");
}

TEST(ScannerRules, EachRuleHasASampleThatShowsIt) {
    using namespace samples;
    // There is one sample per rule id, and each sample pairs a file name with content that should
    // trigger that rule. Together with the size check at the end, this keeps the map and RuleTable
    // one to one.
    const std::map<std::string, std::pair<std::string, std::string>> cases = {
        // rule id: {file name, content}
        {"fas-header", {"acad.fas", kFas}},
        {"vlx-header", {"acad.vlx", kVlx}},
        {"protected-lisp", {"acad.lsp", kProtected}},
        {"copies-to-startup", {"acaddoc.lsp", kCopies}},
        {"writes-startup-file", {"acad2008doc.lsp", kWrites}},
        {"modifies-lisp-files", {"acad.lsp", kModifies}},
        {"copies-into-folder", {"acaddoc.lsp", kCopiesInto}},
        {"writes-into-folder", {"acaddoc.lsp", kWritesInto}},
        {"writes-opened-file", {"acad2008doc.lsp", kWrites}},
        {"sets-acadlspasdoc", {"acadapp.lsp", kLspAsDoc}},
        {"sets-secureload", {"acad.lsp", kSecureLoad}},
        {"undefines-commands", {"cad.lsp", kUndefine}},
        {"redefines-commands", {"cad.lsp", kRedefine}},
        {"finds-support-folder", {"acad.lsp", kBaseDcl}},
        {"hides-strings", {"acadiso.lsp", kHidden}},
    };
    for (const scan::RuleInfo& rule : scan::RuleTable()) {
        auto it = cases.find(rule.id);
        ASSERT_NE(it, cases.end()) << "no sample for " << rule.id;
        // Judge sees only the name and the bytes, so each sample must trigger its rule on its own.
        const scan::Judgement j = Judge(it->second.first, it->second.second);
        EXPECT_TRUE(j.finding) << rule.id;
        EXPECT_NE(std::find(j.rules.begin(), j.rules.end(), rule.id), j.rules.end()) << rule.id;
        // A judged rule decides the outcome: it becomes j.rule, sets the verdict, and stands first
        // in j.rules.
        if (rule.judged) {
            EXPECT_TRUE(j.judged) << rule.id;
            EXPECT_EQ(j.rule, rule.id);
            EXPECT_EQ(j.verdict, rule.verdict) << rule.id;
            EXPECT_EQ(j.rules[0], rule.id);
            continue;
        }
        // Evidence is listed, never a verdict; what writes to a file needs
        // the act that opened it.
        EXPECT_NE(j.rule, rule.id);
        // An evidence rule is listed but decides nothing. The kWrites sample is also the sample
        // for writes-startup-file, which is a judged rule, so writes-opened-file is the one
        // evidence case where j.judged is true.
        EXPECT_EQ(j.judged, std::string(rule.id) == "writes-opened-file") << rule.id;
        bool listed = false;
        for (const scan::RuleHit& e : j.evidence) listed = listed || e.rule == rule.id;
        EXPECT_TRUE(listed) << rule.id;
    }
    // Every table rule already found its sample above, so equal sizes mean no sample is left over
    // for a rule that is missing from the table.
    EXPECT_EQ(cases.size(), scan::RuleTable().size());
}

TEST(ScannerRules, CompiledContentIsKnownWhateverTheName) {
    using namespace samples;
    // A compiled header wins over the file name, even when the file is named as a picture.
    EXPECT_EQ(Judge("logo.gif", kVlx).rule, "vlx-header");  // the copy stored as a picture
    EXPECT_EQ(Judge("acaddoc.lsp", kFas).rule, "fas-header");
    // The header is recognised both with and without a digit after FAS.
    EXPECT_EQ(Judge("acad.fas", Bin("\r\n FAS5-FILE ; Do not change it!\r\n\x00")).rule,
              "fas-header");
    EXPECT_EQ(Judge("acad.fas", Bin("\r\n FAS-FILE ; Do not change it!\r\n\x00")).rule,
              "fas-header");
    EXPECT_EQ(Judge("acad.vlx", kVlx).verdict, "compiled AutoLISP");
    // The header must start the file: a text that mentions it is text.
    EXPECT_EQ(Judge("acad.lsp", "(princ \"VRTLIB-1\")").rule, "startup-name");
    EXPECT_EQ(Judge("acad.lsp", "; FAS4-FILE\r\n(princ)").rule, "startup-name");
}

TEST(ScannerRules, ActsAndEvidenceAreFoundWhateverTheCaseAndSpacing) {
    // Case, tabs, runs of spaces and CRLF breaks inside a call do not hide the act.
    EXPECT_EQ(Judge("acad.lsp", "( VL-FILE-COPY  x\r\n  \"ACADDOC.LSP\" )").rule,
              "copies-to-startup");
    EXPECT_EQ(Judge("acad.lsp", "(Open\t\"Acad.Mnl\"\r\n\"a\")").rule, "writes-startup-file");
    // finds-support-folder is evidence only. The rule stays startup-name, and the evidence is
    // listed second.
    const scan::Judgement support = Judge("acad.lsp", "( FINDFILE   \"BASE.DCL\" )");
    EXPECT_EQ(support.rule, "startup-name");
    EXPECT_EQ(support.rules, (std::vector<std::string>{"startup-name", "finds-support-folder"}));
    EXPECT_EQ(Judge("acad.lsp", "(Command\r\n\"undefine\" \"xref\")").rules[1],
              "undefines-commands");
    EXPECT_EQ(Judge("acad.lsp", "(SETENV \"AcadLspAsDoc\" \"1\")").rules[1], "sets-acadlspasdoc");
    // Several acts: the first rule of the table names the verdict, all are listed.
    const scan::Judgement j =
        Judge("acaddoc.lsp", samples::kModifies + samples::kCopies + samples::kUndefine);
    // Here kModifies comes first in the text, yet copies-to-startup leads the list and names the
    // verdict. That is because the list follows table order, not the order of the text.
    EXPECT_EQ(j.verdict, "spreads itself");
    EXPECT_EQ(j.rules, (std::vector<std::string>{"copies-to-startup", "modifies-lisp-files",
                                                 "undefines-commands"}));
}

TEST(ScannerRules, OrdinaryStartUpFilesAreReportedNotJudged) {
    // A start-up name with no act is still a finding, but its verdict is only "start-up file".
    const scan::Judgement addOn = Judge("acaddoc.lsp", samples::kAddOn);
    EXPECT_TRUE(addOn.finding);
    EXPECT_EQ(addOn.verdict, "start-up file");
    EXPECT_EQ(addOn.rule, "startup-name");
    // A copy that is not to a start-up name, a read of acad.mnl, a few chr calls.
    for (const std::string& text :
         {std::string("(vl-file-copy \"a.dwg\" \"b.dwg\")"),
          std::string("(setq f (open (findfile \"acad.mnl\") \"r\"))"),
          std::string("(strcat (chr 34) x (chr 34) (chr 10) (chr 13) (chr 9) (chr 32) (chr 92))"),
          std::string("(getvar \"ACADLSPASDOC\")")})
        EXPECT_EQ(Judge("acad.lsp", text).rule, "startup-name") << text;
}

TEST(ScannerRules, LogoGifIsAFindingUnlessItIsOnePictureToItsEnd) {
    using samples::Bin;
    const std::string png =
        Bin("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x00\x00"
            "\x00\x00\x3a\x7e\x9b\x55\x00\x00\x00\x00IEND\xae\x42\x60\x82");
    const std::string jpeg =
        Bin("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
            "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3f\x00\x12\xFF\x00\x34\xFF\xD0\x56\xFF\xD9");
    // Trailing zero bytes after one complete picture are still accepted as the picture.
    for (const std::string& picture : {samples::kGif, png, jpeg, samples::kGif + Bin("\x00\x00")}) {
        EXPECT_FALSE(Judge("logo.gif", picture).finding) << ::testing::PrintToString(picture);
        EXPECT_FALSE(Judge("LOGO.GIF", picture).finding);
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case is something other than exactly one complete picture: plain text, a header
    // followed by code, a picture followed by more data, or a picture that stops short of its end
    // marker.
    const Case notPictures[] = {
        {"text", "(princ)"},
        {"a GIF header, then AutoLISP",
         "GIF89a(vl-file-copy (findfile \"logo.gif\") \"acad.vlx\")"},
        {"a whole GIF, then a VLX", samples::kGif + samples::kVlx},
        {"a whole GIF, then AutoLISP", samples::kGif + "\r\n(defun s::startup () (princ))"},
        {"a GIF cut short", samples::kGif.substr(0, 20)},
        {"a PNG, then code", png + "(princ)"},
        {"a JPEG, then code", jpeg + "(princ)"},
        {"a JPEG that never ends", jpeg.substr(0, jpeg.size() - 2)},
    };
    for (const Case& c : notPictures) {
        const scan::Judgement j = Judge("logo.gif", c.bytes);
        EXPECT_TRUE(j.finding) << c.what;
        EXPECT_EQ(j.verdict, "not an image") << c.what;
        EXPECT_EQ(j.rule, "logo-not-image") << c.what;
    }
}

// An empty file is no finding, even under a start-up name or as logo.gif.
TEST(ScannerRules, EmptyFilesLoadNothingAndAreNoFinding) {
    EXPECT_FALSE(Judge("acad.lsp", "").finding);
    EXPECT_FALSE(Judge("logo.gif", "").finding);
}
