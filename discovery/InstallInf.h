// The installation record: one AutoCAD release x product x profile, with the
// five guard files written into its support folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

struct TLSPfile {
    std::string FileName;
    plat::FileLock Handle;  // holds the file while protection is active
    std::string Content;    // the one line the guard file holds
    bool Owned = false;     // written by us and not yet removed
};

using TLockFileHandleList = std::vector<plat::FileLock>;

// Move-only: the record owns the locks taken on its folder.
struct TCADInstallInf {
    std::string VersionName;
    std::string ReleaseKey;
    std::string ProductKey;  // the product sub-key of the release ("ACAD-6001:804")
    bool Lt = false;         // a profile of AutoCAD LT, found under its own key
    std::string VersionYear;
    std::string ProfileName;
    std::string SupportDir;
    TLSPfile GuardYearLsp;
    TLSPfile GuardAcadLsp;
    TLSPfile GuardYearDocLsp;
    TLSPfile GuardAcadDocLsp;
    TLSPfile GuardAcadMnl;
    std::string SearchPath;  // one folder per line, lines separated by CR
    // Folder values of the profile that name no plain folder (relative, a
    // device, the \\?\ or \\.\ form): left out of SupportDir and of the
    // folders the commands visit, and reported.
    std::vector<std::string> Rejected;
    TLockFileHandleList LockHandles;

    // The five guard slots in order.
    std::array<TLSPfile*, 5> GuardSlots() {
        return {&GuardYearLsp, &GuardAcadLsp, &GuardYearDocLsp, &GuardAcadDocLsp, &GuardAcadMnl};
    }
};

using TCADInstallInfList = std::vector<TCADInstallInf>;

// True for the year-numbered .lsp (acad2008.lsp for 2008, and any .lsp when
// the year is empty): the quick kill and the protection stop leave an empty
// file of that name in place of the one they move aside or remove.
bool IsYearLsp(const std::string& fileName, const std::string& year);

// Guard kinds: 1 year .lsp, 2 acad.lsp, 3 year doc .lsp, 4 acaddoc.lsp,
// 0 (and any other) acad.mnl. autoKill adds the clean-up routine to acad.mnl.
TLSPfile MakeGuardFile(int kind, const std::string& year, bool autoKill);
