#include "app/Unit1.h"

#include <commctrl.h>
#include <dbt.h>

#include "app/Controls.h"
#include "commands/Events.h"
#include "commands/OptionsPanel.h"
#include "commands/Protection.h"
#include "commands/QuickKill.h"
#include "commands/Report.h"
#include "commands/Restore.h"
#include "commands/Watch.h"
#include "log/LogFile.h"
#include "platform/win32/Wide.h"
#include "res/resource.h"
#include "web/WebPages.h"

using plat::win32::Widen;

namespace {

const wchar_t kPanelClass[] = L"TovranePanel";
// The title before the instance check, so that the check never finds its own window.
const wchar_t kDesignTitle[] = L"Form1";

const int kClientWidth = 738;
const int kCollapsedWidth = 500;
const int kPanelWidth = 193;
const UINT_PTR kTimerAutoHide = 1;
const UINT_PTR kTimerTrayRetry = 2;
const UINT_PTR kTimerWatch = 3;
// The modal loops of message boxes, menus and of moving or sizing the
// window wait in GetMessage, where the watch's reads do not complete: while
// one runs, they are let in this often.
const UINT_PTR kTimerModal = 4;
const UINT kModalMs = 100;
const UINT kTrayRetryMs = 2000;

const char* const kWelcome[] = {
    "欢迎使用ACADDOC病毒防护工具，本软件通过锁死易被病毒感染的CAD文件。",
    "防止以ACADDOC为主的文件病毒传播，并可以根据用户要求主动删除新发现",
    "的ACADDOC病毒，本软件适用多个版本的AutoCAD，2006-2010都测试过。",
    "其他版本尚无法逐一测试，请用户见谅。",
    "",
    "点击左上方按钮开始进入保护。点击右上方按钮可显示选项。",
};

enum class Parent { Form, Panel, Group };

// The options group holds one check box per row of kOptionValues; the
// design has room for four, and each row more makes the group, the panel
// and the window taller by one step and moves what lies below the boxes.
const int kOptionStep = 24;
const int kExtraHeight = kOptionStep * (static_cast<int>(kOptionCount) - 4);
enum class Grow { None, Move, Stretch };

struct ControlDef {
    int id;
    Parent parent;
    const wchar_t* cls;
    const char* text;
    DWORD style;
    int x, y, w, h;
    Grow grow = Grow::None;
};

// Stands in kControls for the check boxes of the option rows [first, last).
struct OptionRows {
    size_t first, last;
};
const int kOptionRowsId = -1;

const DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kCheck = WS_TABSTOP | BS_AUTOCHECKBOX;

// In tab order within each parent. Group box members are placed relative to
// the group box but created as children of the panel, so that their
// notifications reach the window like the panel's own buttons.
const ControlDef kControls[] = {
    {IDC_Btn_SafeLock, Parent::Form, L"BUTTON", "开启ACADDOC保护", kButton, 8, 8, 129, 25},
    {IDC_Memo_Msg, Parent::Form, L"EDIT", "",
     WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 6, 40,
     480, 305},
    // Shown only while expanded, so that Tab never reaches controls off the window.
    {IDC_PanelRight, Parent::Form, kPanelClass, "", 0, 496, 8, kPanelWidth, 337, Grow::Stretch},
    {IDC_WebBrowser1, Parent::Form, L"STATIC", "", 0, 152, 12, 233, 18},
    {IDC_SB_Right, Parent::Form, L"BUTTON", ">", BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_FLAT, 464, 8,
     23, 22},
    {IDC_Btn_KillVir, Parent::Panel, L"BUTTON", "快速简易杀毒", kButton, 6, 168, 179, 25,
     Grow::Move},
    {IDC_Btn_UndoKill, Parent::Panel, L"BUTTON", "恢复误杀文件", kButton, 6, 192, 179, 25,
     Grow::Move},
    {IDC_GroupBox1, Parent::Panel, L"BUTTON", "设置", BS_GROUPBOX, 8, 8, 177, 153, Grow::Stretch},
    // The first two option boxes, "应用", then the others: the designed tab order.
    {kOptionRowsId, Parent::Group, nullptr, nullptr, 0, 0, 0, 0, 0},
    {IDC_Btn_OptionDo, Parent::Group, L"BUTTON", "应用", kButton, 94, 120, 75, 25, Grow::Move},
    {kOptionRowsId, Parent::Group, nullptr, nullptr, 0, 2, 0, 0, 0},
    {IDC_Btn_GetInf, Parent::Panel, L"BUTTON", "显示 CAD信息", kButton, 6, 216, 179, 25,
     Grow::Move},
    {IDC_Btn_Exit, Parent::Panel, L"BUTTON", "退 出 程 序", kButton, 6, 304, 179, 25, Grow::Move},
    {IDC_Btn_ShowLog, Parent::Panel, L"BUTTON", "查看日志文件", kButton, 6, 240, 179, 25,
     Grow::Move},
    {IDC_Btn_About, Parent::Panel, L"BUTTON", "关于本软件", kButton, 6, 264, 179, 25, Grow::Move},
};
const int kClientHeight = 353 + kExtraHeight;

// The rows a placeholder of kControls stands for: from its x up to the next
// placeholder's x, or to the end of the table.
OptionRows RowsAt(const ControlDef* c) {
    OptionRows rows{static_cast<size_t>(c->x), kOptionCount};
    for (const ControlDef* next = c + 1; next != std::end(kControls); ++next)
        if (next->id == kOptionRowsId) {
            rows.last = static_cast<size_t>(next->x);
            break;
        }
    return rows;
}

// The check box of one option row, placed as the design places the first four.
ControlDef OptionBox(size_t row) {
    return {IDC_CB_Option + static_cast<int>(row),
            Parent::Group,
            L"BUTTON",
            kOptionValues[row].caption,
            kCheck,
            16,
            24 + kOptionStep * static_cast<int>(row),
            145,
            17};
}

const int kGroupLeft = 8, kGroupTop = 8;

// The panel passes its children's notifications on to the main window.
LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
            return SendMessageW(GetParent(hwnd), msg, wp, lp);
        case WM_PAINT: {
            plat::win32::PaintDc dc(hwnd);
            RECT rc;
            GetClientRect(hwnd, &rc);
            DrawEdge(dc.Get(), &rc, BDR_RAISEDOUTER, BF_RECT);
            return 0;
        }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Tab leaves the message area for the next control, as in a dialog; a
// multi-line edit would otherwise keep it.
LRESULT CALLBACK MemoProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (msg == WM_GETDLGCODE) {
        LRESULT code = DefSubclassProc(hwnd, msg, wp, lp);
        const MSG* m = reinterpret_cast<const MSG*>(lp);
        if (m && m->message == WM_KEYDOWN && m->wParam == VK_TAB)
            code &= ~(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_WANTTAB);
        return code;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

// The panel is a plain container: its class needs no object of its own.
bool RegisterPanelClass(HINSTANCE instance) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(instance, kPanelClass, &wc)) return true;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpfnWndProc = PanelProc;
    wc.lpszClassName = kPanelClass;
    return RegisterClassExW(&wc) != 0;
}

}  // namespace

