// TFormMsg: the quick kill's confirmation dialog.
#pragma once

#include <windows.h>

#include "platform/Platform.h"
#include "platform/win32/GdiHandles.h"
#include "platform/win32/Window.h"

class TFormMsg : public plat::win32::Window {
public:
    explicit TFormMsg(plat::Shell& shell) : shell_(shell) {}
    ~TFormMsg() override { Destroy(); }

    // Creates the dialog hidden, owned by the main window.
    bool Create(HINSTANCE instance, HWND owner);
    // Shows the dialog modally. Timer ticks and other windows' messages are
    // still delivered meanwhile. True when the user confirmed.
    bool ShowModal();

    int Tag = 0;  // 1 once the user confirmed

private:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnUnhandledError(const std::string& text) override { shell_.ShowError(text); }
    void CreateControls();
    void FormShow();
    void Btn_OKClick();
    void Btn_CancleClick();
    void Btn_DownloadClick();

    plat::Shell& shell_;
    HWND owner_ = nullptr;
    plat::win32::FontHandle font_;
    bool closed_ = true;
};
