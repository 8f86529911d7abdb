// The notification-area icon of the main window.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

class TrayIcon {
public:
    TrayIcon() = default;
    ~TrayIcon() { Hide(); }
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // The icon reports mouse events to owner as callbackMessage, with the
    // mouse message in lParam.
    void Init(HWND owner, UINT callbackMessage, HICON icon, const std::wstring& hint);
    void Show();
    void Hide();
    bool Visible() const { return visible_; }
    // Explorer started anew and forgot the icons: put ours back if shown.
    void Restore();

private:
    NOTIFYICONDATAW Data() const;
    HWND owner_ = nullptr;
    UINT message_ = 0;
    HICON icon_ = nullptr;
    std::wstring hint_;
    bool visible_ = false;
};
