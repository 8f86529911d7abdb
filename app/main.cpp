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

    // The wait between messages lets protection's watch complete its reads
    // on this thread.
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
            if (form.PreTranslate(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        plat::win32::WaitForMessage();
    }
}
