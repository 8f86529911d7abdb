// Cost of a protection start per locked file against a bare loop of the same
// deny-write opens (the start with its watch, as the program makes it, and
// without), and of a log flush into a 50 MB Log.txt against an empty one.
// Both sides run interleaved in one process; medians are compared.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/Protection.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Platform.h"
#include "tests/common/Harness.h"
#include "tests/common/WatchPump.h"
#include "tests/common/Win32Session.h"

using plat::win32::Widen;
using Clock = std::chrono::steady_clock;

namespace {

// One profile's folder holds 5,000 .lsp files; the other profiles have small
// folders of their own. (Wine keeps a Linux descriptor per open handle, and
// this machine allows 20,000 of them: twenty profiles sharing the big folder
// would hold 100,000.)
const int kFiles = 5000, kProfiles = 20, kSmallFiles = 10, kRounds = 5;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The paths a start opens, in its order: per record the five guards, then the
// folder's .mnl and .lsp files.
std::vector<std::string> LockedPaths(Session& s) {
    std::vector<std::string> paths;
    for (TCADInstallInf& r : s.State.Installs) {
        for (TLSPfile* g : r.GuardSlots()) paths.push_back(r.SupportDir + "\\" + g->FileName);
        for (const char* ext : {"mnl", "lsp"})
            for (const std::string& p : ListFilesByExt(s, r.SupportDir, ext)) paths.push_back(p);
    }
    return paths;
}

}  // namespace

int main() {
    const std::string root = e2e::TempFolder("tovrane-bench-support");
    e2e::Registry::DeleteTree(kAutoCadKey);
    for (int p = 0; p < kProfiles; ++p) {
        const std::string dir = root + "\\profile" + std::to_string(p);
        CreateDirectoryW(Widen(dir).c_str(), nullptr);
        for (int i = 0; i < (p == 0 ? kFiles : kSmallFiles); ++i)
            e2e::WriteBytes(dir + "\\lib" + std::to_string(i) + ".lsp", "(princ)\r\n");
        e2e::Registry::SeedProfile("R17.1\\ACAD-6001:804\\Profiles\\profile" + std::to_string(p),
                                   dir + "\\acad", dir + ";C:\\AutoCAD 2008\\support");
    }
    const std::string work = e2e::TempFolder("tovrane-bench-work");

    Win32Session b;
    b.session.Log.SetLogFileName(work + "\\Log.txt");
    e2e::WatchPump pump(b);
    std::vector<double> start, stop, bare, unwatched;
    size_t opens = 0;
    for (int round = 0; round < kRounds; ++round) {
        b.session.Sys.Watch = nullptr;
        auto u0 = Clock::now();
        ProtectionCommand(b.session);
        unwatched.push_back(Seconds(Clock::now() - u0));
        ProtectionCommand(b.session);
        b.session.Sys.Watch = &b.sys.Watch;

        auto t0 = Clock::now();
        ProtectionCommand(b.session);
        auto t1 = Clock::now();
        const std::vector<std::string> paths = LockedPaths(b.session);

        opens = paths.size();
        ProtectionCommand(b.session);
        auto t2 = Clock::now();
        start.push_back(Seconds(t1 - t0));
        stop.push_back(Seconds(t2 - t1));

        // The same opens with the guards in place, as the start makes them.
        ProtectionCommand(b.session);
        std::vector<plat::win32::FileHandle> held;
        for (TCADInstallInf& r : b.session.State.Installs) {
            for (TLSPfile* g : r.GuardSlots()) g->Handle.Close();
            for (plat::FileLock& l : r.LockHandles) l.Close();
        }
        auto t3 = Clock::now();
        held.reserve(paths.size());
        for (const std::string& p : paths)
            held.emplace_back(CreateFileW(Widen(p).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        auto t4 = Clock::now();
        held.clear();
        bare.push_back(Seconds(t4 - t3));
        ProtectionCommand(b.session);
    }
    std::printf("protection start: %zu locks over %d profiles, one folder holding %d .lsp files\n",
                opens, kProfiles, kFiles);
    std::printf(
        "  start %.3f s (%.2f us/lock), stop %.3f s, bare deny-write opens %.3f s (%.2f us/open)\n",
        Median(start), Median(start) * 1e6 / opens, Median(stop), Median(bare),
        Median(bare) * 1e6 / opens);
    std::printf(
        "  ratio start/bare per locked file: %.2fx (aim: within 1.5x); without the watch "
        "%.3f s, %.2fx\n",
        Median(start) / Median(bare), Median(unwatched), Median(unwatched) / Median(bare));

    // Log flush: 50 MB against empty, interleaved.
    const std::string big = work + "\\big.txt", empty = work + "\\empty.txt";
    std::string line = "\r\n2026-12-1608:30:00 : CreateFile->\"C:\\support\\acad.lsp\" ";
    std::string fill;
    while (fill.size() < 50u * 1024 * 1024) fill += line;
    e2e::WriteBytes(big, fill + "\r\n");
    std::vector<double> bigT, emptyT;
    for (int round = 0; round < 21; ++round) {
        e2e::WriteBytes(empty, "");
        for (const std::string* path : {&big, &empty}) {
            ActivityLog& log = b.session.Log;
            log.SetLogFileName(*path);
            for (int i = 0; i < 20; ++i) log.AddLog("CreateFile", "C:\\support\\acad.lsp");
            auto t0 = Clock::now();
            log.FlushLog();
            (path == &big ? bigT : emptyT).push_back(Seconds(Clock::now() - t0));
        }
    }
    std::printf("log flush of 20 records: 50 MB Log.txt %.3f ms, empty Log.txt %.3f ms\n",
                Median(bigT) * 1e3, Median(emptyT) * 1e3);
    std::printf("  ratio 50 MB/empty: %.2fx (aim: under 1.2x)\n", Median(bigT) / Median(emptyT));

    e2e::Registry::DeleteTree(kAutoCadKey);
    e2e::RemoveTree(root);
    e2e::RemoveTree(work);
    return 0;
}
