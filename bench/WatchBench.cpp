// Protection's watch with 20 protected profiles: how soon the real Tovrane.exe
// moves aside a start-up file written into a guarded folder, what it spends
// over a minute of idle protection, and the memory the watch adds to a
// protection start, with and without it side by side in this process.
// Usage: watch_bench.exe [idle seconds, 60 unless given]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/Protection.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32FolderWatch.h"
#include "tests/common/Harness.h"
#include "tests/common/WatchPump.h"
#include "tests/common/Win32Session.h"

using plat::win32::Widen;
using Clock = std::chrono::steady_clock;

namespace {

// As many .lsp files in each support folder as the window's benchmark gives.
const int kProfiles = 20, kFilesEach = 250, kSamples = 100, kMemoryRounds = 5;
// Sample i uses name (i / 20) % 4 in folder i % 20. Samples 0 to 19 write the first name, 20 to 39
// the second, and 80 to 99 the first again.
const char* const kNames[] = {"acaddoc.fas", "acad.vlx", "acad2008doc.fas", "cad.fas"};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A percentile by sorted index: floor(fraction × size), capped at the last element. For example,
// 95 values at 0.95 give index 90. It needs at least one value.
double At(std::vector<double> v, double fraction) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(fraction * static_cast<double>(v.size())))];
}

// The working set in KB, or -1 when the process cannot be queried.
double WorkingSetKb(HANDLE process) {
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(process, &pmc, sizeof pmc)) return -1;
    return static_cast<double>(pmc.WorkingSetSize) / 1024.0;
}

// FILETIME counts 100-ns units, so dividing by 10,000 gives milliseconds. Kernel and user time are
// added, and -1 means the query failed.
double CpuMs(HANDLE process) {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return -1;
    auto ms = [](const FILETIME& t) {
        return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) /
               10000.0;
    };
    return ms(kernel) + ms(user);
}

// This process's own watch of the folders: it sees the program's rename.
class Observer {
public:
    explicit Observer(const std::vector<std::string>& dirs) {
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                  nullptr);
        watch_.SetTarget(window_, kPosted);
        for (const std::string& d : dirs) {
            plat::IoResult r;
            ids_.push_back(watch_.Watch(d, r));
        }
    }
    // The watches are stopped before the window they post to is destroyed.
    ~Observer() {
        watch_.StopAll();
        DestroyWindow(window_);
    }
    // Waits until the name went from the folder; false after five seconds.
    bool WaitGone(size_t folder, const std::string& name) {
        const auto end = Clock::now() + std::chrono::seconds(5);
        for (;;) {
            for (const plat::FolderEvent& e : watch_.Take())
                if (e.watch == ids_[folder] && e.gone && e.name == name) return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0) return false;
            MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()),
                                        QS_POSTMESSAGE, MWMO_ALERTABLE);
            MSG msg;
            while (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE)) {
            }
        }
    }
    // Called before each write, so the previous sample's events, such as the removal of its moved
    // file, cannot be taken for this one.
    void Forget() {
        SleepEx(0, TRUE);  // what came meanwhile
        watch_.Take();
    }

