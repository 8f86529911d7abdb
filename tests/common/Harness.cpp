#include "tests/common/Harness.h"

#include <shellapi.h>

#include <thread>

#include "app/Controls.h"

#include "platform/Text.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"

using plat::win32::Narrow;
using plat::win32::Widen;

namespace e2e {

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return condition();
        std::this_thread::sleep_for(20ms);
    }
}

std::string WindowText(HWND hwnd) {
    // WM_GETTEXT is marshalled across processes; GetWindowText is not for controls.
    const LRESULT len = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(len) + 1, L'\0');
    const LRESULT got =
        SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(got));
    return Narrow(text);
}

namespace {
struct FindState {
    std::wstring caption;
    HWND found = nullptr;
};

BOOL CALLBACK FindProc(HWND hwnd, LPARAM lp) {
    auto* s = reinterpret_cast<FindState*>(lp);
    if (Widen(WindowText(hwnd)) == s->caption) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectProc(HWND hwnd, LPARAM lp) {
    auto* list = reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == list->first) list->second.push_back(hwnd);
    return TRUE;
}

std::wstring EnvironmentBlock(const std::map<std::string, std::optional<std::string>>& changes) {
    std::map<std::wstring, std::wstring> vars;  // sorted, as Windows expects
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
        const std::wstring entry = p;
        const size_t eq = entry.find(L'=', 1);
        if (eq != std::wstring::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    FreeEnvironmentStringsW(block);
    for (const auto& [name, value] : changes) {
        const std::wstring wname = Widen(name);
        for (auto it = vars.begin(); it != vars.end();) {  // names are case-insensitive
            if (_wcsicmp(it->first.c_str(), wname.c_str()) == 0)
                it = vars.erase(it);
            else
                ++it;
        }
        if (value) vars[wname] = Widen(*value);
    }
    std::wstring out;
    for (const auto& [name, value] : vars) out += name + L"=" + value + L'\0';
    out += L'\0';
    return out;
}
}  // namespace

HWND FindChild(HWND parent, const std::string& caption) {
    FindState s{Widen(caption)};
    EnumChildWindows(parent, FindProc, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void PostKey(HWND target, WPARAM key) {
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

std::vector<HWND> ProcessWindows(DWORD pid) {
    std::pair<DWORD, std::vector<HWND>> list{pid, {}};
    EnumWindows(CollectProc, reinterpret_cast<LPARAM>(&list));
    return list.second;
}

HWND FocusedWindow(DWORD pid) {
    for (HWND h : ProcessWindows(pid)) {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(h, nullptr), &info) && info.hwndFocus)
            return info.hwndFocus;
    }
    return nullptr;
}

std::string BinDir() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string path = Narrow(self);
    return path.substr(0, path.rfind('\\') + 1);
}

std::string App::ExePath() { return BinDir() + "Tovrane.exe"; }

DWORD RunAndWait(const std::string& commandLine, std::chrono::milliseconds timeout) {
    std::wstring cmd = Widen(commandLine);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return static_cast<DWORD>(-1);
    const plat::win32::KernelHandle process(pi.hProcess), thread(pi.hThread);
    DWORD code = static_cast<DWORD>(-2);
    if (WaitForSingleObject(process.Get(), static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.Get(), &code);
    else
        TerminateProcess(process.Get(), 1);
    return code;
}

Captured RunCapturing(const std::string& commandLine, const std::string& workDir,
                      std::chrono::milliseconds timeout) {
    Captured r;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE readPipe = nullptr, writePipe = nullptr;
    if (!CreatePipe(&readPipe, &writePipe, &sa, 0)) return r;
    plat::win32::KernelHandle readEnd(readPipe), writeEnd(writePipe);
    SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = writeEnd.Get();
    std::wstring cmd = Widen(commandLine);
    PROCESS_INFORMATION pi = {};
    const std::wstring dir = Widen(workDir);
    const BOOL started =
        CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                       dir.empty() ? nullptr : dir.c_str(), &si, &pi);
    writeEnd.Close();
    if (!started) return r;
    const plat::win32::KernelHandle process(pi.hProcess), thread(pi.hThread);
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(readEnd.Get(), buf, sizeof buf, &got, nullptr) && got > 0)
        r.output.append(buf, got);
    r.code = static_cast<DWORD>(-2);
    if (WaitForSingleObject(process.Get(), static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.Get(), &r.code);
    else
        TerminateProcess(process.Get(), 1);
    return r;
}

App::App(const Options& options) {
    std::wstring cmd = L"\"" + Widen(options.exe) + L"\"";
    std::wstring env = EnvironmentBlock(options.env);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    const std::wstring dir = Widen(options.workDir);
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        env.data(), dir.empty() ? nullptr : dir.c_str(), &si, &pi_))
        pi_ = {};
}

App::~App() {
    if (!pi_.hProcess) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(pi_.hProcess, 1);
        WaitForSingleObject(pi_.hProcess, 5000);
    }
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
}

