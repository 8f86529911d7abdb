#include "app/Unit1.h"

#include <commctrl.h>

#include "app/Controls.h"
#include "cleanup/QuickKill.h"
#include "cleanup/Restore.h"
#include "discovery/Report.h"
#include "log/LogFile.h"
#include "protection/Protection.h"
#include "res/resource.h"
#include "settings/OptionsPanel.h"
#include "platform/win32/Wide.h"
#include "web/WebPages.h"

using plat::win32::Narrow;
using plat::win32::Widen;

namespace {

const wchar_t kClassName[] = L"TForm1";
const wchar_t kPanelClass[] = L"TovranePanel";
const wchar_t kTitle[] = L"Tovrane";
// The title before the instance check, so that the check never finds its own window.
const wchar_t kDesignTitle[] = L"Form1";

const int kClientWidth = 738, kClientHeight = 353;
const int kCollapsedWidth = 500;
const int kPanelWidth = 193;
const UINT_PTR kTimerAutoHide = 1;
const UINT_PTR kTimerTrayRetry = 2;
const UINT kTrayRetryMs = 2000;
const UINT WM_TRAY_NOTIFY = WM_APP + 1;

// Items of the tray menu PopupMenu2.
enum MenuId { IDM_Menu_Show = 301, IDM_Menu_StartStop, IDM_Menu_Exit };

const char* const kWelcome[] = {
    "欢迎使用ACADDOC病毒防护工具，本软件通过锁死易被病毒感染的CAD文件。",
    "防止以ACADDOC为主的文件病毒传播，并可以根据用户要求主动删除新发现",
    "的ACADDOC病毒，本软件适用多个版本的AutoCAD，2006-2010都测试过。",
    "其他版本尚无法逐一测试，请用户见谅。",
    "",
    "点击左上方按钮开始进入保护。点击右上方按钮可显示选项。",
};

enum class Parent { Form, Panel, Group };

struct ControlDef {
    int id;
    Parent parent;
    const wchar_t* cls;
    const char* text;
    DWORD style;
    int x, y, w, h;
};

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
    {IDC_PanelRight, Parent::Form, kPanelClass, "", 0, 496, 8, kPanelWidth, 337},
    {IDC_WebBrowser1, Parent::Form, L"STATIC", "", 0, 152, 12, 233, 18},
    {IDC_SB_Right, Parent::Form, L"BUTTON", ">", BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_FLAT, 464, 8, 23,
     22},
    {IDC_Btn_KillVir, Parent::Panel, L"BUTTON", "快速简易杀毒", kButton, 6, 168, 179, 25},
    {IDC_Btn_UndoKill, Parent::Panel, L"BUTTON", "恢复误杀文件", kButton, 6, 192, 179, 25},
    {IDC_GroupBox1, Parent::Panel, L"BUTTON", "设置", BS_GROUPBOX, 8, 8, 177, 153},
    {IDC_CB_AutoStart, Parent::Group, L"BUTTON", "随系统启动", kCheck, 16, 24, 97, 17},
    {IDC_CB_AutoProtect, Parent::Group, L"BUTTON", "启动后自动开启保护", kCheck, 16, 48, 145, 17},
    {IDC_Btn_OptionDo, Parent::Group, L"BUTTON", "应用", kButton, 94, 120, 75, 25},
    {IDC_CB_AutoKill, Parent::Group, L"BUTTON", "保护时主动杀毒", kCheck, 16, 72, 145, 17},
    {IDC_CB_AutoHide, Parent::Group, L"BUTTON", "启动保护后自动隐藏", kCheck, 16, 96, 145, 17},
    {IDC_Btn_GetInf, Parent::Panel, L"BUTTON", "显示 CAD信息", kButton, 6, 216, 179, 25},
    {IDC_Btn_Exit, Parent::Panel, L"BUTTON", "退 出 程 序", kButton, 6, 304, 179, 25},
    {IDC_Btn_ShowLog, Parent::Panel, L"BUTTON", "查看日志文件", kButton, 6, 240, 179, 25},
    {IDC_Btn_About, Parent::Panel, L"BUTTON", "关于本软件", kButton, 6, 264, 179, 25},
};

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
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT rc;
            GetClientRect(hwnd, &rc);
            DrawEdge(dc, &rc, BDR_RAISEDOUTER, BF_RECT);
            EndPaint(hwnd, &ps);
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

