// The real Tovrane.exe driven through its window, as a user clicks, against
// bare loops of the same Win32 work in the same run; prints medians and
// their ratios. Usage: window_bench.exe [path\to\Tovrane.exe]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/Controls.h"
#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"

using plat::win32::Widen;
using Clock = std::chrono::steady_clock;

namespace {

// 7 rounds for every comparison. kAreaLines is the size of the large message area for the report
// test.
const int kProfiles = 20, kFiles = 250, kRounds = 7, kAreaLines = 100000;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// With 7 rounds it returns the fourth sorted value.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A tight poll: the harness's 20 ms steps would blur the short cases.
template <class F>
bool Poll(F condition, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    // The condition is checked before the first sleep, so one that is already true returns at
    // once. If the 60 s run out, the result is false.
    const auto end = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > end) return false;
        Sleep(1);
    }
    return true;
}

// The protection state is read from the SafeLock button's caption, which the main code compares
// with the start and stop captions.
std::string Caption(HWND w) { return e2e::WindowText(GetDlgItem(w, IDC_Btn_SafeLock)); }

// The click is posted rather than sent, so the caller's clock starts before the program handles it
// and the time includes the program's queue.
void ClickSafeLock(HWND w) {
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_Btn_SafeLock, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(w, IDC_Btn_SafeLock)));
}

HWND Memo(HWND w) { return GetDlgItem(w, IDC_Memo_Msg); }
// An edit control reports at least 1 line even when empty, so a fresh area counts as one.
LRESULT LineCount(HWND w) { return SendMessageW(Memo(w), EM_GETLINECOUNT, 0, 0); }

