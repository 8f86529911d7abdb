// The drawing-folder scan against a bare FindFirstFileExW walk of the same
// tree of 200,000 files in 20,000 folders with 50 findings, both run
// interleaved in one process (medians compared), and the scan's resident
// memory after about 20,000 and after 200,000 files.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Hives.h"
#include "platform/win32/Win32Platform.h"
#include "scan/Scanner.h"
#include "tests/common/Harness.h"

using plat::win32::ExtendedPath;
using plat::win32::Widen;
using Clock = std::chrono::steady_clock;

namespace {

// The tree is 20 top folders of 1,000 folders each, which makes 20,000 folders; with 10 files in
// each that is 200,000 files. There are 50 findings and 3 timed rounds, which come after one
// untimed warm-up.
const int kTop = 20, kPerTop = 1000, kFilesPerFolder = 10, kFindings = 50, kRounds = 3;

// This is the whole content of each acaddoc.lsp placed in a finding folder. These 50 files are the
// only ones in the tree that are not plain drawings.
const std::string kSample =
    "(vl-file-copy (findfile \"acaddoc.lsp\") (strcat (getvar \"dwgprefix\") \"acaddoc.lsp\"))\r\n";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The vector is taken by value, so the caller's samples stay unsorted. It needs at least one
// value. With 3 rounds it returns the second of the three sorted values.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The working set of this process, in MiB. It is read directly when a progress line arrives, so it
// reflects the scan at that moment.
double ResidentMB() {
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return static_cast<double>(pmc.WorkingSetSize) / (1024.0 * 1024.0);
}

// The file is created, or truncated if it exists, and written whole in one WriteFile call.
void Write(const std::wstring& path, const std::string& bytes) {
    plat::win32::FileHandle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD n = 0;
    WriteFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
}

// Builds root, then a two-digit top folder, then a four-digit inner folder. For example, top 3 and
// index 42 give names ending in 03 and 0042, so the names sort in creation order.
std::string Folder(const std::string& root, int top, int i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "\\项目%02d\\图纸%04d", top, i);
    return root + buf;
}

// There are 20,000 folders in all. This is the divisor base for spreading the findings evenly.
void MakeTree(const std::string& root) {
    const int folders = kTop * kPerTop;
    for (int t = 0; t < kTop; ++t) {
        // CreateDirectoryW makes one level only, so the top folder is made first. It is taken as
        // the part of the first inner folder's path before its last backslash.
        CreateDirectoryW(
            ExtendedPath(Folder(root, t, 0).substr(0, Folder(root, t, 0).rfind('\\'))).c_str(),
            nullptr);
        for (int i = 0; i < kPerTop; ++i) {
            const std::string dir = Folder(root, t, i);
            CreateDirectoryW(ExtendedPath(dir).c_str(), nullptr);
            // A folder gets a finding when its global index is a multiple of 20,000 / 50 = 400.
            // For example, t = 1 and i = 200 gives 1,200, which is a finding; the indices 0, 400
            // and so on up to 19,600 make exactly 50.
            const bool finding = (t * kPerTop + i) % (folders / kFindings) == 0;
            for (int f = 0; f < kFilesPerFolder; ++f) {
                // In a finding folder the first of its ten slots becomes acaddoc.lsp instead of
                // plan00.dwg. Each folder still holds ten files, so the total stays 200,000.
                if (finding && f == 0) {
                    Write(ExtendedPath(dir + "\\acaddoc.lsp"), kSample);
                    continue;
                }
                char name[32];
                std::snprintf(name, sizeof name, "\\plan%02d.dwg", f);
                Write(ExtendedPath(dir + name), "AC1021 drawing");
            }
        }
    }
}

// What any walker of the tree must do: every folder listed, every entry seen.
size_t BareWalk(const std::wstring& folder) {
    // Only files are counted, not folders, so on the made tree a full walk returns 200,000.
    size_t files = 0;
    WIN32_FIND_DATAW data;
    plat::win32::FindHandle find(FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                                  FindExSearchNameMatch, nullptr,
                                                  FIND_FIRST_EX_LARGE_FETCH));
    // A folder that cannot be listed adds nothing; the walk goes on with its siblings.
    if (!find.Valid()) return 0;
    do {
        const wchar_t* n = data.cFileName;
        // The "." and ".." entries are skipped. Without this the walk would recurse into the same
        // folder or its parent without end.
        if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            files += BareWalk(folder + L"\\" + n);
        else
            ++files;
    } while (FindNextFileW(find.Get(), &data));
    return files;
}

