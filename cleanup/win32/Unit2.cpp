#include "cleanup/win32/Unit2.h"

#include "platform/win32/Wide.h"
#include "platform/win32/Win32FolderWatch.h"
#include "web/WebPages.h"

using plat::win32::Widen;

namespace {

const wchar_t kClassName[] = L"TFormMsg";
const int kClientWidth = 471, kClientHeight = 290;

// Enter presses Btn_OK, Esc presses Btn_Cancle.
const int IDC_Btn_OK = IDOK;
const int IDC_Btn_Cancle = IDCANCEL;
const int IDC_Btn_Download = 1003;
const int IDC_Memo_Msg = 1004;

const char* const kWarning[] = {
    "    本杀毒仅为保证免疫工作需要而设的简单杀毒，不能保证杀毒效果彻",
    "",
    "底，也不能保证杀毒后AUTOCAD或其扩展应用均能顺利加载。建议用户使用",
    "",
    "本软件前先用其他专业CAD杀毒软件进行全面查杀，确保CAD无毒后再运行",
    "",
    "免疫保护。如遇到AUTOCAD或其扩展应用不能顺利加载的情况，可尝试\"开",
    "",
    "启Acaddoc保护\"后再启动CAD，或者点击[恢复误杀文件] 按钮进行恢复。",
    "",
    "本窗体下方按钮提供了网上一些CAD病毒专杀工具的信息，需要的用户可以",
    "",
    "自行下载试用，但本工具不对有关第三方工具负责。",
    "",
    "    是否确定继续进行此次杀毒？",
};

struct ButtonDef {
    int id;
    const char* caption;
    int x;
};
const ButtonDef kButtons[] = {
    {IDC_Btn_OK, "确定并开始杀毒", 56},
    {IDC_Btn_Cancle, "取消此次操作", 184},
    {IDC_Btn_Download, "推荐专杀工具", 312},
};

}  // namespace

bool TFormMsg::Create(HINSTANCE instance, HWND owner) {
    owner_ = owner;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    const SIZE size = OuterSize(kClientWidth, kClientHeight, style, exStyle);
    return CreateWindowOf(instance, ClassDef{kClassName}, exStyle, Widen("注意"), style,
                          (GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2,
                          (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2, size.cx, size.cy, owner);
}

LRESULT TFormMsg::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            CreateControls();
            return 0;
        case DM_GETDEFID:
            return MAKELRESULT(IDC_Btn_OK, DC_HASDEFID);
        case WM_COMMAND:
            if (HIWORD(wp) == BN_CLICKED) {
                switch (LOWORD(wp)) {
                    case IDC_Btn_OK:
                        Btn_OKClick();
                        break;
                    case IDC_Btn_Cancle:
                        Btn_CancleClick();
                        break;
                    case IDC_Btn_Download:
                        Btn_DownloadClick();
                        break;
                }
            }
            return 0;
        case WM_CTLCOLORSTATIC:  // the read-only text on the scroll-bar colour
            SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_SCROLLBAR));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
        case WM_CLOSE:  // the close box cancels
            closed_ = true;
            return 0;
    }
    return Default(msg, wp, lp);
}

void TFormMsg::CreateControls() {
    font_ = plat::win32::FontHandle(CreateFontW(
        -Scale(14), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"宋体"));
    const WPARAM font = reinterpret_cast<WPARAM>(font_.Get());
    const HINSTANCE instance = Instance();

    std::string warning;
    for (const char* line : kWarning) warning += std::string(line) + "\r\n";
    HWND memo = CreateWindowExW(0, L"EDIT", Widen(warning).c_str(),
                                WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, Scale(6),
                                Scale(8), Scale(459), Scale(233), hwnd_,
                                reinterpret_cast<HMENU>(IDC_Memo_Msg), instance, nullptr);
    SendMessageW(memo, WM_SETFONT, font, FALSE);
    for (const ButtonDef& b : kButtons) {
        const DWORD kind = b.id == IDC_Btn_OK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        HWND h = CreateWindowExW(0, L"BUTTON", Widen(b.caption).c_str(),
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, Scale(b.x), Scale(256),
                                 Scale(123), Scale(25), hwnd_, reinterpret_cast<HMENU>(b.id),
                                 instance, nullptr);
        SendMessageW(h, WM_SETFONT, font, FALSE);
    }
}

bool TFormMsg::ShowModal() {
    if (!hwnd_ || !closed_) return false;  // already showing
    closed_ = false;
    if (owner_) EnableWindow(owner_, FALSE);
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    FormShow();

    MSG msg = {};
    bool quit = false;
    while (!closed_ && !quit) {
        // Waiting as the main loop waits: protection, started from the tray
        // meanwhile, goes on watching its folders.
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            plat::win32::WaitForMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            quit = true;
            break;
        }
        if (IsDialogMessageW(hwnd_, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The owner is enabled before the dialog hides, so that it gets the activation back.
    if (owner_) EnableWindow(owner_, TRUE);
    ShowWindow(hwnd_, SW_HIDE);
    if (owner_) SetActiveWindow(owner_);
    if (quit) PostQuitMessage(static_cast<int>(msg.wParam));

    const bool confirmed = Tag == 1;
    Tag = 0;
    return confirmed;
}

void TFormMsg::FormShow() { SetFocus(GetDlgItem(hwnd_, IDC_Btn_OK)); }

void TFormMsg::Btn_OKClick() {
    Tag = 1;
    closed_ = true;
}

void TFormMsg::Btn_CancleClick() { closed_ = true; }

void TFormMsg::Btn_DownloadClick() { shell_.Open(web::DownloadPage()); }