// Fills the message area as a user's paste would (a large WM_SETTEXT sent
// from another process ends Wine's receiver).
void PasteLines(HWND w, int count) {
    std::wstring text;
    for (int i = 0; i < count; ++i) text += L"line " + std::to_wstring(i) + L"\r\n";
    SendMessageW(Memo(w), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    // If the clipboard cannot be opened, the area is left empty and nothing is pasted.
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    // The size includes the terminating null, which std::copy below also copies.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t*>(GlobalLock(mem)));
    GlobalUnlock(mem);
    SetClipboardData(CF_UNICODETEXT, mem);
    CloseClipboard();
    SendMessageW(Memo(w), WM_PASTE, 0, 0);
}

// Unlike ResidentMB in the scan bench, this reads another process by pid. The handle is closed
// before returning, and -1 means it could not be opened or queried.
double ResidentMb(DWORD pid) {
    HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    const bool ok = p && GetProcessMemoryInfo(p, &pmc, sizeof pmc);
    if (p) CloseHandle(p);
    return ok ? static_cast<double>(pmc.WorkingSetSize) / (1024.0 * 1024.0) : -1;
}

struct Profiles {
    std::vector<std::string> dirs;
    // files[i] lists the .lsp files written into dirs[i], so the two vectors stay index-aligned.
    std::vector<std::vector<std::string>> files;  // the .lsp files of each folder
};

// The AutoCAD key is cleared and then refilled with kProfiles profiles p0 to p19. Each points its
// menu and support path at its own folder, and with filesPerFolder 0 the folders stay empty.
Profiles Seed(const std::string& root, int filesPerFolder) {
    Profiles p;
    CreateDirectoryW(Widen(root).c_str(), nullptr);
    e2e::Registry::DeleteTree(kAutoCadKey);
    for (int i = 0; i < kProfiles; ++i) {
        const std::string dir = root + "\\p" + std::to_string(i);
        CreateDirectoryW(Widen(dir).c_str(), nullptr);
        p.dirs.push_back(dir);
        p.files.emplace_back();
        for (int f = 0; f < filesPerFolder; ++f) {
            p.files.back().push_back(dir + "\\lib" + std::to_string(f) + ".lsp");
            e2e::WriteBytes(p.files.back().back(), "(princ)\r\n");
        }
        e2e::Registry::SeedProfile("R17.1\\ACAD-6001:804\\Profiles\\p" + std::to_string(i),
                                   dir + "\\acad", dir + ";C:\\AutoCAD 2008\\support");
    }
    return p;
}

const char* const kGuards[] = {"acad2008.lsp", "acad.lsp", "acad2008doc.lsp", "acaddoc.lsp",
                               "acad.mnl"};

// The Win32 work of a start done bare: write the five guards of each folder,
// then hold every guard and .lsp file open against writing. And of a stop:
// close, delete the guards, leave an empty year .lsp.
struct Bare {
    // These handles stay open between Start and Stop, and Stop closes each one.
    std::vector<HANDLE> held;
    double Start(const Profiles& p) {
        const auto t0 = Clock::now();
        for (size_t i = 0; i < p.dirs.size(); ++i) {
            for (const char* g : kGuards) {
                // 26 is the length of the literal without its terminating null: 17 + 7 + 2
                // characters.
                HANDLE h = CreateFileW(Widen(p.dirs[i] + "\\" + g).c_str(), GENERIC_WRITE, 0,
                                       nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
                DWORD n = 0;
                WriteFile(h, "(setq acad_lsp 1)(princ)\r\n", 26, &n, nullptr);
                CloseHandle(h);
            }
            // After the write, each guard and each .lsp file is reopened for reading with read
            // sharing only. Per folder that makes 5 + files handles, so 20 × 255 = 5,100 with 250
            // files.
            for (const char* g : kGuards) held.push_back(Open(p.dirs[i] + "\\" + g));
            for (const std::string& f : p.files[i]) held.push_back(Open(f));
        }
        return Ms(Clock::now() - t0);
    }
    double Stop(const Profiles& p) {
        const auto t0 = Clock::now();
        for (HANDLE h : held) CloseHandle(h);
        held.clear();
        for (const std::string& dir : p.dirs) {
            for (const char* g : kGuards) DeleteFileW(Widen(dir + "\\" + g).c_str());
            // The empty acad2008.lsp is created and closed at once; RemoveGuardLeftovers deletes
            // it later.
            CloseHandle(CreateFileW(Widen(dir + "\\acad2008.lsp").c_str(), GENERIC_WRITE, 0,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        }
        return Ms(Clock::now() - t0);
    }
    static HANDLE Open(const std::string& path) {
        return CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
};

// Deletes the acad2008.lsp that a stop leaves, so every bare round and program round starts from
// the same folders.
void RemoveGuardLeftovers(const Profiles& p) {
    for (const std::string& dir : p.dirs) DeleteFileW(Widen(dir + "\\acad2008.lsp").c_str());
}

// Start to a visible window of the given class.
double ColdStart(const std::string& exe, const std::wstring& cls,
                 const std::map<std::string, std::optional<std::string>>& env,
                 const std::string& work) {
    // The time covers launching the process until one of its windows of class cls is visible. If
    // none appears, the poll gives up after 60 s and nothing is closed.
    const auto t0 = Clock::now();
    e2e::App app({work, env, exe});
    HWND found = nullptr;
    Poll([&] {
        for (HWND h : e2e::ProcessWindows(app.Pid())) {
            wchar_t name[64] = {};
            GetClassNameW(h, name, 64);
            // The class buffer is compared with the wide string by content. The window must also
            // be visible, so a window that exists but is still hidden does not count.
            if (name == cls && IsWindowVisible(h)) {
                found = h;
                return true;
            }
        }
        return false;
    });
    const double ms = Ms(Clock::now() - t0);
    if (found) PostMessageW(found, WM_CLOSE, 0, 0);
    return ms;
}

// Wine's edit control by itself: the lines of one report (as the program adds
// them: redraw held off, one EM_REPLACESEL, the caret scrolled into view)
// into an edit of the message area's style that already holds areaLines.
double BareEditInsert(int areaLines) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND top = CreateWindowExW(0, L"STATIC", L"bench", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0,
                               500, 390, nullptr, nullptr, instance, nullptr);
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                    ES_AUTOVSCROLL | ES_WANTRETURN,
                                6, 40, 480, 305, top, nullptr, instance, nullptr);
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, Widen("宋体").c_str());
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // A limit of 0 raises the edit's text limit to its maximum, so 100,000 lines fit.
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    std::wstring area;
    for (int i = 0; i < areaLines; ++i) area += L"line " + std::to_wstring(i) + L"\r\n";
    SetWindowTextW(edit, area.c_str());
    // The report has two header lines, one line per profile and a blank line: 23 lines, the same
    // kProfiles + 3 the main code waits for.
    std::wstring report = Widen("本机的AutoCAD配置如下:\r\nAutoCAD版本\t配置名称\r\n");
    for (int i = 0; i < kProfiles; ++i) report += L"AUTOCAD 2008\tp" + std::to_wstring(i) + L"\r\n";
    report += L"\r\n";
    const int len = GetWindowTextLengthW(edit);
    SendMessageW(edit, EM_SETSEL, len, len);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    UpdateWindow(top);

    const auto t0 = Clock::now();
    // Redraw is turned off through both the control and DefWindowProcW, and on again in reverse
    // order after the caret is scrolled into view.
    SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
    DefWindowProcW(edit, WM_SETREDRAW, FALSE, 0);
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(report.c_str()));
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    DefWindowProcW(edit, WM_SETREDRAW, TRUE, 0);
    SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
    const double ms = Ms(Clock::now() - t0);
    DestroyWindow(top);
    DeleteObject(font);
    return ms;
}

// The ratio is program time over bare time. For example, 130 ms against 100 ms gives 1.30x, which
// passes an aim of 1.3 as "ok"; anything above prints "OVER".
void Line(const char* what, double program, double bare, double aim) {
    const double ratio = program / bare;
    std::printf("  %-58s %9.1f ms vs %9.1f ms  %5.2fx (aim <= %.1fx) %s\n", what, program, bare,
                ratio, aim, ratio <= aim ? "ok" : "OVER");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string exe = argc > 1 ? argv[1] : e2e::App::ExePath();
    // The bare window program is expected beside the other built binaries.
    const std::string bareExe = e2e::BinDir() + "bare_window.exe";
    const std::string work = e2e::TempFolder("tovrane-wbench-work");
    const std::string root = e2e::TempFolder("tovrane-wbench-support");
    e2e::ClearStoredOptions();
    std::printf("Tovrane.exe: %s\n", exe.c_str());

    // Cold start to a visible window, interleaved with a bare Win32 window.
    {
        // The only difference in the third kind of start is this environment variable. The
        // printout calls that case the browser control on.
        const std::map<std::string, std::optional<std::string>> browserOn = {
            {"WINEDLLOVERRIDES", std::string("mscoree=")}};
        std::vector<double> prog, bare, on;
        // Each round starts the bare window, then the program, and in the first three rounds also
        // the program with the variable set. The medians of "on" therefore cover three starts.
        for (int r = 0; r < kRounds; ++r) {
            bare.push_back(ColdStart(bareExe, L"TovraneBareWindow", {}, work));
            prog.push_back(ColdStart(exe, L"TForm1", {}, work));
            if (r < 3) on.push_back(ColdStart(exe, L"TForm1", browserOn, work));
            Sleep(300);
        }
        std::printf("cold start to a visible window (Wine's browser control off for both):\n");
        Line("Tovrane.exe against a bare window", Median(prog), Median(bare), 1.3);
        std::printf("  with the browser control on: %.1f ms (%.2fx the bare window)\n", Median(on),
                    Median(on) / Median(bare));
    }

    {
        // A single program instance serves every remaining test, and it keeps running until the
        // block ends.
        e2e::App app({work, {}, exe});
        HWND w = app.Window();
        if (!w || !Poll([&] { return IsWindowVisible(w) != 0; })) {
            std::printf("the window did not show\n");
            return 1;
        }
        Sleep(500);  // the banner's turn
        // This is taken before any profile is locked, as the baseline for the memory held while
        // protecting.
        const double idleMb = ResidentMb(app.Pid());

        // The pass with 250 files per folder runs first, then the pass with empty folders. Each
        // Seed clears and rewrites the registry, so the second pass sees only the empty profiles.
        for (int files : {kFiles, 0}) {
            Profiles p = Seed(root + (files ? "\\full" : "\\empty"), files);
            std::vector<double> start, stop, bareStart, bareStop;
            double lockedMb = 0;
            for (int r = 0; r < kRounds; ++r) {
                Bare bare;
                bareStart.push_back(bare.Start(p));
                bareStop.push_back(bare.Stop(p));
                // Leftovers of the bare stop are removed, so the program's start meets the same
                // folders the bare start did.
                RemoveGuardLeftovers(p);

                const auto t0 = Clock::now();
                ClickSafeLock(w);
                Poll([&] { return Caption(w) == "停止ACADDOC保护"; });
                start.push_back(Ms(Clock::now() - t0));
                // Sampled while the program holds its locks, only in the pass with files; the last
                // round's value is printed.
                if (files) lockedMb = ResidentMb(app.Pid());
                const auto t1 = Clock::now();
                ClickSafeLock(w);
                Poll([&] { return Caption(w) == "开启ACADDOC保护"; });
                stop.push_back(Ms(Clock::now() - t1));
                RemoveGuardLeftovers(p);
            }
            if (files) {
                // The lock count is kProfiles × (files + 5): 20 × 255 = 5,100.
                std::printf("protection through the window, %d profiles x %d .lsp (%d locks):\n",
                            kProfiles, files, kProfiles * (files + 5));
                Line("start: click to caption / bare guard writes and opens", Median(start),
                     Median(bareStart), 1.5);
                Line("stop: click to caption / bare closes and deletes", Median(stop),
                     Median(bareStop), 1.5);
                std::printf("  resident memory: idle %.1f MB, holding the locks %.1f MB\n", idleMb,
                            lockedMb);
            } else {
                std::printf("protection through the window, %d profiles with empty folders:\n",
                            kProfiles);
                Line("start: click to caption / bare guard writes and opens", Median(start),
                     Median(bareStart), 2.0);
            }
        }

        // One report over 20 profiles into an area of 100,000 lines against a
        // nearly empty one.
        {
            std::vector<double> big, small;
            for (int r = 0; r < kRounds; ++r) {
                // Each round measures the nearly empty area first and then the one of 100,000
                // lines, so both are taken under the same conditions.
                for (int lines : {0, kAreaLines}) {
                    PasteLines(w, lines);
                    const LRESULT before = LineCount(w);
                    const auto t0 = Clock::now();
                    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_Btn_GetInf, BN_CLICKED), 0);
                    // The report is complete when the line count has grown by kProfiles + 3 = 23
                    // lines, the report's own size.
                    Poll([&] { return LineCount(w) >= before + kProfiles + 3; });
                    (lines ? big : small).push_back(Ms(Clock::now() - t0));
                }
            }
            std::printf("report of %d profiles:\n", kProfiles);
            Line("area of 100,000 lines / nearly empty area", Median(big), Median(small), 1.2);
            std::vector<double> editBig, editSmall;
            // The same insert into a bare edit control, alternating empty and full, separates the
            // cost of the edit control itself from the program's part.
            for (int r = 0; r < kRounds; ++r) {
                editSmall.push_back(BareEditInsert(0));
                editBig.push_back(BareEditInsert(kAreaLines));
            }
            std::printf(
                "  the edit control alone, the report's lines into 100,000 lines / into an empty "
                "one: %.1f ms vs %.1f ms (%.1f ms more)\n",
                Median(editBig), Median(editSmall), Median(editBig) - Median(editSmall));
        }

    }  // the copy is ended here, releasing its folders
    // Runs only after the program instance has ended, so the folders it held can be deleted.
    e2e::Registry::DeleteTree(kAutoCadKey);
    e2e::RemoveTree(root);
    e2e::RemoveTree(work);
    return 0;
}
