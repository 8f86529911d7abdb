// A notification-area icon owned by a window. It asks the shell for
// NOTIFYICON_VERSION_4, so that it also works from the keyboard.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace plat::win32 {

class TrayIcon {
public:
    // How the icon reaches the shell; tests put a stand-in here.
    using NotifyFn = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);

    explicit TrayIcon(NotifyFn notify = Shell_NotifyIconW) : notify_(notify) {}
    ~TrayIcon() { Hide(); }
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // The icon, of this id, reports to owner as callbackMessage; Decode reads it.
    void Init(HWND owner, UINT id, UINT callbackMessage, HICON icon, const std::wstring& hint);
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
    // A notification from the icon (a balloon, or a toast on newer
    // Windows); a click on it reads as the icon chosen. False when the icon
    // is not in the tray.
    bool Notify(const std::wstring& title, const std::wstring& text);
    bool InTray() const { return added_; }

    // What a callback message asks for: the icon chosen (a click, or Enter or
    // Space on it), or its menu (a right click, Shift+F10 or the menu key),
    // with the point in screen coordinates where the menu belongs.
    enum class Request { None, Select, Menu };
    struct Event {
        Request request = Request::None;
        POINT point = {};
    };
    Event Decode(WPARAM wp, LPARAM lp) const;

private:
    NOTIFYICONDATAW Data() const;
    bool Add();
    NotifyFn notify_;
    HWND owner_ = nullptr;
    UINT id_ = 0;
    UINT message_ = 0;
    HICON icon_ = nullptr;
    std::wstring hint_;
    bool wanted_ = false;    // the icon should be shown
    bool added_ = false;     // the shell has it
    bool version4_ = false;  // the shell took NOTIFYICON_VERSION_4 for it
};

}  // namespace plat::win32
