// Control identifiers of the main window. The panel's controls are children
// of PanelRight.
#pragma once

enum ControlId {
    IDC_Btn_SafeLock = 101,
    IDC_Memo_Msg,
    IDC_PanelRight,
    IDC_WebBrowser1,
    IDC_SB_Right,
    IDC_Btn_KillVir = 201,
    IDC_Btn_UndoKill,
    IDC_GroupBox1,
    IDC_CB_AutoStart,
    IDC_CB_AutoProtect,
    IDC_Btn_OptionDo,
    IDC_CB_AutoKill,
    IDC_CB_AutoHide,
    IDC_Btn_GetInf,
    IDC_Btn_Exit,
    IDC_Btn_ShowLog,
    IDC_Btn_About,
};

// installer/Tovrane.nsi ends a running copy by sending this command.
static_assert(IDC_Btn_Exit == 210, "keep installer/Tovrane.nsi in step");
