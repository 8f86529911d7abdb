// The sweep of a profile whose support path holds 2,000 .lsp and .mnl files
// (5 MB in all) against a bare read of those files (each folder listed,
// each file opened and read whole), and the repair of one infected 2 MB file
// against a bare copy of it; each pair run interleaved in one process,
// medians compared.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "discovery/RegistryWalk.h"
#include "log/ActivityLog.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Hives.h"
#include "platform/win32/Win32Platform.h"
#include "scan/FileRepair.h"
#include "scan/Recorder.h"
#include "scan/Repair.h"
#include "scan/Scanner.h"
#include "scan/SweptFile.h"
#include "tests/common/Harness.h"
#include "tests/common/SweepSamples.h"

using plat::win32::Widen;
using Clock = std::chrono::steady_clock;

namespace {

// There are 10 support folders of 200 files, 2,000 in all, and 9 timed rounds after the warm-up.
const int kFolders = 10, kPerFolder = 200, kRounds = 9;
// 5 MiB spread over 2,000 files: 5,242,880 / 2,000 gives 2,621 bytes per file after integer
// division.
const size_t kFileBytes = 5 * 1024 * 1024 / (kFolders * kPerFolder);
// The profile key under HKEY_CURRENT_USER that Seed fills.
const char kProfile[] = "Software\\Autodesk\\AutoCAD\\R24.3\\ACAD-7101:804\\Profiles\\bench";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// With 9 rounds it returns the fifth sorted value, so up to four slow or fast outliers on either
// side are ignored.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Add-on code of about the given size: definitions, settings, commands.
std::string AddOnText(size_t bytes, int n) {
    std::string text = ";; office tool " + std::to_string(n) + "\r\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += "(defun c:tool" + std::to_string(i) +
                " ( / pt ss)\r\n  (setq pt (getpoint \"\\nPoint: \"))\r\n"
                "  (setq ss (ssget \"_X\" '((0 . \"INSERT\") (2 . \"TITLE\"))))\r\n"
                "  (command \"_.insert\" \"titleblock\" pt 1 1 0)\r\n  (princ))\r\n";
    return text;
}

// Services builds a new ScanServices from the same members on each call. Every run and the repair
// objects below therefore share one set of Win32 objects. The machine registry uses the 64-bit
// view of HKEY_LOCAL_MACHINE.
struct Scanner {
    plat::win32::Win32Files files{plat::PathRule::Exact};
    plat::win32::Win32Registry user{HKEY_CURRENT_USER};
    plat::win32::Win32Registry machine{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY};
    plat::win32::Win32Environment env;
    plat::win32::Win32Shell shell;
    plat::win32::Win32Clock clock;
    plat::NullConsole console;
    plat::NullEventLog events;
    plat::win32::Win32HiveLoader hives;
    scan::ScanServices Services() {
        return scan::ScanServices{files, user, env, shell, clock, console, events, machine, hives};
    }
    int Run(const std::vector<std::string>& args) {
        scan::ScanServices sys = Services();
        return scan::RunScanner(args, sys);
    }
};

// MenuFile is set to the first folder of the semicolon list plus "\acad", and the ACAD value holds
// the whole list. If the list has no semicolon, find gives npos and the whole path is used.
void Seed(const std::string& path) {
    const std::string key = kProfile;
    e2e::Registry::SetString(key + "\\General Configuration", "MenuFile",
                             path.substr(0, path.find(';')) + "\\acad");
    e2e::Registry::SetString(key + "\\General", "ACAD", path);
}

// What any reader of the files must do: list each folder, read each file.
size_t BareRead(const std::vector<std::string>& folders) {
    size_t bytes = 0;
    // One 64 KiB buffer is reused for every read. Each file of about 2.6 KB is read in a single
    // call, plus the call that returns 0 and ends the loop.
    std::vector<char> buf(1 << 16);
    for (const std::string& folder : folders) {
        WIN32_FIND_DATAW data;
        const std::wstring dir = Widen(folder) + L"\\";
        plat::win32::FindHandle find(FindFirstFileExW((dir + L"*").c_str(), FindExInfoBasic, &data,
                                                      FindExSearchNameMatch, nullptr,
                                                      FIND_FIRST_EX_LARGE_FETCH));
        // A folder that cannot be listed is skipped.
        if (!find.Valid()) continue;
        do {
            // Folders, including "." and "..", are skipped, because only files are read.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            plat::win32::FileHandle h(CreateFileW((dir + data.cFileName).c_str(), GENERIC_READ,
                                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
            DWORD got = 0;
            // Reading stops when ReadFile fails or reports 0 bytes, which is end of file.
            while (ReadFile(h.Get(), buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr) &&
                   got > 0)
                bytes += got;
        } while (FindNextFileW(find.Get(), &data));
    }
    return bytes;
}

}  // namespace

int main() {
    const std::string root = e2e::TempFolder("tovrane-bench-sweep");
    // The key named kAutoCadKey is cleared first, so the sweep finds only the profile seeded
    // below.
    e2e::Registry::DeleteTree(kAutoCadKey);
    std::vector<std::string> folders;
    std::string path;
    size_t total = 0;
    for (int f = 0; f < kFolders; ++f) {
        folders.push_back(root + "\\support" + std::to_string(f));
        CreateDirectoryW(Widen(folders.back()).c_str(), nullptr);
        // This builds the semicolon list of the ten folders. The first folder is added without a
        // leading separator.
        path += (path.empty() ? "" : ";") + folders.back();
        for (int i = 0; i < kPerFolder; ++i) {
            const std::string text = AddOnText(kFileBytes, i);
            total += text.size();
            // Every tenth file (i = 0, 10, ... 190) gets .mnl and the rest .lsp, which gives 20
            // .mnl files per folder and 200 in all.
            e2e::WriteBytes(
                folders.back() + "\\tool" + std::to_string(i) + (i % 10 ? ".lsp" : ".mnl"), text);
        }
    }
    std::printf("profile: %d files in %d folders, %.1f MB\n", kFolders * kPerFolder, kFolders,
                static_cast<double>(total) / (1024.0 * 1024.0));
    // The registry is seeded only after all the files exist, so the first sweep sees the full set.
    Seed(path);

    Scanner scanner;
    // This untimed pass warms the cache for both sides, and its printout shows the bytes read and
    // the sweep's exit code.
    std::printf("warm-up: bare read %zu bytes, sweep exit code %d\n", BareRead(folders),
                scanner.Run({"--sweep"}));
    std::vector<double> bare, swept;
    // The bare read and the sweep alternate within each round, so changes in cache or load affect
    // both medians alike.
    for (int round = 0; round < kRounds; ++round) {
        auto a = Clock::now();
        BareRead(folders);
        auto b = Clock::now();
        scanner.Run({"--sweep"});
        auto c = Clock::now();
        bare.push_back(Seconds(b - a));
        swept.push_back(Seconds(c - b));
    }
    std::printf("bare read %.3f s, sweep %.3f s\n", Median(bare), Median(swept));
    std::printf("  ratio sweep/bare read: %.2fx (aim: within 1.5x)\n",
                Median(swept) / Median(bare));

    // One infected 2 MB file: its repair (the file read again and compared,
    // cut, the manifest written ahead twice, a temporary file written and
    // put in its place) against a bare copy of it.
    const std::string one = root + "\\infected";
    // A separate folder holds the repair case, so the manifest and the leftover files do not mix
    // with the support folders.
    CreateDirectoryW(Widen(one).c_str(), nullptr);
    // The body is sized so that, with the logo line and its CRLF appended last, the file is at
    // least 2 MiB.
    std::string infected = AddOnText(2 * 1024 * 1024 - sweep::kLogoLine.size() - 2, 0);
    infected += sweep::kLogoLine + "\r\n";
    const std::string file = one + "\\ai_utils.lsp";
    std::vector<double> copy, repair;
    bool cut = true;
    for (int round = 0; round < kRounds; ++round) {
        // Each round rewrites the infected file and deletes the name with a trailing underscore
        // and the manifest. Every Cut therefore starts from the same state.
        e2e::WriteBytes(file, infected);
        DeleteFileW(Widen(file + "_").c_str());
        DeleteFileW(Widen(one + "\\m.txt").c_str());
        scan::SweptFile swept;
        swept.path = file;
        swept.name = "ai_utils.lsp";
        // Reading, judging and planning happen outside the timed span, so only Cut is measured
        // against the copy.
        scan::ReadAndJudge(scanner.files, swept);
        const scan::RepairPlan plan = scan::PlanRepair(swept.name, swept.judgement);
        scan::ScanServices sys = scanner.Services();
        scan::Recorder recorder(sys);
        // The manifest path is reserved in the same folder before Cut runs.
        recorder.Reserve(one + "\\m.txt", {one}, {}, {});
        ActivityLog log(scanner.clock, scanner.files);
        // A new FileRepair, recorder and log are made each round, so no state from an earlier
        // repair carries into the next one.
        scan::FileRepair repairs(sys, recorder, log, "");

        auto a = Clock::now();
        CopyFileW(Widen(file).c_str(), Widen(one + "\\copy.lsp_").c_str(), FALSE);
        auto b = Clock::now();
        // Cut is evaluated before the &&, so it runs every round even after a failure. A single
        // failed round leaves cut false for good.
        cut = repairs.Cut(swept, plan) && cut;
        auto c = Clock::now();
        copy.push_back(Seconds(b - a));
        repair.push_back(Seconds(c - b));
        // The copy is removed so that the next round's CopyFileW writes a new file again.
        DeleteFileW(Widen(one + "\\copy.lsp_").c_str());
    }
    std::printf("one infected 2 MB file: repair %.4f s, bare copy %.4f s (%s)\n", Median(repair),
                Median(copy), cut ? "the line cut each time" : "NOT REPAIRED");
    std::printf("  ratio repair/bare copy: %.2fx (aim: within 2x)\n",
                Median(repair) / Median(copy));

    // The registry key is removed as at the start, and the whole temporary folder goes with it.
    e2e::Registry::DeleteTree(kAutoCadKey);
    e2e::RemoveTree(root);
    return 0;
}
