#include "discovery/InstallInf.h"

namespace {

// The menu-load guard reports, for one marker, whether its guard was loaded.
// The test is an equality, so that a marker that is not set (its guard was not
// loaded in this drawing) reads as false instead of raising an error that would
// end acad.mnl.
std::string MarkerCheck(const std::string& stem, const std::string& test) {
    return "(print)(if " + test + "(princ \"" + stem + ".lsp 保护中\")(princ \"发现" + stem +
           ".lsp，请注意!\"))";
}

std::string IsSet(const std::string& marker) { return "(= " + marker + " 1)"; }

// acad<year>.lsp loads in the first drawing of a session only, so its guard
// also leaves its marker on the blackboard, which all drawings share.
std::string SetOrOnBoard(const std::string& marker) {
    return "(or " + IsSet(marker) + "(= (vl-bb-ref '" + marker + ") 1))";
}

// acad.lsp loads once per session only while ACADLSPASDOC is 0; with 1 it
// loads in every drawing, and only this drawing's own marker counts.
std::string AcadLspCheck() {
    return "(or " + IsSet("acad_lsp") +
           "(and (= (getvar \"acadlspasdoc\") 0)(= (vl-bb-ref 'acad_lsp) 1)))";
}

std::string OncePerSessionCheck(const std::string& stem) {
    return MarkerCheck(stem, stem == "acad" ? AcadLspCheck() : SetOrOnBoard(stem + "_lsp"));
}

std::string EveryDrawingCheck(const std::string& stem) {
    return MarkerCheck(stem, IsSet(stem + "_lsp"));
}

// Deletes the six names from the drawing's folder. A file it cannot delete
// (read-only, or held open) is reported once and left: the routine must end.
const char kCleanVirus[] =
    "(defun cleanvirus( / lspfiles lspfile dwgpre)(setq dwgpre (getvar \"dwgprefix\"))"
    "(setq lspfiles '(\"acad.vlx\" \"logo.gif\" \"acaddoc.lsp\" \"acaddoc.fas\" \"acad.fas\" "
    "\"acad.lsp\"))"
    "(foreach lspfile lspfiles (if (setq x (findfile (strcat dwgpre lspfile)))"
    "(progn (if (vl-file-delete x)(princ \"\\nDeleted file \")(princ \"\\nCan't delete file \"))"
    "(princ x)(princ))))(princ))(cleanvirus)";

}  // namespace

bool IsYearLsp(const std::string& fileName, const std::string& year) {
    return fileName.find(year + ".lsp") != std::string::npos;
}

TLSPfile MakeGuardFile(int kind, const std::string& year, bool autoKill) {
    TLSPfile guard;
    switch (kind) {
        case 1:
            guard.FileName = "acad" + year + ".lsp";
            guard.Content =
                "(setq acad" + year + "_lsp 1)(vl-bb-set 'acad" + year + "_lsp 1)(princ)";
            break;
        case 2:
            guard.FileName = "acad.lsp";
            guard.Content = "(setq acad_lsp 1)(vl-bb-set 'acad_lsp 1)(princ)";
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
            guard.Content = OncePerSessionCheck("acad" + year) + OncePerSessionCheck("acad") +
                            EveryDrawingCheck("acad" + year + "doc") +
                            EveryDrawingCheck("acaddoc") + "(princ)";
            if (autoKill) guard.Content += kCleanVirus;
            break;
    }
    return guard;
}