TForm1::TForm1()
    : session_{Services{sys_.CurrentUser, sys_.LocalMachine, sys_.MachinePolicies, sys_.Files,
                        sys_.Env, sys_.Shell, sys_.Clock, sys_.Events, &sys_.Watch},
               *this} {}

TForm1::~TForm1() { Destroy(); }

// The handler of each button and tray menu item, as the control table names it.
const TForm1::Command TForm1::kCommands[] = {
    {IDC_Btn_SafeLock, &TForm1::Btn_SafeLockClick},
    {IDC_Btn_KillVir, &TForm1::Btn_KillVirClick},
    {IDC_Btn_UndoKill, &TForm1::Btn_UndoKillClick},
    {IDC_Btn_OptionDo, &TForm1::Btn_OptionDoClick},
    {IDC_Btn_GetInf, &TForm1::Btn_GetInfClick},
    {IDC_Btn_Exit, &TForm1::Btn_ExitClick},
    {IDC_Btn_ShowLog, &TForm1::Btn_ShowLogClick},
    {IDC_Btn_About, &TForm1::Btn_AboutClick},
    {IDC_SB_Right, &TForm1::SB_RightClick},
    {IDM_Menu_Show, &TForm1::CoolTrayIconClick},
    {IDM_Menu_StartStop, &TForm1::Btn_SafeLockClick},
    {IDM_Menu_Exit, &TForm1::Btn_ExitClick},
    {IDM_Menu_UndoDrive, &TForm1::Menu_UndoDriveClick},
};

