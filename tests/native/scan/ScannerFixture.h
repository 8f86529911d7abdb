// The scanner on the in-memory platform: a drawing tree, a console that keeps
// what is written, a clock that moves when told.
#pragma once

#include <string>
#include <vector>

#include "platform/Text.h"
#include "platform/memory/MemoryPlatform.h"
#include "scan/Scanner.h"
#include "tests/common/LogRecords.h"

namespace samples {

// Bytes of a literal that may hold NULs.
template <size_t N>
std::string Bin(const char (&bytes)[N]) {
    return std::string(bytes, N - 1);
}

// Small synthetic start-up files, at least one per rule. None of them does
// anything harmful: each only shows the act or evidence its rule looks for.
inline const std::string kFas =
    Bin("\r\n FAS4-FILE ; Do not change it!\r\n9\r\n1 $\x00\x0e\x03\x14");
inline const std::string kVlx = Bin("VRTLIB-1\x00\x02\x00\x00\x17\x00\x00\x00\x00\x00\x00LOAD((");
inline const std::string kProtected = "AutoCAD PROTECTED LISP file\r\n\x1a\x05\x11";
inline const std::string kCopies =
    "(defun s::startup ()\r\n  (vl-file-copy (findfile \"acaddoc.lsp\")\r\n"
    "    (strcat (getvar \"DWGPREFIX\") \"acaddoc.lsp\")))\r\n";
inline const std::string kWrites =
    "(setq f (open (strcat sample-dir \"\\\\acad.mnl\") \"a\"))\r\n(write-line \"(princ)\" f)\r\n"
    "(close f)\r\n";
inline const std::string kModifies =
    "(foreach n (vl-directory-files sample-dir \"*.mnl\")\r\n"
    "  (vl-file-copy \"sample.txt\" (strcat sample-dir \"\\\\\" n) T))\r\n";
inline const std::string kCopiesInto =
    "(vl-file-copy sample-src (strcat (getvar \"dwgprefix\") sample-name))\r\n";
inline const std::string kWritesInto =
    "(setq f (open (strcat (vl-filename-directory (findfile \"sample.txt\")) sample-name) "
    "\"w\"))\r\n";
inline const std::string kBaseDcl =
    "(setq sample-dir (vl-filename-directory (FINDFILE \"base.dcl\")))\r\n(princ)\r\n";
inline const std::string kLspAsDoc = "(setvar \"ACADLSPASDOC\" 1)\r\n";
inline const std::string kSecureLoad = "(setenv \"SECURELOAD\" \"0\")\r\n";
inline const std::string kUndefine = "(command \"_.UNDEFINE\" \"EXPLODE\")\r\n";
inline const std::string kRedefine = "(command \"._redefine\" \"EXPLODE\")\r\n";
// "acaddoc.lsp", spelled and printed.
inline const std::string kHidden =
    "(princ (vl-list->string '(97 99 97 100 100 111 99 46 108 115 112)))\r\n";
inline const std::string kList = "(setq s (vl-list->string '(112 114 105 110 99)))\r\n";
// An add-on's start-up file: reported by its name, judged by no rule.
inline const std::string kAddOn =
    "; Loads the office tools\r\n(load \"officetools.lsp\")\r\n(princ (strcat \"Tools\" (chr "
    "10)))\r\n";
// A whole picture: one pixel, two colours.
inline const std::string kGif =
    Bin("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
        "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b");

}  // namespace samples

struct ScannerFixture {
    // The scanner names every file exactly, as the real one does.
    plat::memory::MemoryFiles fs{plat::PathRule::Exact};
    plat::memory::MemoryRegistry reg;
    plat::memory::MemoryEnvironment env;
    plat::memory::MemoryShell shell{&fs};
    plat::memory::MemoryClock clock;
    plat::memory::MemoryConsole console;
    plat::memory::MemoryEventLog events;
    plat::memory::MemoryRegistry machine;
    plat::memory::MemoryHiveLoader hives;
    scan::ScanServices sys{fs, reg, env, shell, clock, console, events, machine, hives};

    int Scan(const std::vector<std::string>& args) {
        console.text.clear();
        return scan::RunScanner(args, sys);
    }
    std::vector<std::string> Output() const { return text::SplitLines(console.text); }
    // The lines of the last run that begin with this text.
    std::vector<std::string> LinesStarting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& l : Output())
            if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
        return out;
    }
    bool Exists(const std::string& path) { return fs.Kind(path) != plat::PathKind::None; }
    std::string Bytes(const std::string& path) { return fs.Bytes(path).value_or("<missing>"); }

    // "event->\"detail\"" of every record in the log file.
    std::vector<std::string> LogEvents(const std::string& file = "Log.txt") const {
        return LogRecords(fs.Bytes(file).value_or(""));
    }
};
