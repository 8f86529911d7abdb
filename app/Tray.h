// The notification-area icon of the main window.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

class TrayIcon {
public:
    // How the icon reaches the shell; tests put a stand-in here.
    using NotifyFn = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);

    explicit TrayIcon(NotifyFn notify = Shell_NotifyIconW) : notify_(notify) {}
    ~TrayIcon() { Hide(); }
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // The icon reports mouse events to owner as callbackMessage, with the
    // mouse message in lParam.
    void Init(HWND owner, UINT callbackMessage, HICON icon, const std::wstring& hint);
    // Asks for the icon; true when it is in the tray. A failed add (the shell
    // busy at log-on, Explorer not yet running) is kept as a wish for Retry.
    bool Show();
    void Hide();
    // Shows the icon, then hides the window, but only once the icon is in the
    // tray: a window is never hidden with no way back. True when hidden.
    bool HideWindowToTray(HWND window);
    // Adds the icon again if it is wanted and not in the tray; true when it
    // is wanted and in the tray after.
    bool Retry();
    // Explorer started anew and forgot the icons: put ours back if wanted.
    bool Restore();
    bool Wanted() const { return wanted_; }
    bool InTray() const { return added_; }

private:
    NOTIFYICONDATAW Data() const;
    bool Add();
    NotifyFn notify_;
    HWND owner_ = nullptr;
    UINT message_ = 0;
    HICON icon_ = nullptr;
    std::wstring hint_;
    bool wanted_ = false;  // the icon should be shown
    bool added_ = false;   // the shell has it
};
