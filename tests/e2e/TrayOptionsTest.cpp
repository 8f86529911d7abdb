// Resident in the tray, options that persist, start with Windows: through the
// real window, its tray callbacks and its message boxes.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "app/Controls.h"
#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"
#include "tests/common/WineOnly.h"

using namespace e2e;
using plat::win32::Widen;

namespace {

// Path of the shortcut the program is expected to put in the user's Startup folder; each test
// deletes it before and after, so finding it proves this run made it.
std::string StartupLink() { return ShellFolder(CSIDL_STARTUP) + "\\Tovrane.lnk"; }

// The registry view of a program of the other bitness (WOW64), or none on
// 32-bit Windows, which has one view only.
std::optional<REGSAM> OtherView() {
    // A 64-bit process sees the 64-bit view by default, so the other one is the 32-bit view. A
    // 32-bit process has another view only under WOW64, and a failing IsWow64Process counts as
    // having none.
    if (sizeof(void*) == 8) return KEY_WOW64_32KEY;
    BOOL wow64 = FALSE;
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) return KEY_WOW64_64KEY;
    return std::nullopt;
}

// Tells only whether the options key exists in the given view of HKEY_LOCAL_MACHINE: the key is
// opened read-only and closed at once, and any failure to open counts as absent.
bool OptionsKeyIn(REGSAM view) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(kOptionsKey).c_str(), 0, KEY_READ | view, &h) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// Removes the options key and its subkeys from one registry view by opening the parent in that
// view and deleting the last path component; for a key A\\B\\C it opens A\\B and deletes C. If the
// parent cannot be opened, nothing is done.
void DeleteOptionsKeyIn(REGSAM view) {
    const std::string key = kOptionsKey;
    const size_t slash = key.rfind('\\');
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(key.substr(0, slash)).c_str(), 0,
                      KEY_ALL_ACCESS | view, &h) != ERROR_SUCCESS)
        return;
    RegDeleteTreeW(h, Widen(key.substr(slash + 1)).c_str());
    RegCloseKey(h);
}

// Policy values are set under both hives in these tests, so both are removed to keep one test's
// policies from disabling another test's check boxes.
void ClearPolicies() {
    Registry::DeleteTree(kPolicyKey, HKEY_LOCAL_MACHINE);
    Registry::DeleteTree(kPolicyKey, HKEY_CURRENT_USER);
}

// Each test starts with no stored options, policies, AutoCAD profiles or startup shortcut, and
// with a single seeded 2010 profile whose support path is the temporary support folder, so the
// guard files the tests look for land there.
struct TrayWindow : ::testing::Test {
    void SetUp() override {
        ClearStoredOptions();
        ClearPolicies();
        // The other view is cleared too, so a key left there earlier cannot upset the check that
        // options are saved only in the program's own view.
        if (const std::optional<REGSAM> other = OtherView()) DeleteOptionsKeyIn(*other);
        Registry::DeleteTree(kAutoCadKey);
        DeleteFileW(Widen(StartupLink()).c_str());
        work = TempFolder("tovrane-e2e-tray");
        support = TempFolder("tovrane-e2e-tray-support");
        Registry::SeedProfile("R18.0\\ACAD-8001:804\\Profiles\\<<未命名配置>>", support + "\\acad",
                              support + ";C:\\Program Files\\AutoCAD 2010\\support");
    }
    void TearDown() override {
        ClearStoredOptions();
        ClearPolicies();
        Registry::DeleteTree(kAutoCadKey);
        DeleteFileW(Widen(StartupLink()).c_str());
        RemoveTree(work);
        RemoveTree(support);
    }
    // Starts protection, then closes the window, which hides it to the tray.
    static bool ProtectThenHide(App& app) {
        app.Press("开启ACADDOC保护");
        // The close is posted only after the caption has changed, so the window hides with
        // protection already running.
        if (!app.WaitForCaption("停止ACADDOC保护")) return false;
        PostMessageW(app.Window(), WM_CLOSE, 0, 0);
        return WaitFor([&] { return !app.Visible(); });
    }
    // While protecting, the program keeps the guard file open, so a sharing violation on opening
    // it for writing shows that protection holds it.
    static bool Locked(const std::string& path) {
        return OpenForWritingError(path) == ERROR_SHARING_VIOLATION;
    }
    // Presses OK in the message box that must show this text.
    static bool Acknowledge(App& app, const std::string& text) {
        // The box is dismissed even when its text does not match, so a wrong box cannot block
        // later steps. The result is false if no box appears, the text differs, or the box stays
        // up.
        HWND box = app.WaitForDialog("Tovrane");
        if (!box) return false;
        const bool match = App::DialogText(box).find(text) != std::string::npos;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return match && WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); });
    }

    std::string work, support;
};

}  // namespace