private:
    static constexpr UINT kPosted = WM_APP + 9;
    plat::win32::Win32FolderWatch watch_;
    HWND window_ = nullptr;
    std::vector<int> ids_;
};

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for a non-numeric argument, which makes the idle span zero.
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const std::string root = e2e::TempFolder("tovrane-bench-watch");
    const std::string work = e2e::TempFolder("tovrane-bench-watch-work");
    // Stored options are cleared, so the program starts from its defaults.
    e2e::ClearStoredOptions();
    e2e::Registry::DeleteTree(kAutoCadKey);
    std::vector<std::string> dirs;
    for (int p = 0; p < kProfiles; ++p) {
        dirs.push_back(root + "\\profile" + std::to_string(p));
        CreateDirectoryW(Widen(dirs.back()).c_str(), nullptr);
        for (int i = 0; i < kFilesEach; ++i)
            e2e::WriteBytes(dirs.back() + "\\lib" + std::to_string(i) + ".lsp", "(princ)\r\n");
        // Each profile's menu path is in its own folder, and its support path lists that folder
        // first and a second folder after it.
        e2e::Registry::SeedProfile("R17.1\\ACAD-6001:804\\Profiles\\profile" + std::to_string(p),
                                   dirs.back() + "\\acad",
                                   dirs.back() + ";C:\\AutoCAD 2008\\support");
    }

    // The real program, protecting all twenty.
    {
        e2e::App app({work, {}});
        app.Window();
        // The start button is pressed by its caption. A change to the stop caption is taken as the
        // sign that protection is running.
        app.Press("开启ACADDOC保护");
        if (!app.WaitForCaption("停止ACADDOC保护")) {
            std::printf("protection did not start\n");
            return 1;
        }
        Observer observer(dirs);
        std::vector<double> latency;
        int missed = 0;
        for (int i = 0; i < kSamples; ++i) {
            const size_t folder = static_cast<size_t>(i % kProfiles);
            const std::string name = kNames[(i / kProfiles) % 4];
            const std::string path = dirs[folder] + "\\" + name;
            // Old events are dropped just before the write, and t0 is taken right after. The
            // latency is then from the write's start until this process sees the name leave the
            // folder.
            observer.Forget();
            const auto t0 = Clock::now();
            e2e::WriteBytes(path, "FAS4-FILE");
            if (observer.WaitGone(folder, name))
                latency.push_back(Ms(Clock::now() - t0));
            else
                ++missed;
            // The moved file, under the name with a trailing underscore, is removed so the next
            // write into that folder starts from the same state.
            DeleteFileW(Widen(path + "_").c_str());
            Sleep(20);
        }
        std::printf("watch: %d protected profiles, a start-up file written into a guarded folder\n",
                    kProfiles);
        // Exits early because At needs at least one value.
        if (latency.empty()) {
            std::printf("  no file was moved\n");
            return 1;
        }
        std::printf(
            "  written to moved aside (seen by this process's own watch): median %.1f ms, 95th "
            "percentile %.1f ms over %zu files, %d not moved (aim: under 100 ms)\n",
            At(latency, 0.5), At(latency, 0.95), latency.size(), missed);

        // CPU time is read just before and just after the idle sleep. The difference is what
        // protection costs while nothing happens, and cpu0 alone is the total from process start.
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, app.Pid());
        const double cpu0 = CpuMs(process);
        Sleep(static_cast<DWORD>(idleSeconds) * 1000);
        const double cpu1 = CpuMs(process);
        std::printf(
            "  idle while protecting: %.1f ms of CPU in %d s (aim: under 50 ms in 60 s; %.0f ms "
            "from its start to then); working set %.0f KB\n",
            cpu1 - cpu0, idleSeconds, cpu0, WorkingSetKb(process));
        CloseHandle(process);
        // Protection is stopped and its caption awaited before the block ends.
        app.Press("停止ACADDOC保护");
        app.WaitForCaption("开启ACADDOC保护");
    }

    // The same start in this process, without and with the watch, in turns.
    Win32Session s;
    s.session.Log.SetLogFileName(work + "\\Log.txt");
    std::vector<double> without, with, added;
    // Six rounds are run; the first is discarded as warm-up, which leaves kMemoryRounds = 5
    // samples.
    for (int round = 0; round <= kMemoryRounds; ++round) {
        // ProtectionCommand is called in pairs: the first call of a pair starts protection and the
        // second stops it. Here the watch is cleared, so a is the working set of a start with no
        // watch.
        s.session.Sys.Watch = nullptr;
        ProtectionCommand(s.session);
        const double a = WorkingSetKb(GetCurrentProcess());
        ProtectionCommand(s.session);
        double b = 0;
        {
            e2e::WatchPump pump(s);
            // The second start runs inside the WatchPump's scope, which serves the watch's events
            // while it exists.
            ProtectionCommand(s.session);
            // Each folder's watch told of one file and moved it: its buffer
            // is in use as it is while protecting.
            for (const std::string& d : dirs) e2e::WriteBytes(d + "\\acad.fas", "FAS4-FILE");
            // The pump runs until none of the twenty acad.fas files can be read, meaning every
            // folder's watch has acted once.
            pump.Until([&] {
                for (const std::string& d : dirs)
                    if (e2e::ReadBytes(d + "\\acad.fas")) return false;
                return true;
            });
            b = WorkingSetKb(GetCurrentProcess());
            ProtectionCommand(s.session);
        }
        // The moved copies are deleted, so the next round's writes meet clean folders.
        for (const std::string& d : dirs) DeleteFileW(Widen(d + "\\acad.fas_").c_str());
        if (round == 0) continue;  // warming up
        without.push_back(a);
        with.push_back(b);
        // The per-round difference is kept as well. The median of the differences printed below
        // need not equal the difference of the two medians.
        added.push_back(b - a);
    }
    std::printf(
        "  working set after a start without the watch %.0f KB, with it %.0f KB: %.0f KB "
        "more (median of %d turns; aim: under 1 MB)\n",
        At(without, 0.5), At(with, 0.5), At(added, 0.5), kMemoryRounds);

    e2e::Registry::DeleteTree(kAutoCadKey);
    e2e::RemoveTree(root);
    e2e::RemoveTree(work);
    return 0;
}