bool RegisterClasses(HINSTANCE instance, WNDPROC formProc) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);

    wc.lpfnWndProc = PanelProc;
    wc.lpszClassName = kPanelClass;
    if (!RegisterClassExW(&wc)) return false;

    wc.lpfnWndProc = formProc;
    wc.lpszClassName = kClassName;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    return RegisterClassExW(&wc) != 0;
}

}  // namespace

TForm1::TForm1()
    : session_{Services{currentUser_, localMachine_, files_, env_, shell_, clock_}, *this, {}, {}} {}

TForm1::~TForm1() {
    if (hwnd_) DestroyWindow(hwnd_);
    if (font_) DeleteObject(font_);
    if (trayImage_) DestroyIcon(trayImage_);
}

bool TForm1::Create(HINSTANCE instance) {
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof existing;
    if (!GetClassInfoExW(instance, kClassName, &existing) && !RegisterClasses(instance, WndProc))
        return false;

    HDC screen = GetDC(nullptr);
    dpi_ = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);

    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
    RECT rc = {0, 0, MulDiv(kClientWidth, dpi_, 96), MulDiv(kClientHeight, dpi_, 96)};
    AdjustWindowRectEx(&rc, style, FALSE, exStyle);
    hwnd_ = CreateWindowExW(exStyle, kClassName, kDesignTitle, style, CW_USEDEFAULT, CW_USEDEFAULT,
                            rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr, instance, this);
    if (!hwnd_) return false;
    shell_.SetOwner(hwnd_);
    shell_.SetBeforeBox([this] { FlushMessages(); });
    hwndForBoxes_ = hwnd_;
    // The tray shows its own 20 x 20 image, not the program icon.
    trayImage_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_TRAY), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    tray_.Init(hwnd_, WM_TRAY_NOTIFY, trayImage_, kTitle);
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    FormCreate();
    if (!claimed_) return false;

    // Centre on the screen at the width the creation sequence left.
    RECT wr;
    GetWindowRect(hwnd_, &wr);
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    SetWindowPos(hwnd_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return true;
}

bool TForm1::PreTranslate(MSG& msg) { return hwnd_ && IsDialogMessageW(hwnd_, &msg); }

LRESULT CALLBACK TForm1::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<TForm1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        self = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    return self->HandleMessage(msg, wp, lp);
}

