#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "app/Unit1.h"

namespace {
// COM in the single-threaded apartment of the window thread, for the shell
// link object and the browser control.
struct ComApartment {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~ComApartment() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    ComApartment com;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);

    TForm1 form;
    if (!form.Create(instance)) return 0;
    ShowWindow(form.Handle(), SW_SHOW);
    UpdateWindow(form.Handle());

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (form.PreTranslate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
