// AutoCAD's start-up loading as Autodesk documents it, on a file system of the
// platform layer: one session opens drawings one after another; each drawing
// gets a fresh AutoLISP namespace and loads, in this order,
//   acad<year>     first drawing of the session only
//   acad           first drawing only; every drawing when ACADLSPASDOC is 1
//   acad<year>doc  every drawing
//   acaddoc        every drawing
//   acad.mnl       every drawing (with the menu)
//   <menu>.mnl     every drawing, for each other menu loaded (Express
//                  Tools' acetmain.mnl, which loads acetauto.lsp)
// each found by the library search: the current folder, the drawing's folder,
// the support file search path in its order, the program folder. A start-up
// name, and a (load "name") without an extension, stands for name.lsp,
// name.fas and name.vlx: the search stops in the first folder holding any of
// them, and there the newest (last written) is loaded; of equal time stamps
// VLX goes before FAS before LSP. From AutoCAD 2013 SP1 on the year-numbered
// files load only from the program's own support folders. An AutoLISP error
// while a file loads skips the rest of that file and shows "; error: " and
// the message.
//
// A compiled file (.fas, .vlx) is opaque code: the model records that it ran
// and evaluates nothing of it. The value of a file's last expression is
// echoed unless it is the quiet symbol of (princ). Hidden files load and
// delete like any other; a read-only or held-open one cannot be deleted.
//
// Not modelled: what compiled files do, the Startup Suite, S::STARTUP,
// *error* handlers, SECURELOAD and LEGACYCODESEARCH; acad.mnl is found by the
// library search, not next to the menu file.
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
    std::vector<std::string> screen;    // the command line, one entry per non-empty line
    std::vector<std::string> loaded;    // the files loaded, in order
    std::vector<std::string> compiled;  // of those, the compiled ones (opaque code)
    bool hung = false;                  // AutoCAD never came back from a file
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
    // name: a start-up name without extension, or a file name.
    void LoadStartupFile(const std::string& name, bool programOnly, lisp::Namespace& ns);
    std::vector<std::string> SearchFolders() const;
    std::optional<std::string> Search(const std::string& name) const;
    // A name with an extension is that file; one without it the newest of
    // its .lsp, .fas and .vlx in the first folder holding any.
    std::optional<std::string> SearchIn(const std::vector<std::string>& folders,
                                        const std::string& name) const;
    std::optional<std::string> Pick(const std::string& folder, const std::string& base) const;
    // The AutoLISP text to evaluate; empty for a compiled file, which is
    // recorded as run. nullopt when it cannot be read.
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
