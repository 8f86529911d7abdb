#include "app/Tray.h"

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

bool TrayIcon::Add() {
    NOTIFYICONDATAW nid = Data();
    added_ = notify_(NIM_ADD, &nid) != FALSE;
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