LRESULT TForm1::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            CreateControls();
            return 0;
        case WM_COMMAND:
            if (HIWORD(wp) == BN_CLICKED) OnCommand(LOWORD(wp));  // menu items too
            return 0;
        case WM_TIMER:
            if (wp == kTimerAutoHide) TimerAutoHideTimer();
            if (wp == kTimerTrayRetry && (tray_.Retry() || !tray_.Wanted())) KillTimer(hwnd_, kTimerTrayRetry);
            return 0;
        case WM_RESTORE_INSTANCE:
            WMRestoreInstance();
            return 0;
        case WM_LOAD_BANNER:
            // After the window is first shown: the hidden dialog, then the banner.
            if (!claimed_) return 0;
            CreateFormMsg();
            banner_.Load(Control(IDC_WebBrowser1), web::BannerPage());
            return 0;
        case WM_TRAY_NOTIFY:
            if (lp == WM_LBUTTONUP) CoolTrayIconClick();
            if (lp == WM_RBUTTONUP) ShowTrayMenu();
            return 0;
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
            session_.State.ExitRequested = true;
            PostMessageW(hwnd_, WM_CLOSE, 0, 0);
            return TRUE;
        case WM_ENDSESSION:
            // The process may be ended as soon as this returns: tear down now.
            if (wp) DestroyWindow(hwnd_);
            return 0;
        case WM_DESTROY:
            FormDestroy();
            tray_.Hide();
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            break;
    }
    if (msg == taskbarCreated_ && msg != 0) {
        if (!tray_.Restore() && tray_.Wanted()) SetTimer(hwnd_, kTimerTrayRetry, kTrayRetryMs, nullptr);
        return 0;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

void TForm1::CreateControls() {
    // The font "宋体" at 13 pixels (character height).
    font_ = CreateFontW(-MulDiv(13, dpi_, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                        GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, L"宋体");
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
    auto px = [this](int v) { return MulDiv(v, dpi_, 96); };

    for (const ControlDef& c : kControls) {
        HWND parent = c.parent == Parent::Form ? hwnd_ : panel_;
        int x = c.x, y = c.y;
        if (c.parent == Parent::Group) {
            x += kGroupLeft;
            y += kGroupTop;
        }
        DWORD exStyle = 0;
        if (c.id == IDC_Memo_Msg) exStyle = WS_EX_CLIENTEDGE;
        if (c.id == IDC_PanelRight) exStyle = WS_EX_CONTROLPARENT;
        const DWORD visible = c.id == IDC_PanelRight ? 0 : WS_VISIBLE;
        HWND h = CreateWindowExW(exStyle, c.cls, Widen(c.text).c_str(),
                                 WS_CHILD | visible | c.style, px(x), px(y),
                                 px(c.w), px(c.h), parent, reinterpret_cast<HMENU>(c.id), instance,
                                 nullptr);
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        if (c.id == IDC_PanelRight) panel_ = h;
        if (c.id == IDC_Memo_Msg) memo_ = h;
    }

    SendMessageW(memo_, EM_SETLIMITTEXT, 0, 0);
    SetWindowSubclass(memo_, MemoProc, 0, 0);
    std::string welcome;
    for (const char* line : kWelcome) welcome += std::string(line) + "\r\n";
    SetWindowTextW(memo_, Widen(welcome).c_str());

    // ">" carries the hint "点击展开".
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                               hwnd_, nullptr, instance, nullptr);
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
    if (HWND other = FindWindowW(kClassName, kTitle)) {
        PostMessageW(other, WM_RESTORE_INSTANCE, 0, 0);
        return false;
    }
    SetWindowTextW(hwnd_, kTitle);
    return true;
}

void TForm1::FormCreate() {
    RunCommand([this] {
        if (!ClaimSingleInstance()) return;
        claimed_ = true;
        ProcessValues& proc = session_.Proc;

        const std::string exe = env_.ExeFilePath();
        proc.ExeDir = exe.substr(0, exe.rfind('\\') + 1);

        LoadOptions(localMachine_, currentUser_, proc.Options);

        RECT wr;
        GetWindowRect(hwnd_, &wr);
        SetWindowPos(hwnd_, nullptr, 0, 0, MulDiv(kCollapsedWidth, dpi_, 96), wr.bottom - wr.top,
                     SWP_NOMOVE | SWP_NOZORDER);

        session_.State = MainState{};
        proc.LogFileName = ChooseLogFile(files_, shell_);
        if (proc.LogFileName.empty()) {
            proc.LogFileName = "Log.txt";
            AddMessage(kNoLogMessage);
        }
        proc.UserProfileDir = env_.GetVar("USERPROFILE").value_or(std::string());

        // Before the window is first shown, so that its messages are there.
        if (proc.Options.AutoProtect) ProtectionCommand(session_);

        PostMessageW(hwnd_, WM_LOAD_BANNER, 0, 0);
    });
}

void TForm1::FormDestroy() {
    if (!claimed_) return;  // an instance that ended at its check saves nothing
    claimed_ = false;
    shell_.SetOwner(nullptr);  // the window is going: boxes stand on their own
    shell_.SetBeforeBox(nullptr);
    hwndForBoxes_ = nullptr;
    banner_.Close();
    RunCommand([this] {
        if (session_.State.ProtectionActive) ProtectionCommand(session_);
        SaveOptions(localMachine_, currentUser_, session_.Proc.Options);
    });
}

void TForm1::RunCommand(const std::function<void()>& command) {
    ++commandDepth_;
    try {
        command();
    } catch (const std::exception& e) {
        FlushMessages();
        MessageBoxW(hwndForBoxes_, Widen(e.what()).c_str(), kTitle, MB_OK | MB_ICONERROR);
    } catch (...) {
        FlushMessages();
        MessageBoxW(hwndForBoxes_, L"Unknown error", kTitle, MB_OK | MB_ICONERROR);
    }
    --commandDepth_;
    FlushMessages();
}

void TForm1::OnCommand(int id) {
    switch (id) {
        case IDC_Btn_SafeLock:
        case IDM_Menu_StartStop:
            RunCommand([this] { Btn_SafeLockClick(); });
            break;
        case IDM_Menu_Show:
            CoolTrayIconClick();
            break;
        case IDC_Btn_OptionDo:
            RunCommand([this] { ApplyOptionsCommand(session_); });
            break;
        case IDC_Btn_ShowLog:
            Btn_ShowLogClick();
            break;
        case IDC_Btn_About:
            Btn_AboutClick();
            break;
        case IDC_Btn_KillVir:
            RunCommand([this] { QuickKillCommand(session_); });
            break;
        case IDC_Btn_UndoKill:
            RunCommand([this] { RestoreCommand(session_); });
            break;
        case IDC_Btn_GetInf:
            RunCommand([this] { Btn_GetInfClick(); });
            break;
        case IDC_SB_Right:
            RunCommand([this] { SB_RightClick(); });
            break;
        case IDC_Btn_Exit:
        case IDM_Menu_Exit:
            Btn_ExitClick();
            break;
    }
}

void TForm1::Btn_SafeLockClick() { ProtectionCommand(session_); }

void TForm1::Btn_GetInfClick() { InstallReport(session_); }

void TForm1::Btn_ShowLogClick() { shell_.Open(session_.Proc.LogFileName); }

void TForm1::Btn_AboutClick() { shell_.Open(web::AboutPage()); }

void TForm1::CreateFormMsg() {
    if (!formMsgCreated_)
        formMsgCreated_ = formMsg_.Create(
            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE)), hwnd_);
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

