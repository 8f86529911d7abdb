#include <windows.h>
#include <commctrl.h>

#include "app/Unit1.h"
#include "platform/win32/Win32FolderWatch.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);

    TForm1 form;
    if (!form.Create(instance)) return 0;
    ShowWindow(form.Handle(), SW_SHOW);
    UpdateWindow(form.Handle());

    // Between messages the loop waits for what the window waits on (the
    // scanner of a drive that arrived) and lets protection's watch complete
    // its reads: one thread, nothing polled.
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
            if (form.PreTranslate(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (plat::win32::WaitForMessage(form.WaitHandle())) form.WaitHandleSignalled();
    }
}