TEST_F(TrayWindow, CloseBoxHidesToTheTrayAndProtectionStays) {
    TOVRANE_SKIP_UNLESS_WINE("clicks where Wine's tray window shows the icon");
    App app({work, {}});
    HWND w = app.Window();
    ASSERT_TRUE(w);
    ASSERT_TRUE(ProtectThenHide(app));
    // The program must still be running 300 ms after the close, which shows that closing only hid
    // it.
    EXPECT_FALSE(app.WaitForExit(std::chrono::milliseconds(300)));
    EXPECT_TRUE(Locked(support + "\\acaddoc.lsp"));

    // A click on the tray icon brings the window back and takes the icon away.
    EXPECT_TRUE(app.TrayIconShown());
    // The click both shows the window and removes the icon, so the icon is present only while the
    // window is hidden.
    ASSERT_TRUE(app.ClickTrayIcon());
    EXPECT_TRUE(WaitFor([&] { return !app.TrayIconShown(); }));

    // A right click opens the tray menu; its first item, chosen with the
    // keyboard, does the same.
    PostMessageW(w, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !app.Visible(); }));
    HWND menu = app.OpenTrayMenu();
    ASSERT_TRUE(menu);
    // The keys are posted to the menu window itself, so they reach the menu without the test
    // taking focus.
    PostKey(menu, VK_DOWN);
    PostKey(menu, VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return app.Visible(); }));
    EXPECT_TRUE(WaitFor([&] { return !app.TrayIconShown(); }));

    // The menu's second item toggles protection; the last ends the program.
    app.ChooseTrayMenu(IDM_Menu_StartStop);
    ASSERT_TRUE(app.WaitForCaption("开启ACADDOC保护"));
    EXPECT_FALSE(Locked(support + "\\acaddoc.lsp"));
    app.ChooseTrayMenu(IDM_Menu_Exit);
    EXPECT_TRUE(app.WaitForExit());
}

TEST_F(TrayWindow, SecondStartBringsBackAWindowHiddenInTheTray) {
    App first({work, {}});
    HWND w = first.Window();
    ASSERT_TRUE(w);
    PostMessageW(w, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !first.Visible(); }));
    App second({work, {}});
    // The second instance must end on its own within 15 seconds, and the first one's hidden window
    // then reappears.
    ASSERT_TRUE(second.WaitForExit(15s));
    EXPECT_TRUE(WaitFor([&] { return first.Visible(); }));
    // GetDword yields an empty optional when the value is missing, so this passes only if no
    // AutoKill value was written at all, not merely a zero.
    EXPECT_FALSE(Registry::GetDword(kOptionsKey, "AutoKill",
                                    HKEY_LOCAL_MACHINE));  // nothing saved by the second
}

TEST_F(TrayWindow, StoredAutoProtectAndAutoHideStartProtectedThenHide) {
    TOptions stored;
    stored.AutoProtect = stored.AutoHide = true;
    // The options are stored before the program starts, so it reads them at start-up and must
    // protect and then hide without any click.
    StoreOptions(stored);
    App app({work, {}});
    HWND w = app.Window();
    ASSERT_TRUE(w);
    EXPECT_TRUE(FindChild(w, "停止ACADDOC保护"));
    const auto lines = app.Messages();
    // Only the 2010 profile is seeded, so the start-up protection line names that profile.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "为AUTOCAD 2010[<<未命名配置>>]建立保护。"),
              lines.end());
    EXPECT_TRUE(Locked(support + "\\acaddoc.lsp"));
    // Hiding may come some time after protection starts, hence the wait of up to five seconds.
    EXPECT_TRUE(WaitFor([&] { return !app.Visible(); }, 5s));
    // Without AutoKill the menu-load guard has no clean-up routine.
    const std::string mnl = ReadBytes(support + "\\acad.mnl").value_or("");
    EXPECT_EQ(mnl.find("cleanvirus"), std::string::npos);
}