void TForm1::TimerAutoHideTimer() {
    SendMessageW(hwnd_, WM_CLOSE, 0, 0);
    KillTimer(hwnd_, kTimerAutoHide);
}

void TForm1::SB_RightClick() {
    const bool down = SendMessageW(Control(IDC_SB_Right), BM_GETCHECK, 0, 0) == BST_CHECKED;
    const int delta = MulDiv(kPanelWidth + 10, dpi_, 96);
    RECT wr;
    GetWindowRect(hwnd_, &wr);
    SetWindowPos(hwnd_, nullptr, 0, 0, wr.right - wr.left + (down ? delta : -delta),
                 wr.bottom - wr.top, SWP_NOMOVE | SWP_NOZORDER);
    ShowWindow(panel_, down ? SW_SHOW : SW_HIDE);
    if (down) OptionsToPanel(session_);
}

namespace {
bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Check(HWND box, bool on) { SendMessageW(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
}  // namespace

TOptions TForm1::PanelOptions() {
    TOptions o;
    o.AutoStart = Checked(Control(IDC_CB_AutoStart));
    o.AutoProtect = Checked(Control(IDC_CB_AutoProtect));
    o.AutoKill = Checked(Control(IDC_CB_AutoKill));
    o.AutoHide = Checked(Control(IDC_CB_AutoHide));
    return o;
}

void TForm1::SetPanelOptions(const TOptions& o) {
    Check(Control(IDC_CB_AutoStart), o.AutoStart);
    Check(Control(IDC_CB_AutoProtect), o.AutoProtect);
    Check(Control(IDC_CB_AutoKill), o.AutoKill);
    Check(Control(IDC_CB_AutoHide), o.AutoHide);
}

void TForm1::SetPanelAutoStart(bool ticked) { Check(Control(IDC_CB_AutoStart), ticked); }

void TForm1::FormCloseQuery() {
    if (session_.State.ExitRequested) {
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

void TForm1::ShowTrayMenu() {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING, IDM_Menu_Show, Widen("显示界面").c_str());
    AppendMenuW(menu, MF_STRING, IDM_Menu_StartStop, Widen(menuStartStop_).c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_Menu_Exit, Widen("  退  出").c_str());
    POINT pt;
    GetCursorPos(&pt);
    // Without the foreground the menu would not close on a click elsewhere.
    SetForegroundWindow(hwnd_);
    TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, pt.x, pt.y, 0, hwnd_, nullptr);
    PostMessageW(hwnd_, WM_NULL, 0, 0);
    DestroyMenu(menu);
}

void TForm1::Btn_ExitClick() {
    session_.State.ExitRequested = true;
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
    // Each line of the area ends with CR LF, so the last line is empty; a
    // user's edit may have removed that break.
    const int len = GetWindowTextLengthW(memo_);
    const LRESULT lastLine = SendMessageW(memo_, EM_GETLINECOUNT, 0, 0) - 1;
    const LRESULT lastStart = SendMessageW(memo_, EM_LINEINDEX, lastLine, 0);
    const bool atLineStart = SendMessageW(memo_, EM_LINELENGTH, lastStart, 0) == 0;
    if (!atLineStart) pendingLines_.insert(0, L"\r\n");
    // One repaint for the whole batch, not one per line.
    SendMessageW(memo_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(memo_, EM_SETSEL, len, len);
    SendMessageW(memo_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(pendingLines_.c_str()));
    SendMessageW(memo_, EM_SCROLLCARET, 0, 0);
    SendMessageW(memo_, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(memo_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
    pendingLines_.clear();
}
