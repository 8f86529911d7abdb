// The main window: its controls, start-up and tear-down, and the command buttons.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/MainState.h"
#include "app/Tray.h"
#include "cleanup/Unit2.h"
#include "web/Banner.h"
#include "platform/win32/Win32Platform.h"

// Sent by a second instance to bring the running one to view.
constexpr UINT WM_RESTORE_INSTANCE = WM_USER + 0x70;
// Posted at the end of the creation sequence: the confirmation dialog is made
// and the banner loads once the window is on screen.
constexpr UINT WM_LOAD_BANNER = WM_APP + 2;

class TForm1 : public MainView {
public:
    TForm1();
    ~TForm1() override;

    // Creates the window and runs the creation sequence. False when this
    // process is to end at once (another instance runs).
    bool Create(HINSTANCE instance);
    HWND Handle() const { return hwnd_; }
    // Lets the window handle dialog keys (Tab between controls).
    bool PreTranslate(MSG& msg);

    void AddMessage(const std::string& line) override;
    void SetProtectionCaptions(const std::string& button, const std::string& menu) override;
    void StartAutoHideTimer() override;
    bool ConfirmQuickKill() override;
    TOptions PanelOptions() override;
    void SetPanelOptions(const TOptions& options) override;
    void SetPanelAutoStart(bool ticked) override;

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

    void CreateControls();
    bool ClaimSingleInstance();
    void FormCreate();
    void FormDestroy();
    void OnCommand(int id);
    // Runs one command; an unexpected error ends it with the error box. The
    // lines a command adds go on screen in one update, at its end or before a
    // box or dialog it shows.
    void RunCommand(const std::function<void()>& command);
    void FlushMessages();
    // The confirmation dialog, made hidden once the window is on screen.
    void CreateFormMsg();

    // Any request to close the window: it ends the program only once an exit
    // was asked for, otherwise the window hides to the tray.
    void FormCloseQuery();
    void HideToTray();
    void CoolTrayIconClick();
    void ShowTrayMenu();
    void Btn_ExitClick();
    void Btn_SafeLockClick();
    void Btn_GetInfClick();
    void Btn_ShowLogClick();
    void Btn_AboutClick();
    void TimerAutoHideTimer();
    void SB_RightClick();
    void WMRestoreInstance();

    HWND Control(int id) const { return GetDlgItem(id < 200 ? hwnd_ : panel_, id); }

    plat::win32::Win32Registry currentUser_{HKEY_CURRENT_USER};
    plat::win32::Win32Registry localMachine_{HKEY_LOCAL_MACHINE};
    plat::win32::Win32FileSystem files_;
    plat::win32::Win32Environment env_;
    plat::win32::Win32Shell shell_;
    plat::win32::Win32Clock clock_;
    Session session_;
    TFormMsg formMsg_{shell_};
    TrayIcon tray_;
    Banner banner_;
    HICON trayImage_ = nullptr;
    UINT taskbarCreated_ = 0;

    HWND hwnd_ = nullptr;
    HWND hwndForBoxes_ = nullptr;  // owner of the error box
    HWND panel_ = nullptr;
    HWND memo_ = nullptr;
    HWND focus_ = nullptr;  // the focused control while the window is inactive
    HFONT font_ = nullptr;
    std::string menuStartStop_ = "启动保护";  // Menu_StartStop's caption
    bool claimed_ = false;  // the creation sequence got past the instance check
    std::wstring pendingLines_;  // added by the running command, not yet shown
    int commandDepth_ = 0;
    bool formMsgCreated_ = false;
    int dpi_ = 96;
};