bool TForm1::Create(HINSTANCE instance) {
    if (!RegisterPanelClass(instance)) return false;
    ClassDef cls{kMainWindowClass};
    cls.icon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP));
    cls.smallIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXSMICON),
                                                  GetSystemMetrics(SM_CYSMICON), 0));
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
    // Made at the outer width of 500 pixels that the creation sequence gives
    // it (the options panel collapsed), centred on the screen: a top-level
    // window moved or resized before its first show costs the start several
    // milliseconds under Wine.
    const int w = Scale(kCollapsedWidth);
    const int h = OuterSize(kClientWidth, kClientHeight, style, exStyle).cy;
    if (!CreateWindowOf(instance, cls, exStyle, kDesignTitle, style,
                        (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                        (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr))
        return false;
    // The tray shows its own 20 x 20 image, not the program icon.
    trayImage_ = plat::win32::IconHandle(static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_TRAY), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), 0)));
    tray_.Init(hwnd_, kTrayIconId, WM_TRAY_NOTIFY, trayImage_.Get(), kMainWindowTitle);
    // Before the creation sequence, which may start protection.
    sys_.Watch.SetTarget(hwnd_, WM_WATCH_CHANGED);
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    FormCreate();
    return claimed_;
}

bool TForm1::PreTranslate(MSG& msg) { return hwnd_ && IsDialogMessageW(hwnd_, &msg); }