// Output is dropped; with interactive set, the progress lines tell the file
// count, at which resident memory is taken.
struct BenchConsole : plat::Console {
    bool interactive = false;
    std::uint64_t at20k = 0, atEnd = 0;
    double mbAt20k = 0, mbAtEnd = 0;
    bool Interactive() override { return interactive; }
    void Write(const std::string&) override {}
    // An empty progress line is ignored. Otherwise the number right after the first ", " is read
    // as the files counted so far. The first line at or past 20,000 fixes the early sample once,
    // and every line overwrites the end sample, so after the run atEnd holds the last count
    // reported.
    void Progress(const std::string& line) override {
        if (line.empty()) return;
        const size_t comma = line.find(", ");
        const std::uint64_t files = std::strtoull(line.c_str() + comma + 2, nullptr, 10);
        const double mb = ResidentMB();
        if (files >= 20000 && at20k == 0) {
            at20k = files;
            mbAt20k = mb;
        }
        atEnd = files;
        mbAtEnd = mb;
    }
    bool Interrupted() override { return false; }
    bool StopOn(const std::string&) override { return false; }
    void WaitForKey() override {}
};

// A clock that moves a second per reading, so that every progress tick shows.
struct FastClock : plat::win32::Win32Clock {
    std::uint64_t now = 0;
    // The first reading returns 1,000, and each later one is 1,000 ms ahead. Any interval the
    // scanner measures between readings therefore looks elapsed.
    std::uint64_t Milliseconds() override { return now += 1000; }
};

// The Win32 services are built once and reused by every run, so the timed runs do not include
// their setup.
struct Scanner {
    plat::win32::Win32Files files{plat::PathRule::Exact};
    plat::win32::Win32Registry registry{HKEY_CURRENT_USER};
    plat::win32::Win32Environment env;
    plat::win32::Win32Shell shell;
    plat::win32::Win32Clock clock;
    plat::NullEventLog events;  // the walk is measured, not the Event Log
    plat::win32::Win32HiveLoader hives;
    int Run(const std::string& root, BenchConsole& console, plat::Clock& c) {
        // The HKEY_CURRENT_USER registry fills both registry places of ScanServices. The clock is
        // a parameter, so main can pass the real clock for timing and FastClock for the memory
        // run.
        scan::ScanServices sys{files, registry, env, shell, c, console, events, registry, hives};
        return scan::RunScanner({root}, sys);
    }
};

// Unix rm is much faster than deleting 200,000 files one by one through Wine.
void RemoveFast(const std::string& path) {
    // The Unix removal goes first, and RemoveTree follows it on the same path.
    e2e::RemoveFromUnix(path);
    e2e::RemoveTree(path);
}

}  // namespace

int main() {
    // The tree is made once and shared by every walk and scan below.
    const std::string root = e2e::TempFolder("tovrane-bench-scan");
    auto t0 = Clock::now();
    MakeTree(root);
    std::printf("tree: %d files in %d folders, %d findings, made in %.1f s\n",
                kTop * kPerTop * kFilesPerFolder, kTop * kPerTop, kFindings,
                Seconds(Clock::now() - t0));

    Scanner scanner;
    BenchConsole quiet;
    const std::wstring wroot = ExtendedPath(root);
    // This untimed pass warms the file-system cache for both sides, and its counts act as a check:
    // the bare walk should report 200,000.
    std::printf("warm-up: bare walk saw %zu files, scan exit code %d\n", BareWalk(wroot),
                scanner.Run(root, quiet, scanner.clock));

    std::vector<double> bare, scan;
    // Each round times the bare walk and then the scan back to back. Drift in cache or load then
    // hits both sides, and the medians compare like with like.
    for (int round = 0; round < kRounds; ++round) {
        auto a = Clock::now();
        BareWalk(wroot);
        auto b = Clock::now();
        scanner.Run(root, quiet, scanner.clock);
        auto c = Clock::now();
        bare.push_back(Seconds(b - a));
        scan.push_back(Seconds(c - b));
    }
    // The divisor for the per-file figures. For example, a 2.0 s median gives 2.0 × 1e6 / 200,000
    // = 10 us per file.
    const double files = kTop * kPerTop * kFilesPerFolder;
    std::printf("bare FindFirstFileExW walk %.3f s (%.2f us/file), scan %.3f s (%.2f us/file)\n",
                Median(bare), Median(bare) * 1e6 / files, Median(scan), Median(scan) * 1e6 / files);
    // The aim is met when the scan takes at most 1.3 times the bare walk's median.
    std::printf("  ratio scan/bare walk: %.2fx (aim: within 1.3x)\n", Median(scan) / Median(bare));

    // A separate, untimed run: the console reports as interactive, so progress lines are produced,
    // and FastClock makes every tick show. Resident memory is then sampled along the way.
    BenchConsole counting;
    counting.interactive = true;
    FastClock fast;
    const double before = ResidentMB();
    scanner.Run(root, counting, fast);
    std::printf(
        "resident memory while scanning: %.1f MB before, %.1f MB at %llu files, %.1f MB at %llu "
        "files\n",
        before, counting.mbAt20k, static_cast<unsigned long long>(counting.at20k), counting.mbAtEnd,
        static_cast<unsigned long long>(counting.atEnd));
    // A ratio near 1.00 means resident memory did not grow between 20,000 and 200,000 files
    // walked.
    std::printf("  ratio at 200,000/at 20,000 files: %.2fx (aim: flat)\n",
                counting.mbAtEnd / counting.mbAt20k);

    RemoveFast(root);
    return 0;
}
