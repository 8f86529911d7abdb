#include <gtest/gtest.h>

#include "discovery/InstallInf.h"

namespace {

// The menu-load guard for year 2008, written out in full. A marker that is
// not set reads as false; the once-per-session guards also count from the
// blackboard (acad.lsp only while ACADLSPASDOC is 0).
const std::string kMnl2008 =
    "(print)(if (or (= acad2008_lsp 1)(= (vl-bb-ref 'acad2008_lsp) 1))"
    "(princ \"acad2008.lsp 保护中\")(princ \"发现acad2008.lsp，请注意!\"))"
    "(print)(if (or (= acad_lsp 1)(and (= (getvar \"acadlspasdoc\") 0)(= (vl-bb-ref 'acad_lsp) 1)))"
    "(princ \"acad.lsp 保护中\")(princ \"发现acad.lsp，请注意!\"))"
    "(print)(if (= acad2008doc_lsp 1)"
    "(princ \"acad2008doc.lsp 保护中\")(princ \"发现acad2008doc.lsp，请注意!\"))"
    "(print)(if (= acaddoc_lsp 1)"
    "(princ \"acaddoc.lsp 保护中\")(princ \"发现acaddoc.lsp，请注意!\"))(princ)";

// Each of the six names is tried once; a file that cannot be deleted is
// reported and left.
const std::string kCleanVirus =
    "(defun cleanvirus( / lspfiles lspfile dwgpre)(setq dwgpre (getvar \"dwgprefix\"))"
    "(setq lspfiles '(\"acad.vlx\" \"logo.gif\" \"acaddoc.lsp\" \"acaddoc.fas\" \"acad.fas\" "
    "\"acad.lsp\"))"
    "(foreach lspfile lspfiles (if (setq x (findfile (strcat dwgpre lspfile)))(progn "
    "(if (vl-file-delete x)(princ \"\\nDeleted file \")(princ \"\\nCan't delete file \"))"
    "(princ x)(princ))))(princ))(cleanvirus)";

}  // namespace

TEST(GuardCatalogue, NamesAndContentsByKind) {
    const struct {
        int kind;
        std::string year, name, content;
    } cases[] = {
        {1, "2008", "acad2008.lsp", "(setq acad2008_lsp 1)(vl-bb-set 'acad2008_lsp 1)(princ)"},
        {2, "2008", "acad.lsp", "(setq acad_lsp 1)(vl-bb-set 'acad_lsp 1)(princ)"},
        {3, "2008", "acad2008doc.lsp", "(setq acad2008doc_lsp 1)(princ)"},
        {4, "2008", "acaddoc.lsp", "(setq acaddoc_lsp 1)(princ)"},
        // An empty year makes kinds 1 and 3 coincide with 2 and 4.
        {1, "", "acad.lsp", "(setq acad_lsp 1)(vl-bb-set 'acad_lsp 1)(princ)"},
        {3, "", "acaddoc.lsp", "(setq acaddoc_lsp 1)(princ)"},
        {0, "2008", "acad.mnl", kMnl2008},
        {7, "2008", "acad.mnl", kMnl2008},
        {-1, "2008", "acad.mnl", kMnl2008},
    };
    for (const auto& c : cases) {
        const TLSPfile g = MakeGuardFile(c.kind, c.year, false);
        EXPECT_EQ(g.FileName, c.name) << c.kind << " " << c.year;
        EXPECT_EQ(g.Content, c.content) << c.kind << " " << c.year;
        EXPECT_FALSE(g.Owned);
        EXPECT_FALSE(g.Handle.Valid());
    }
}

TEST(GuardCatalogue, MenuLoadGuardAddsCleanUpRoutineOnlyWithAutoKill) {
    EXPECT_EQ(MakeGuardFile(0, "2008", true).Content, kMnl2008 + kCleanVirus);
    // Only acad.mnl depends on the option.
    EXPECT_EQ(MakeGuardFile(4, "2008", true).Content, "(setq acaddoc_lsp 1)(princ)");
}

TEST(GuardCatalogue, MenuLoadGuardWithEmptyYearTestsTheBareMarkers) {
    // Both acad.lsp tests take ACADLSPASDOC into account, both acaddoc.lsp
    // tests only the drawing's own marker.
    const std::string acad =
        "(print)(if (or (= acad_lsp 1)"
        "(and (= (getvar \"acadlspasdoc\") 0)(= (vl-bb-ref 'acad_lsp) 1)))"
        "(princ \"acad.lsp 保护中\")(princ \"发现acad.lsp，请注意!\"))";
    const std::string acaddoc =
        "(print)(if (= acaddoc_lsp 1)"
        "(princ \"acaddoc.lsp 保护中\")(princ \"发现acaddoc.lsp，请注意!\"))";
    EXPECT_EQ(MakeGuardFile(0, "", false).Content, acad + acad + acaddoc + acaddoc + "(princ)");
}
