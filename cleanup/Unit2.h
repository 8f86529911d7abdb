// TFormMsg: the quick kill's confirmation dialog.
#pragma once

#include <windows.h>

#include "platform/Platform.h"

class TFormMsg {
public:
    explicit TFormMsg(plat::Shell& shell) : shell_(shell) {}
    ~TFormMsg();
    TFormMsg(const TFormMsg&) = delete;
    TFormMsg& operator=(const TFormMsg&) = delete;

    // Creates the dialog hidden, owned by the main window.
    bool Create(HINSTANCE instance, HWND owner);
    // Shows the dialog modally. Timer ticks and other windows' messages are
    // still delivered meanwhile. True when the user confirmed.
    bool ShowModal();
    HWND Handle() const { return hwnd_; }

    int Tag = 0;  // 1 once the user confirmed

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    void CreateControls();
    void FormShow();
    void Btn_OKClick();
    void Btn_CancleClick();
    void Btn_DownloadClick();

    plat::Shell& shell_;
    HWND hwnd_ = nullptr;
    HWND owner_ = nullptr;
    HFONT font_ = nullptr;
    bool closed_ = true;
    int dpi_ = 96;
};
