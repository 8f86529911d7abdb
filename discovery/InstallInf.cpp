#include "discovery/InstallInf.h"

namespace {

// The menu-load guard reports, for one marker, whether its guard was loaded.
std::string MarkerCheck(const std::string& stem) {
    return "(print)(if (> " + stem + "_lsp 0)(princ \"" + stem + ".lsp 保护中\")(princ \"发现" +
           stem + ".lsp，请注意!\"))";
}

const char kCleanVirus[] =
    "(defun cleanvirus( / lspfiles lspfile dwgpre)(setq dwgpre (getvar \"dwgprefix\"))"
    "(setq lspfiles '(\"acad.vlx\" \"logo.gif\" \"acaddoc.lsp\" \"acaddoc.fas\" \"acad.fas\" "
    "\"acad.lsp\"))"
    "(foreach lspfile lspfiles (while (setq x (findfile (strcat dwgpre lspfile)))"
    "(progn (vl-file-delete x)(princ \"\\nDeleted file \")(princ x)(princ)))))(cleanvirus)";

}  // namespace

TLSPfile MakeGuardFile(int kind, const std::string& year, bool autoKill) {
    TLSPfile guard;
    switch (kind) {
        case 1:
            guard.FileName = "acad" + year + ".lsp";
            guard.Content = "(setq acad" + year + "_lsp 1)(princ)";
            break;
        case 2:
            guard.FileName = "acad.lsp";
            guard.Content = "(setq acad_lsp 1)(princ)";
            break;
        case 3:
            guard.FileName = "acad" + year + "doc.lsp";
            guard.Content = "(setq acad" + year + "doc_lsp 1)(princ)";
            break;
        case 4:
            guard.FileName = "acaddoc.lsp";
            guard.Content = "(setq acaddoc_lsp 1)(princ)";
            break;
        default:
            guard.FileName = "acad.mnl";
            guard.Content = MarkerCheck("acad" + year) + MarkerCheck("acad") +
                            MarkerCheck("acad" + year + "doc") + MarkerCheck("acaddoc") +
                            "(princ)";
            if (autoKill) guard.Content += kCleanVirus;
            break;
    }
    return guard;
}
