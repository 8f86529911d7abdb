#include "platform/win32/TrayIcon.h"

#include <windowsx.h>

namespace plat::win32 {

void TrayIcon::Init(HWND owner, UINT id, UINT callbackMessage, HICON icon,
                    const std::wstring& hint) {
    owner_ = owner;
    id_ = id;
    message_ = callbackMessage;
    icon_ = icon;
    hint_ = hint;
}

NOTIFYICONDATAW TrayIcon::Data() const {
    NOTIFYICONDATAW nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = owner_;
    nid.uID = id_;
    // With version 4 the shell shows the hint only when asked to.
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    nid.uCallbackMessage = message_;
    nid.hIcon = icon_;
    hint_.copy(nid.szTip, ARRAYSIZE(nid.szTip) - 1);
    return nid;
}

bool TrayIcon::Add() {
    NOTIFYICONDATAW nid = Data();
    added_ = notify_(NIM_ADD, &nid) != FALSE;
    if (added_) {
        // Asked again after every add: the shell forgets it with the icon.
        nid.uVersion = NOTIFYICON_VERSION_4;
        version4_ = notify_(NIM_SETVERSION, &nid) != FALSE;
    }
    return added_;
}

bool TrayIcon::Show() {
    if (!owner_) return false;
    wanted_ = true;
    return added_ || Add();
}

void TrayIcon::Hide() {
    wanted_ = false;
    if (!added_) return;
    NOTIFYICONDATAW nid = Data();
    notify_(NIM_DELETE, &nid);
    added_ = false;
}

bool TrayIcon::HideWindowToTray(HWND window) {
    if (!Show()) return false;
    ShowWindow(window, SW_HIDE);
    return true;
}

bool TrayIcon::Retry() {
    if (!wanted_) return false;
    return added_ || Add();
}

bool TrayIcon::Restore() {
    // The new shell has no icon of ours, whatever the old one had.
    added_ = false;
    return Retry();
}

bool TrayIcon::Notify(const std::wstring& title, const std::wstring& text) {
    if (!added_) return false;
    NOTIFYICONDATAW nid = Data();
    nid.uFlags = NIF_INFO;
    title.copy(nid.szInfoTitle, ARRAYSIZE(nid.szInfoTitle) - 1);
    text.copy(nid.szInfo, ARRAYSIZE(nid.szInfo) - 1);
    nid.dwInfoFlags = NIIF_INFO;
    return notify_(NIM_MODIFY, &nid) != FALSE;
}

TrayIcon::Event TrayIcon::Decode(WPARAM wp, LPARAM lp) const {
    Event e;
    if (version4_) {
        // The event in the low word of lParam (the icon id in the high word),
        // the point in wParam.
        switch (LOWORD(lp)) {
            case NIN_SELECT:
            case NIN_KEYSELECT:
            case NIN_BALLOONUSERCLICK:
                e.request = Request::Select;
                break;
            case WM_CONTEXTMENU:
                e.request = Request::Menu;
                break;
        }
        e.point = {GET_X_LPARAM(wp), GET_Y_LPARAM(wp)};
        return e;
    }
    // An older shell sends the mouse message in lParam and no point.
    if (lp == WM_LBUTTONUP || lp == NIN_BALLOONUSERCLICK) e.request = Request::Select;
    if (lp == WM_RBUTTONUP) e.request = Request::Menu;
    GetCursorPos(&e.point);
    return e;
}

}  // namespace plat::win32