LRESULT TForm1::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            OwnMessageBoxes(true);
            CreateControls(false);
            return 0;
        case WM_COMMAND:
            if (HIWORD(wp) == BN_CLICKED) OnCommand(LOWORD(wp));  // menu items too
            if (LOWORD(wp) == IDC_Memo_Msg && HIWORD(wp) == EN_CHANGE && !addingLines_)
                memoChanged_ = true;  // the user edited the area
            return 0;
        case WM_TIMER:
            if (wp == kTimerAutoHide) TimerAutoHideTimer();
            if (wp == kTimerWatch) TimerWatchTimer();
            if (wp == kTimerModal) {
                SleepEx(0, TRUE);  // the reads' routines post what they got
                // A drive's scan that ended meanwhile is reported now.
                if (HANDLE h = WaitHandle(); h && WaitForSingleObject(h, 0) == WAIT_OBJECT_0)
                    WaitHandleSignalled();
            }
            if (wp == kTimerTrayRetry && (tray_.Retry() || !tray_.Wanted()))
                KillTimer(hwnd_, kTimerTrayRetry);
            return 0;
        case WM_WATCH_CHANGED:
            RunCommand([this] { WatchChanged(session_); });
            return 0;
        case WM_ENTERMENULOOP:
        case WM_ENTERSIZEMOVE:
            EnterModalLoop();
            return 0;
        case WM_EXITMENULOOP:
        case WM_EXITSIZEMOVE:
            ExitModalLoop();
            return 0;
        case WM_RESTORE_INSTANCE:
            WMRestoreInstance();
            return 0;
        case WM_WINDOW_SHOWN:
            if (claimed_) FormShown(wp != 0);
            return 0;
        case WM_DEVICECHANGE:
            OnDeviceChange(wp, lp);
            return TRUE;
        case WM_TRAY_NOTIFY: {
            const plat::win32::TrayIcon::Event e = tray_.Decode(wp, lp);
            if (e.request == plat::win32::TrayIcon::Request::Select) OnCommand(IDM_Menu_Show);
            if (e.request == plat::win32::TrayIcon::Request::Menu) ShowTrayMenu(e.point);
            return 0;
        }
        case WM_SYSCOMMAND:
            // Minimising (from the task bar, for instance) goes to the tray.
            if ((wp & 0xFFF0) == SC_MINIMIZE) {
                HideToTray();
                return 0;
            }
            break;
        case WM_SIZE:
            if (wp == SIZE_MINIMIZED) HideToTray();
            return 0;
        case WM_ACTIVATE:
            // Keep the keyboard focus where it was when the window comes back.
            if (LOWORD(wp) == WA_INACTIVE) {
                focus_ = GetFocus();
            } else {
                SetFocus(focus_ && IsChild(hwnd_, focus_) && IsWindowVisible(focus_)
                             ? focus_
                             : Control(IDC_Btn_SafeLock));
            }
            return 0;
        case WM_CLOSE:
            FormCloseQuery();
            return 0;
        case WM_QUERYENDSESSION:
            exitRequested_ = true;
            PostMessageW(hwnd_, WM_CLOSE, 0, 0);
            return TRUE;
        case WM_ENDSESSION:
            // The process may be ended as soon as this returns: tear down now.
            if (wp) DestroyWindow(hwnd_);
            return 0;
        case WM_DESTROY:
            OwnMessageBoxes(false);  // the window is going: boxes stand on their own
            FormDestroy();
            tray_.Hide();
            PostQuitMessage(0);
            return 0;
    }
    if (msg == taskbarCreated_ && msg != 0) {
        if (!tray_.Restore() && tray_.Wanted())
            SetTimer(hwnd_, kTimerTrayRetry, kTrayRetryMs, nullptr);
        return 0;
    }
    return Default(msg, wp, lp);
}

void TForm1::OnUnhandledError(const std::string& text) {
    ReportCommandError(session_, text);
    sys_.Shell.ShowError(text);
}

void TForm1::OwnMessageBoxes(bool own) {
    sys_.Shell.SetOwner(own ? hwnd_ : nullptr);
    sys_.Shell.SetBeforeBox(own ? std::function<void()>([this] {
        FlushMessages();
        EnterModalLoop();
    })
                                : nullptr);
    sys_.Shell.SetAfterBox(own ? std::function<void()>([this] { ExitModalLoop(); }) : nullptr);
}

