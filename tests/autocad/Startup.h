// AutoCAD's start-up loading as Autodesk documents it, on a file system of the
// platform layer: one session opens drawings one after another; each drawing
// gets a fresh AutoLISP namespace and loads, in this order,
//   acad<year>.lsp     first drawing of the session only
//   acad.lsp           first drawing only; every drawing when ACADLSPASDOC is 1
//   acad<year>doc.lsp  every drawing
//   acaddoc.lsp        every drawing
//   acad.mnl           every drawing (with the menu)
//   <menu>.mnl         every drawing, for each other menu loaded (Express
//                      Tools' acetmain.mnl, which loads acetauto.lsp)
// each found by the library search: the current folder, the drawing's folder,
// the support file search path in its order, the program folder; the first
// match wins. From AutoCAD 2013 SP1 on the year-numbered files load only from
// the program's own support folders. An AutoLISP error while a file loads
// skips the rest of that file and shows "; error: " and the message.
//
// The value of a file's last expression is echoed unless it is the quiet
// symbol of (princ). Hidden files load and delete like any other; a read-only
// or held-open one cannot be deleted.
//
// Not modelled: compiled .fas/.vlx start-up files, the Startup Suite,
// S::STARTUP, *error* handlers, SECURELOAD and LEGACYCODESEARCH; acad.mnl is
// found by the library search, not next to the menu file.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "tests/autocad/Lisp.h"

namespace acad {

struct Profile {
    int year = 2008;
    int servicePack = 0;
    std::string programDir;  // e.g. C:\Program Files\AutoCAD 2008
    std::string language = "chs";
    std::vector<std::string> supportPath;  // the support file search path, in order
    std::string startIn;                   // the current folder
    int acadLspAsDoc = 0;                  // the system variable ACADLSPASDOC
    // The other menus loaded besides acad's, in order ("acetmain"): their
    // .mnl files are found by the library search too.
    std::vector<std::string> menus;
};

// From 2013 SP1 on, acad<year>.lsp and acad<year>doc.lsp are taken only from
// <program>\Support and <program>\Support\<language>.
bool YearFilesFromProgramOnly(const Profile& profile);

struct Drawing {
    std::string path;
    std::vector<std::string> screen;  // the command line, one entry per non-empty line
    std::vector<std::string> loaded;  // the AutoLISP files loaded, in order
    bool hung = false;                // AutoCAD never came back from a file
};

class Session : private lisp::Host {
public:
    Session(plat::Files& files, Profile profile) : files_(files), profile_(std::move(profile)) {}

    // Opens the next drawing of the session. After a hang nothing opens any more.
    Drawing Open(const std::string& drawingPath);
    // Files deleted by AutoLISP during the session, in order.
    const std::vector<std::string>& Deleted() const { return deleted_; }
    int AcadLspAsDoc() const { return profile_.acadLspAsDoc; }

private:
    void LoadStartupFile(const std::string& name, bool programOnly, lisp::Namespace& ns);
    std::optional<std::string> Search(const std::string& name) const;
    std::optional<std::string> SearchIn(const std::vector<std::string>& folders,
                                        const std::string& name) const;
    std::optional<std::string> ReadLoaded(const std::string& path);

    void Print(const std::string& text) override { out_ += text; }
    lisp::Value FindFile(const std::string& name) override;
    bool DeleteFile(const std::string& path) override;
    lisp::Value GetVar(const std::string& name) override;
    lisp::Value SetVar(const std::string& name, const lisp::Value& v) override;
    std::optional<std::string> LoadText(const std::string& name) override;
    // Into the current folder (the Start-in folder) when the target names no
    // folder; never over a file that is there.
    std::optional<long long> CopyFile(const std::string& from, const std::string& to) override;

    plat::Files& files_;
    Profile profile_;
    lisp::Namespace board_;  // the blackboard, shared by the session's drawings
    std::vector<std::string> deleted_;
    int opened_ = 0;
    bool hung_ = false;
    // The drawing being opened.
    Drawing* drawing_ = nullptr;
    std::string drawingDir_;
    std::string out_;
};

}  // namespace acad
