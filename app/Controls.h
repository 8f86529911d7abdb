// Identifiers of the main window's controls, tray menu and messages. The
// panel's controls are children of PanelRight.
#pragma once

#include <windows.h>

enum ControlId {
    IDC_Btn_SafeLock = 101,
    IDC_Memo_Msg,
    IDC_PanelRight,
    IDC_WebBrowser1,
    IDC_SB_Right,
    IDC_Btn_KillVir = 201,
    IDC_Btn_UndoKill,
    IDC_GroupBox1,
    IDC_Btn_OptionDo = 206,
    IDC_Btn_GetInf = 209,
    IDC_Btn_Exit,
    IDC_Btn_ShowLog,
    IDC_Btn_About,
    // The check box of each option: this plus its row of kOptionValues
    // (CB_AutoStart, CB_AutoProtect, CB_AutoKill, CB_AutoHide, ...).
    IDC_CB_Option = 240,
};

// installer/Tovrane.nsi ends a running copy by sending this command.
static_assert(IDC_Btn_Exit == 210, "keep installer/Tovrane.nsi in step");

// Items of the tray menu PopupMenu2.
enum MenuId { IDM_Menu_Show = 301, IDM_Menu_StartStop, IDM_Menu_Exit, IDM_Menu_UndoDrive };

// Sent by a second instance to bring the running one to view.
constexpr UINT WM_RESTORE_INSTANCE = WM_USER + 0x70;
// Posted at the end of the creation sequence: what the window does not need
// to show (COM, the log's place, the hint, the confirmation dialog, the
// banner) is done once it is on screen.
constexpr UINT WM_WINDOW_SHOWN = WM_APP + 2;
// Posted by protection's watch when changes of the guarded folders wait.
constexpr UINT WM_WATCH_CHANGED = WM_APP + 3;
// The tray icon's callback, and the icon's id.
constexpr UINT WM_TRAY_NOTIFY = WM_APP + 1;
constexpr UINT kTrayIconId = 1;

// The tooltip of an option's check box that policy sets (the box is disabled).
constexpr const char* kPolicyTip = "由组策略设置";

// The main window's class and title, by which a second instance finds it.
constexpr const wchar_t* kMainWindowClass = L"TForm1";
constexpr const wchar_t* kMainWindowTitle = L"Tovrane";