void TForm1::CreateControls(bool inPanel) {
    if (!font_.Valid()) {
        // The font "宋体" at 13 pixels (character height).
        font_ = plat::win32::FontHandle(CreateFontW(
            -Scale(13), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"宋体"));
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    }
    const WPARAM font = reinterpret_cast<WPARAM>(font_.Get());
    const HINSTANCE instance = Instance();

    auto create = [&](const ControlDef& c) {
        HWND parent = c.parent == Parent::Form ? hwnd_ : panel_;
        int x = c.x, y = c.y, h = c.h;
        if (c.parent == Parent::Group) {
            x += kGroupLeft;
            y += kGroupTop;
        }
        if (c.grow == Grow::Move) y += kExtraHeight;
        if (c.grow == Grow::Stretch) h += kExtraHeight;
        DWORD exStyle = 0;
        if (c.id == IDC_Memo_Msg) exStyle = WS_EX_CLIENTEDGE;
        if (c.id == IDC_PanelRight) exStyle = WS_EX_CONTROLPARENT;
        const DWORD visible = c.id == IDC_PanelRight ? 0 : WS_VISIBLE;
        HWND made = CreateWindowExW(
            exStyle, c.cls, Widen(c.text).c_str(), WS_CHILD | visible | c.style, Scale(x), Scale(y),
            Scale(c.w), Scale(h), parent, reinterpret_cast<HMENU>(c.id), instance, nullptr);
        SendMessageW(made, WM_SETFONT, font, FALSE);
        if (c.id == IDC_PanelRight) panel_ = made;
        if (c.id == IDC_Memo_Msg) memo_ = made;
    };
    for (const ControlDef& c : kControls) {
        if ((c.parent != Parent::Form) != inPanel) continue;
        if (c.id != kOptionRowsId) {
            create(c);
            continue;
        }
        const OptionRows rows = RowsAt(&c);
        for (size_t row = rows.first; row < rows.last; ++row) create(OptionBox(row));
    }
    if (inPanel) {
        policyTip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0,
                                     0, hwnd_, nullptr, instance, nullptr);
        return;
    }

    SendMessageW(memo_, EM_SETLIMITTEXT, 0, 0);
    SetWindowSubclass(memo_, MemoProc, 0, 0);
    std::string welcome;
    for (const char* line : kWelcome) welcome += std::string(line) + "\r\n";
    SetWindowTextW(memo_, Widen(welcome).c_str());
}

