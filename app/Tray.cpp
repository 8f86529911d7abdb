#include "app/Tray.h"

#include <shellapi.h>

namespace {
const UINT kIconId = 1;
}

void TrayIcon::Init(HWND owner, UINT callbackMessage, HICON icon, const std::wstring& hint) {
    owner_ = owner;
    message_ = callbackMessage;
    icon_ = icon;
    hint_ = hint;
}

NOTIFYICONDATAW TrayIcon::Data() const {
    NOTIFYICONDATAW nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = owner_;
    nid.uID = kIconId;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = message_;
    nid.hIcon = icon_;
    hint_.copy(nid.szTip, ARRAYSIZE(nid.szTip) - 1);
    return nid;
}

void TrayIcon::Show() {
    if (visible_ || !owner_) return;
    NOTIFYICONDATAW nid = Data();
    visible_ = Shell_NotifyIconW(NIM_ADD, &nid) != FALSE;
}

void TrayIcon::Hide() {
    if (!visible_) return;
    NOTIFYICONDATAW nid = Data();
    Shell_NotifyIconW(NIM_DELETE, &nid);
    visible_ = false;
}

void TrayIcon::Restore() {
    if (!visible_) return;
    NOTIFYICONDATAW nid = Data();
    Shell_NotifyIconW(NIM_ADD, &nid);
}