TEST_F(TrayWindow, EndOfLogonEndsTheProgramAndStopsProtection) {
    App app({work, {}});
    HWND w = app.Window();
    ASSERT_TRUE(w);
    ASSERT_TRUE(ProtectThenHide(app));

    DWORD_PTR answer = 0;
    // A reply of 1 to the query means the program agrees to the session ending; the timeout keeps
    // the test from hanging if the window stops answering.
    ASSERT_TRUE(SendMessageTimeoutW(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000,
                                    &answer));
    EXPECT_EQ(answer, 1u);
    // The reply to WM_ENDSESSION is not checked. What counts is that the program exits and leaves
    // the guard files as stopping protection does: the acaddoc guard is removed and acad2010.lsp
    // stays as an empty file.
    SendMessageTimeoutW(w, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000, &answer);
    ASSERT_TRUE(app.WaitForExit());
    EXPECT_FALSE(ReadBytes(support + "\\acaddoc.lsp"));
    EXPECT_EQ(ReadBytes(support + "\\acad2010.lsp"), std::optional<std::string>(""));
    const std::string log = ReadBytes(work + "\\Log.txt").value_or("");
    // 23 is the length of the expected last log entry, so this compares the log's tail with it.
    EXPECT_EQ(log.substr(log.size() - 23), "VireRavuzar Stop->\"\" \r\n");
}