void TForm1::CreateHint() {
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                               hwnd_, nullptr, Instance(), nullptr);
    if (tip) {
        TOOLINFOW ti = {};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = hwnd_;
        ti.uId = reinterpret_cast<UINT_PTR>(Control(IDC_SB_Right));
        std::wstring hint = Widen("点击展开");
        ti.lpszText = hint.data();
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

bool TForm1::ClaimSingleInstance() {
    if (HWND other = FindWindowW(kMainWindowClass, kMainWindowTitle)) {
        PostMessageW(other, WM_RESTORE_INSTANCE, 0, 0);
        return false;
    }
    SetWindowTextW(hwnd_, kMainWindowTitle);
    return true;
}

void TForm1::FormCreate() {
    bool completed = false;
    RunCommand([&] {
        if (!ClaimSingleInstance()) return;
        claimed_ = true;
        ProcessValues& proc = session_.Proc;

        const Services& sys = session_.Sys;

        const std::string exe = sys.Env.ExeFilePath();
        proc.ExeDir = exe.substr(0, exe.rfind('\\') + 1);

        LoadSessionOptions(session_);
        // The window already has its collapsed width (Create).

        session_.State = MainState{};
        proc.UserProfileDir = sys.Env.GetVar("USERPROFILE").value_or(std::string());

        // Before the window is first shown, so that its messages are there;
        // the log's place is chosen first, since the start writes to it.
        if (proc.Options.AutoProtect) {
            ChooseLog();
            ProtectionCommand(session_);
        }
        completed = true;
    });
    // An error that ended the sequence skips the banner, not the rest.
    if (claimed_) PostMessageW(hwnd_, WM_WINDOW_SHOWN, completed, 0);
}

void TForm1::FormShown(bool loadBanner) {
    com_.Enter();  // for the shell link object and the browser control
    if (!logChosen_) ChooseLog();
    // A drive plugged in is scanned by the scanner beside the program; what
    // it moves is recorded in the user's own folder.
    const std::string local = session_.Sys.Shell.SpecialFolder(plat::kLocalAppDataFolder);
    drives_ = std::make_unique<DriveScans>(*this, Widen(session_.Proc.ExeDir + "TovraneScan.exe"),
                                           Widen(local + "\\Tovrane\\manifests"));
    CreateControls(true);
    CreateHint();
    CreateFormMsg();
    if (loadBanner)
        banner_.Load(Control(IDC_WebBrowser1), web::SiteBase(), web::BannerPage(),
                     [this](const std::string& url) { session_.Sys.Shell.Open(url); });
}

void TForm1::ChooseLog() {
    logChosen_ = true;
    std::string logFile = ChooseLogFile(session_.Sys.Files, session_.Sys.Shell);
    if (logFile.empty()) {
        logFile = "Log.txt";
        AddMessage(kNoLogMessage);
    }
    session_.Log.SetLogFileName(logFile);
}

void TForm1::FormDestroy() {
    if (!claimed_) return;  // an instance that ended at its check saves nothing
    claimed_ = false;
    banner_.Close();
    // A drive's scan stops between two files, its manifest whole.
    if (drives_) drives_->Stop(5000);
    RunCommand([this] {
        if (session_.State.ProtectionActive) ProtectionCommand(session_);
        SaveSessionOptions(session_);
    });
}

void TForm1::RunCommand(const std::function<void()>& command) {
    ++commandDepth_;
    Guard(command);
    --commandDepth_;
    FlushMessages();
}

void TForm1::OnCommand(int id) {
    for (const Command& c : kCommands)
        if (c.id == id) return RunCommand([this, &c] { (this->*c.handler)(); });
}

void TForm1::Btn_SafeLockClick() { ProtectionCommand(session_); }

void TForm1::Btn_KillVirClick() { QuickKillCommand(session_); }

void TForm1::Btn_UndoKillClick() { RestoreCommand(session_); }

void TForm1::Btn_OptionDoClick() { ApplyOptionsCommand(session_); }

void TForm1::Btn_GetInfClick() { InstallReport(session_); }

void TForm1::Btn_ShowLogClick() { session_.Sys.Shell.Open(session_.Log.LogFileName()); }

void TForm1::Btn_AboutClick() { session_.Sys.Shell.Open(web::AboutPage()); }

void TForm1::CreateFormMsg() {
    if (!formMsgCreated_) formMsgCreated_ = formMsg_.Create(Instance(), hwnd_);
}

bool TForm1::ConfirmQuickKill() {
    FlushMessages();
    CreateFormMsg();
    return formMsg_.ShowModal();
}

void TForm1::SetProtectionCaptions(const std::string& button, const std::string& menu) {
    SetWindowTextW(Control(IDC_Btn_SafeLock), Widen(button).c_str());
    menuStartStop_ = menu;
}

void TForm1::StartAutoHideTimer() { SetTimer(hwnd_, kTimerAutoHide, 1000, nullptr); }

void TForm1::SetWatchTimer(unsigned ms) {
    if (ms == 0)
        KillTimer(hwnd_, kTimerWatch);
    else
        SetTimer(hwnd_, kTimerWatch, ms, nullptr);
}

void TForm1::TimerWatchTimer() {
    // One tick per setting: the watch sets the next one.
    KillTimer(hwnd_, kTimerWatch);
    RunCommand([this] { WatchTimer(session_); });
}

void TForm1::EnterModalLoop() {
    if (modalLoops_++ == 0) SetTimer(hwnd_, kTimerModal, kModalMs, nullptr);
}

void TForm1::ExitModalLoop() {
    if (modalLoops_ > 0 && --modalLoops_ == 0) KillTimer(hwnd_, kTimerModal);
}

void TForm1::TimerAutoHideTimer() {
    SendMessageW(hwnd_, WM_CLOSE, 0, 0);
    KillTimer(hwnd_, kTimerAutoHide);
}

void TForm1::SB_RightClick() {
    const bool down = SendMessageW(Control(IDC_SB_Right), BM_GETCHECK, 0, 0) == BST_CHECKED;
    const int delta = Scale(kPanelWidth + 10);
    RECT wr;
    GetWindowRect(hwnd_, &wr);
    SetWindowPos(hwnd_, nullptr, 0, 0, wr.right - wr.left + (down ? delta : -delta),
                 wr.bottom - wr.top, SWP_NOMOVE | SWP_NOZORDER);
    ShowWindow(panel_, down ? SW_SHOW : SW_HIDE);
    if (down) OptionsToPanel(session_);
}

namespace {
bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Check(HWND box, bool on) {
    SendMessageW(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
int BoxId(size_t row) { return IDC_CB_Option + static_cast<int>(row); }
static_assert(kOptionValues[0].field == &TOptions::AutoStart, "SetPanelAutoStart's box");
}  // namespace

TOptions TForm1::PanelOptions() {
    TOptions o;
    for (size_t row = 0; row < kOptionCount; ++row)
        o.*kOptionValues[row].field = Checked(Control(BoxId(row)));
    return o;
}

void TForm1::SetPanelOptions(const TOptions& o) {
    for (size_t row = 0; row < kOptionCount; ++row)
        Check(Control(BoxId(row)), o.*kOptionValues[row].field);
}

void TForm1::SetPanelPolicy(const OptionPolicy& policy) {
    for (size_t row = 0; row < kOptionCount; ++row) {
        HWND box = Control(BoxId(row));
        EnableWindow(box, !policy.Sets(row));
        if (!policyTip_) continue;
        // A disabled window gets no mouse messages: its parent does, so the
        // tip is the panel's, over the box's rectangle.
        TOOLINFOW ti = {};
        ti.cbSize = sizeof ti;
        ti.hwnd = panel_;
        ti.uId = static_cast<UINT_PTR>(BoxId(row));
        SendMessageW(policyTip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        if (!policy.Sets(row)) continue;
        ti.uFlags = TTF_SUBCLASS;
        GetWindowRect(box, &ti.rect);
        MapWindowPoints(nullptr, panel_, reinterpret_cast<POINT*>(&ti.rect), 2);
        std::wstring text = Widen(kPolicyTip);
        ti.lpszText = text.data();
        SendMessageW(policyTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

void TForm1::SetPanelAutoStart(bool ticked) { Check(Control(BoxId(0)), ticked); }

void TForm1::FormCloseQuery() {
    if (exitRequested_) {
        DestroyWindow(hwnd_);
        return;
    }
    HideToTray();
}

void TForm1::HideToTray() {
    // Protection, if active, stays active while the window is hidden. While
    // the shell refuses the icon the window stays on screen, and the icon is
    // tried again until it is in the tray.
    if (!tray_.HideWindowToTray(hwnd_)) SetTimer(hwnd_, kTimerTrayRetry, kTrayRetryMs, nullptr);
}

void TForm1::CoolTrayIconClick() {
    ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(hwnd_);
    tray_.Hide();
    KillTimer(hwnd_, kTimerTrayRetry);
}

void TForm1::ShowTrayMenu(POINT at) {
    plat::win32::MenuHandle menu(CreatePopupMenu());
    if (!menu.Valid()) return;
    AppendMenuW(menu.Get(), MF_STRING, IDM_Menu_Show, Widen("显示界面").c_str());
    AppendMenuW(menu.Get(), MF_STRING, IDM_Menu_StartStop, Widen(menuStartStop_).c_str());
    // What the last drive's scan moved aside, moved back.
    AppendMenuW(menu.Get(),
                MF_STRING | (drives_ && !drives_->NewestManifest().empty() ? 0 : MF_GRAYED),
                IDM_Menu_UndoDrive, Widen("撤销上次U盘处理").c_str());
    AppendMenuW(menu.Get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.Get(), MF_STRING, IDM_Menu_Exit, Widen("  退  出").c_str());
    // Without the foreground the menu would not close on a click elsewhere.
    SetForegroundWindow(hwnd_);
    TrackPopupMenu(menu.Get(), TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, at.x, at.y, 0, hwnd_, nullptr);
    PostMessageW(hwnd_, WM_NULL, 0, 0);
}

void TForm1::Btn_ExitClick() {
    exitRequested_ = true;
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void TForm1::WMRestoreInstance() {
    SendMessageW(hwnd_, WM_CLOSE, 0, 0);
    CoolTrayIconClick();
}

void TForm1::AddMessage(const std::string& line) {
    pendingLines_ += Widen(line) + L"\r\n";
    if (commandDepth_ == 0) FlushMessages();
}

void TForm1::FlushMessages() {
    if (pendingLines_.empty() || !memo_ || !IsWindow(memo_)) return;
    // Each line the program adds ends with CR LF; only a change by someone
    // else can have left the area without a break at its end. Finding its
    // last line walks the whole text, so it is looked at only then.
    const int len = GetWindowTextLengthW(memo_);
    if ((memoChanged_ || len != memoLength_) && !MemoEndsWithBreak())
        pendingLines_.insert(0, L"\r\n");
    // One repaint for the whole batch, not one per line. Wine's edit control
    // keeps its window visible on WM_SETREDRAW and repaints its scroll bars
    // at once on every change (about 5 ms each); the default handling also
    // takes the visible state away until the batch is in.
    SendMessageW(memo_, WM_SETREDRAW, FALSE, 0);
    DefWindowProcW(memo_, WM_SETREDRAW, FALSE, 0);
    DWORD start = 0, end = 0;
    SendMessageW(memo_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    if (start != static_cast<DWORD>(len) || end != static_cast<DWORD>(len))
        SendMessageW(memo_, EM_SETSEL, len, len);
    addingLines_ = true;
    SendMessageW(memo_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(pendingLines_.c_str()));
    addingLines_ = false;
    SendMessageW(memo_, EM_SCROLLCARET, 0, 0);
    DefWindowProcW(memo_, WM_SETREDRAW, TRUE, 0);
    SendMessageW(memo_, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(memo_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
    pendingLines_.clear();
    memoChanged_ = false;
    memoLength_ = GetWindowTextLengthW(memo_);
}

bool TForm1::MemoEndsWithBreak() const {
    const LRESULT lastLine = SendMessageW(memo_, EM_GETLINECOUNT, 0, 0) - 1;
    const LRESULT lastStart = SendMessageW(memo_, EM_LINEINDEX, lastLine, 0);
    return SendMessageW(memo_, EM_LINELENGTH, lastStart, 0) == 0;
}

HANDLE TForm1::WaitHandle() const { return drives_ ? drives_->Running() : nullptr; }

void TForm1::WaitHandleSignalled() {
    RunCommand([this] { drives_->Finished(); });
}

void TForm1::OnDeviceChange(WPARAM event, LPARAM data) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (event != DBT_DEVICEARRIVAL || !header || header->dbch_devicetype != DBT_DEVTYP_VOLUME ||
        !drives_)
        return;
    const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(data);
    // A network drive mapped meanwhile is none of ours; a CD is no USB drive.
    if (volume->dbcv_flags & DBTF_NET) return;
    for (int i = 0; i < 26; ++i) {
        if (!(volume->dbcv_unitmask & (1u << i))) continue;
        const wchar_t letter = static_cast<wchar_t>(L'A' + i);
        const wchar_t root[] = {letter, L':', L'\\', 0};
        if (GetDriveTypeW(root) == DRIVE_REMOVABLE) drives_->Arrived(letter);
    }
}

void TForm1::Menu_UndoDriveClick() {
    if (drives_ && !drives_->UndoLast()) AddMessage("没有可撤销的U盘处理.");
}

void TForm1::DriveScanLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) AddMessage(line);
}

void TForm1::DriveScanNotify(const std::string& text) {
    // From the tray when the window is hidden there; a window on screen
    // has the lines in its message area and flashes.
    if (!IsWindowVisible(hwnd_) && tray_.Notify(kMainWindowTitle, Widen(text))) return;
    FLASHWINFO flash = {sizeof flash, hwnd_, FLASHW_ALL | FLASHW_TIMERNOFG, 3, 0};
    FlashWindowEx(&flash);
}

bool TForm1::MoveOnArrival() { return session_.Proc.Options.AutoScanMove; }
