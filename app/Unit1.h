// The main window: its controls, start-up and tear-down, and the command buttons.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/DriveScans.h"
#include "cleanup/win32/Unit2.h"
#include "platform/win32/ComApartment.h"
#include "platform/win32/GdiHandles.h"
#include "platform/win32/TrayIcon.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/Window.h"
#include "session/Session.h"
#include "web/Banner.h"

class TForm1 : public plat::win32::Window, public MainView, public DriveScans::Host {
public:
    TForm1();
    ~TForm1() override;

    // Creates the window and runs the creation sequence. False when this
    // process is to end at once (another instance runs).
    bool Create(HINSTANCE instance);
    // Lets the window handle dialog keys (Tab between controls).
    bool PreTranslate(MSG& msg);
    // What the message loop waits for besides messages: a drive's scanner,
    // or null; and what it calls once that is signalled.
    HANDLE WaitHandle() const;
    void WaitHandleSignalled();

    void AddMessage(const std::string& line) override;
    void SetProtectionCaptions(const std::string& button, const std::string& menu) override;
    void StartAutoHideTimer() override;
    void SetWatchTimer(unsigned ms) override;
    bool ConfirmQuickKill() override;
    TOptions PanelOptions() override;
    void SetPanelOptions(const TOptions& options) override;
    void SetPanelPolicy(const OptionPolicy& policy) override;
    void SetPanelAutoStart(bool ticked) override;

private:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnUnhandledError(const std::string& text) override;
    // Every message box and error box goes through the shell: from the
    // window's creation to its destruction it owns them, and its pending
    // lines go on screen before each.
    void OwnMessageBoxes(bool own);

    // The window's own controls, made with it; or those of the options panel,
    // which is off the window until expanded and is filled once the window is
    // on screen.
    void CreateControls(bool inPanel);
    // The hint "点击展开" of SB_Right.
    void CreateHint();
    bool ClaimSingleInstance();
    void FormCreate();
    // The rest of the start, once the window is first on screen.
    void FormShown(bool loadBanner);
    void ChooseLog();
    void FormDestroy();
    // The handler of a button or tray menu item, through RunCommand.
    void OnCommand(int id);
    // Runs one command; an unexpected error ends it with the error box. The
    // lines a command adds go on screen in one update, at its end or before a
    // box or dialog it shows.
    void RunCommand(const std::function<void()>& command);
    void FlushMessages();
    bool MemoEndsWithBreak() const;
    // The confirmation dialog, made hidden once the window is on screen.
    void CreateFormMsg();

    // Any request to close the window: it ends the program only once an exit
    // was asked for, otherwise the window hides to the tray.
    void FormCloseQuery();
    void HideToTray();
    void ShowTrayMenu(POINT at);
    // A removable drive plugged in (WM_DEVICECHANGE).
    void OnDeviceChange(WPARAM event, LPARAM data);
    void Menu_UndoDriveClick();
    void DriveScanLines(const std::vector<std::string>& lines) override;
    void DriveScanNotify(const std::string& text) override;
    bool MoveOnArrival() override;
    void WMRestoreInstance();
    void TimerAutoHideTimer();
    void TimerWatchTimer();
    // Around a modal loop that is not the program's own (message boxes, the
    // tray menu, moving and sizing): the watch's reads are let in meanwhile.
    void EnterModalLoop();
    void ExitModalLoop();

    // The handlers of the control table.
    void Btn_SafeLockClick();
    void Btn_KillVirClick();
    void Btn_UndoKillClick();
    void Btn_OptionDoClick();
    void Btn_GetInfClick();
    void Btn_ExitClick();
    void Btn_ShowLogClick();
    void Btn_AboutClick();
    void SB_RightClick();
    void CoolTrayIconClick();

    struct Command {
        int id;
        void (TForm1::*handler)();
    };
    static const Command kCommands[];

    HWND Control(int id) const { return GetDlgItem(id < 200 ? hwnd_ : panel_, id); }

    plat::win32::ComApartment com_;  // first in, last out: it outlives the banner
    plat::win32::Win32Services sys_;
    Session session_;
    TFormMsg formMsg_{sys_.Shell};
    plat::win32::TrayIcon tray_;
    std::unique_ptr<DriveScans> drives_;  // once the window is on screen
    Banner banner_;
    plat::win32::IconHandle trayImage_;
    plat::win32::FontHandle font_;
    UINT taskbarCreated_ = 0;

    HWND panel_ = nullptr;
    HWND policyTip_ = nullptr;  // "由组策略设置" over the boxes policy sets
    HWND memo_ = nullptr;
    HWND focus_ = nullptr;                    // the focused control while the window is inactive
    std::string menuStartStop_ = "启动保护";  // Menu_StartStop's caption
    bool claimed_ = false;                    // the creation sequence got past the instance check
    bool logChosen_ = false;
    std::wstring pendingLines_;  // added by the running command, not yet shown
    bool addingLines_ = false;   // FlushMessages is changing the area
    bool memoChanged_ = false;   // by someone else since the last lines were added
    int memoLength_ = -1;        // the area's length after them
    int commandDepth_ = 0;
    int modalLoops_ = 0;
    bool formMsgCreated_ = false;
    // Once the user or Windows asked the program to end: the next close ends
    // it instead of hiding the window to the tray.
    bool exitRequested_ = false;
};