TEST_F(TrayWindow, ApplyMakesTheStartupShortcutAndOptionsPersist) {
    {
        App app({work, {}});
        HWND w = app.Window();
        ASSERT_TRUE(w);
        app.Press(">");
        // Pressing > opens the options panel. Waiting for the new width ensures the panel's boxes
        // exist before they are read or clicked.
        ASSERT_TRUE(WaitFor([&] { return app.Width() == 703; }));
        // First run: the panel shows the defaults.
        EXPECT_EQ(SendMessageW(FindChild(w, "保护时主动杀毒"), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(SendMessageW(FindChild(w, "随系统启动"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        Click(FindChild(w, "随系统启动"));
        Click(FindChild(w, "启动保护后自动隐藏"));
        app.Press("应用");
        ASSERT_TRUE(Acknowledge(app, "已设为随系统启动."));
        EXPECT_TRUE(ReadBytes(StartupLink()));
        // The options are saved once the box is answered.
        EXPECT_TRUE(WaitFor([] {
            return Registry::GetDword(kOptionsKey, "AutoHide", HKEY_LOCAL_MACHINE) ==
                   std::optional<DWORD>(1);
        }));
        EXPECT_EQ(Registry::GetDword(kOptionsKey, "AutoStart", HKEY_LOCAL_MACHINE),
                  std::optional<DWORD>(1));
        // Only in the program's own view: a 32-bit program on 64-bit Windows
        // keeps them under WOW6432Node, the 64-bit build outside it.
        if (const std::optional<REGSAM> other = OtherView()) {
            EXPECT_FALSE(OptionsKeyIn(*other));
        }
        app.Press("退 出 程 序");
        ASSERT_TRUE(app.WaitForExit());
    }
    // The second run must show AutoHide as the first run saved it. Unticking start-up then removes
    // the shortcut and stores AutoStart as 0.
    App app({work, {}});
    HWND w = app.Window();
    ASSERT_TRUE(w);
    app.Press(">");
    ASSERT_TRUE(WaitFor([&] { return app.Width() == 703; }));
    EXPECT_TRUE(WaitFor([&] {
        return SendMessageW(FindChild(w, "启动保护后自动隐藏"), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }));
    Click(FindChild(w, "随系统启动"));  // untick
    app.Press("应用");
    ASSERT_TRUE(Acknowledge(app, "已清除系统启动项."));
    EXPECT_FALSE(ReadBytes(StartupLink()));
    EXPECT_TRUE(WaitFor([] {
        return Registry::GetDword(kOptionsKey, "AutoStart", HKEY_LOCAL_MACHINE) ==
               std::optional<DWORD>(0);
    }));
}

TEST_F(TrayWindow, OptionsStayTheUsersWhenTheProgramEndsWhileTheirBoxIsOpen) {
    // Each case ends the program a different way while the apply confirmation box is still open.
    // Captureless lambdas convert to the plain function pointer.
    const struct {
        const char* ending;
        void (*end)(App&, HWND);
    } cases[] = {
        {"log-off",
         [](App&, HWND w) {
             DWORD_PTR answer = 0;
             SendMessageTimeoutW(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000,
                                 &answer);
             SendMessageTimeoutW(w, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000,
                                 &answer);
         }},
        {"the tray menu's exit item", [](App& app, HWND) { app.ChooseTrayMenu(IDM_Menu_Exit); }},
    };
    for (const auto& c : cases) {
        // The stored options are cleared on each pass, because the previous case left them saved.
        ClearStoredOptions();
        App app({work, {}});
        HWND w = app.Window();
        ASSERT_TRUE(w);
        app.Press(">");
        ASSERT_TRUE(WaitFor([&] { return app.Width() == 703; }));
        Click(FindChild(w, "随系统启动"));
        Click(FindChild(w, "启动保护后自动隐藏"));
        app.Press("应用");
        ASSERT_TRUE(app.WaitForDialog("Tovrane")) << c.ending;  // "已设为随系统启动." stays open
        c.end(app, w);
        ASSERT_TRUE(app.WaitForExit()) << c.ending;
        // However the program ended, the applied values must be stored: start-up and auto-hide as
        // ticked, auto-protect left at 0, and auto-kill at its default of 1.
        EXPECT_EQ(Registry::GetDword(kOptionsKey, "AutoStart", HKEY_LOCAL_MACHINE),
                  std::optional<DWORD>(1))
            << c.ending;
        EXPECT_EQ(Registry::GetDword(kOptionsKey, "AutoProtect", HKEY_LOCAL_MACHINE),
                  std::optional<DWORD>(0))
            << c.ending;
        EXPECT_EQ(Registry::GetDword(kOptionsKey, "AutoKill", HKEY_LOCAL_MACHINE),
                  std::optional<DWORD>(1))
            << c.ending;
        EXPECT_EQ(Registry::GetDword(kOptionsKey, "AutoHide", HKEY_LOCAL_MACHINE),
                  std::optional<DWORD>(1))
            << c.ending;
    }
}

TEST_F(TrayWindow, ExplorerRestartGetsTheIconBackIntoTheNewTray) {
    TOVRANE_SKIP_UNLESS_WINE("clicks where Wine's tray window shows the icon");
    App app({work, {}});
    HWND w = app.Window();
    ASSERT_TRUE(w);
    PostMessageW(w, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !app.Visible(); }));
    ASSERT_TRUE(app.TrayIconShown());

    // A restarted Explorer knows no icon, then tells every window it is there.
    ASSERT_TRUE(app.DropTrayIcon());
    ASSERT_FALSE(app.TrayIconShown());
    // TaskbarCreated is the registered message a new Explorer sends to top-level windows.
    // SendNotifyMessageW does not wait on windows of other threads, so the broadcast cannot stall
    // the test.
    SendNotifyMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(WaitFor([&] { return app.TrayIconShown(); }));
    EXPECT_TRUE(app.ClickTrayIcon());
}

namespace {

// Carries the target process id into the EnumWindows callback and gathers the tooltip windows
// found for it.
struct TipSearch {
    DWORD pid;
    std::vector<HWND> tips;
};

// Only top-level windows are enumerated. Each one owned by the process and of the tooltip class is
// kept, and returning TRUE lets the enumeration run over all windows.
BOOL CALLBACK CollectTip(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<TipSearch*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    if (owner == s->pid && std::wstring(cls) == TOOLTIPS_CLASSW) s->tips.push_back(h);
    return TRUE;
}

// The tools of the program's tooltip windows: (id, text) of each, read
// through memory in the program's process (the messages carry pointers).
std::vector<std::pair<UINT_PTR, std::string>> TooltipTools(DWORD pid) {
    TipSearch search{pid, {}};
    EnumWindows(CollectTip, reinterpret_cast<LPARAM>(&search));
    const std::vector<HWND>& tips = search.tips;
    std::vector<std::pair<UINT_PTR, std::string>> tools;
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    // Without access to the process memory, the result is empty.
    if (!process) return tools;
    // A single block in the target process holds a TOOLINFOW followed by a 256-character text
    // buffer, because TTM_ENUMTOOLSW writes through pointers that must be valid in that process.
    const SIZE_T textBytes = 256 * sizeof(wchar_t);
    char* remote = static_cast<char*>(VirtualAllocEx(
        process, nullptr, sizeof(TOOLINFOW) + textBytes, MEM_COMMIT, PAGE_READWRITE));
    for (HWND tip : tips) {
        const LRESULT n = SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0);
        // If the block could not be allocated, remote is null and no tool is read, so the result
        // stays empty.
        for (LRESULT i = 0; i < n && remote; ++i) {
            TOOLINFOW ti = {};
            // The struct is written afresh for each tool, so cbSize and the text pointer into the
            // remote buffer are set again before the control fills them.
            ti.cbSize = sizeof ti;
            ti.lpszText = reinterpret_cast<LPWSTR>(remote + sizeof(TOOLINFOW));
            WriteProcessMemory(process, remote, &ti, sizeof ti, nullptr);
            // A tool the control fails to enumerate is skipped rather than ending the loop.
            if (!SendMessageW(tip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i),
                              reinterpret_cast<LPARAM>(remote)))
                continue;
            ReadProcessMemory(process, remote, &ti, sizeof ti, nullptr);
            wchar_t text[256] = {};
            // One character less than the buffer is read, so the zero-filled last element keeps
            // the local text terminated.
            ReadProcessMemory(process, remote + sizeof(TOOLINFOW), text,
                              textBytes - sizeof(wchar_t), nullptr);
            tools.push_back({ti.uId, plat::win32::Narrow(text)});
        }
    }
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return tools;
}

}  // namespace

TEST_F(TrayWindow, OptionsSetByPolicyAreDisabledWithTheirTooltipAndNeverApplied) {
    // The options are stored before the start, so stored values can be told apart from policy
    // values afterwards.
    StoreOptions(TOptions{false, false, true, false});
    Registry::SetDword(kPolicyKey, "AutoKill", 0, HKEY_LOCAL_MACHINE);
    // With AutoKill 0 under the machine hive and 1 under the user's, the box must show unchecked
    // and disabled.
    Registry::SetDword(kPolicyKey, "AutoKill", 1, HKEY_CURRENT_USER);  // the machine's wins
    Registry::SetDword(kPolicyKey, "AutoHide", 1, HKEY_CURRENT_USER);
    {
        App app({work, {}});
        HWND w = app.Window();
        ASSERT_TRUE(w);
        app.Press(">");
        ASSERT_TRUE(WaitFor([&] { return app.Width() == 703; }));
        const struct {
            const char* caption;
            bool enabled;
            LRESULT check;
        } boxes[] = {{"随系统启动", true, BST_UNCHECKED},
                     {"启动后自动开启保护", true, BST_UNCHECKED},
                     {"保护时主动杀毒", false, BST_UNCHECKED},
                     {"启动保护后自动隐藏", false, BST_CHECKED}};
        // Boxes set by policy must be disabled and show the policy's value; the others stay
        // enabled with their stored state.
        for (const auto& b : boxes) {
            HWND box = FindChild(w, b.caption);
            ASSERT_TRUE(box) << b.caption;
            EXPECT_EQ(IsWindowEnabled(box) != 0, b.enabled) << b.caption;
            EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), b.check) << b.caption;
        }
        std::vector<std::pair<UINT_PTR, std::string>> tips;
        // Only tools carrying the policy tip are kept, and exactly two are expected, at
        // IDC_CB_Option + 2 and + 3, in that order.
        for (const auto& [id, text] : TooltipTools(app.Pid()))
            if (text == kPolicyTip) tips.push_back({id, text});
        EXPECT_EQ(tips, (std::vector<std::pair<UINT_PTR, std::string>>{
                            {IDC_CB_Option + 2, kPolicyTip}, {IDC_CB_Option + 3, kPolicyTip}}));

        // Applying after changing a box free of policy must save it and leave the policy-governed
        // values as the user stored them.
        Click(FindChild(w, "启动后自动开启保护"));
        app.Press("应用");
        EXPECT_TRUE(WaitFor([] {
            return Registry::GetDword(kOptionsKey, "AutoProtect", HKEY_LOCAL_MACHINE) ==
                   std::optional<DWORD>(1);
        }));
        // The stored values stay the user's, not the policy's.
        EXPECT_EQ(Registry::GetDword(kOptionsKey, "AutoKill", HKEY_LOCAL_MACHINE),
                  std::optional<DWORD>(1));
        EXPECT_EQ(Registry::GetDword(kOptionsKey, "AutoHide", HKEY_LOCAL_MACHINE),
                  std::optional<DWORD>(0));
        app.Press("退 出 程 序");
        ASSERT_TRUE(app.WaitForExit());
    }
    // Checked again after exit, so nothing written at shutdown may replace the user's value with
    // the policy's.
    EXPECT_EQ(Registry::GetDword(kOptionsKey, "AutoKill", HKEY_LOCAL_MACHINE),
              std::optional<DWORD>(1));
}