HWND App::Window(std::chrono::milliseconds timeout) {
    if (ready_ && IsWindow(window_)) return window_;
    // The options panel is filled once the window is on screen; its last
    // control marks a window that is made in full.
    WaitFor(
        [&] {
            for (HWND h : ProcessWindows(pi_.dwProcessId)) {
                wchar_t cls[64] = {};
                GetClassNameW(h, cls, 64);
                if (std::wstring(cls) == kMainWindowClass &&
                    Widen(WindowText(h)) == kMainWindowTitle) {
                    window_ = h;
                    ready_ = GetDlgItem(GetDlgItem(h, IDC_PanelRight), IDC_Btn_About) != nullptr;
                    return ready_;
                }
            }
            return false;
        },
        timeout);
    return window_;
}

void App::Press(const std::string& caption) {
    HWND button = FindChild(Window(), caption);
    if (button) Click(button);
}

std::vector<std::string> App::Messages() {
    HWND memo = nullptr;
    HWND w = Window();
    for (HWND child = GetWindow(w, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        GetClassNameW(child, cls, 32);
        if (_wcsicmp(cls, L"Edit") == 0) {
            memo = child;
            break;
        }
    }
    if (!memo) return {};
    return text::SplitLines(WindowText(memo));
}

bool App::WaitForMessage(const std::string& line, size_t from, std::chrono::milliseconds timeout) {
    return WaitFor(
        [&] {
            const auto lines = Messages();
            for (size_t i = from; i < lines.size(); ++i)
                if (lines[i] == line) return true;
            return false;
        },
        timeout);
}

HWND App::WaitForDialog(const std::string& title, std::chrono::milliseconds timeout) {
    HWND found = nullptr;
    WaitFor(
        [&] {
            for (HWND h : ProcessWindows(pi_.dwProcessId)) {
                if (h != window_ && IsWindowVisible(h) && WindowText(h) == title) {
                    found = h;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

std::string App::DialogText(HWND dialog) {
    std::string all;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        GetClassNameW(child, cls, 32);
        if (_wcsicmp(cls, L"Static") == 0) all += WindowText(child) + "\n";
    }
    return all;
}

bool App::WaitForCaption(const std::string& caption, std::chrono::milliseconds timeout) {
    return WaitFor([&] { return FindChild(Window(), caption) != nullptr; }, timeout);
}

int App::Width() {
    RECT r;
    GetWindowRect(Window(), &r);
    return r.right - r.left;
}

namespace {
// A click of the mouse on the shell's notification area where the first icon
// stands: Wine's tray window keeps its icons at its right end, the oldest
// rightmost. An icon whose program has gone stays there until the shell finds
// out, which a click on it does: the click is tried again, a few times.
bool ClickTray(UINT down, UINT up, const std::function<bool()>& answered) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
        if (!tray) return false;
        RECT rc;
        GetClientRect(tray, &rc);
        const LPARAM at = MAKELPARAM(rc.right - 6, rc.bottom / 2);
        PostMessageW(tray, down, down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON, at);
        PostMessageW(tray, up, 0, at);
        if (WaitFor(answered, 3s)) return true;
    }
    return false;
}
}  // namespace

bool App::ClickTrayIcon() {
    return ClickTray(WM_LBUTTONDOWN, WM_LBUTTONUP, [&] { return Visible(); });
}

HWND App::OpenTrayMenu() {
    HWND menu = nullptr;
    ClickTray(WM_RBUTTONDOWN, WM_RBUTTONUP, [&] {
        for (HWND h : ProcessWindows(pi_.dwProcessId)) {
            wchar_t cls[16] = {};
            GetClassNameW(h, cls, 16);
            if (std::wstring(cls) == L"#32768" && IsWindowVisible(h)) menu = h;
        }
        return menu != nullptr;
    });
    return menu;
}

namespace {
NOTIFYICONDATAW IconOf(HWND owner) {
    NOTIFYICONDATAW nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = owner;
    nid.uID = kTrayIconId;
    return nid;
}
}  // namespace

bool App::TrayIconShown() {
    // A change of nothing succeeds only for an icon the shell holds.
    NOTIFYICONDATAW nid = IconOf(Window());
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

bool App::DropTrayIcon() {
    NOTIFYICONDATAW nid = IconOf(Window());
    return Shell_NotifyIconW(NIM_DELETE, &nid) != FALSE;
}

void App::ChooseTrayMenu(int item) { PostMessageW(Window(), WM_COMMAND, MAKEWPARAM(item, 0), 0); }

bool App::WaitForExit(std::chrono::milliseconds timeout) {
    return pi_.hProcess &&
           WaitForSingleObject(pi_.hProcess, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

DWORD App::ExitCode() {
    DWORD code = STILL_ACTIVE;
    if (pi_.hProcess) GetExitCodeProcess(pi_.hProcess, &code);
    return code;
}

}  // namespace e2e
