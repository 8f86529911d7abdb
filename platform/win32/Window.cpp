#include "platform/win32/Window.h"

#include "platform/win32/GdiHandles.h"

namespace plat::win32 {

int SystemDpi() {
    WindowDc screen;
    return screen.Get() ? GetDeviceCaps(screen.Get(), LOGPIXELSX) : 96;
}

Window::~Window() {
    if (!hwnd_) return;
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
}

bool Window::CreateWindowOf(HINSTANCE instance, const ClassDef& cls, DWORD exStyle,
                            const std::wstring& title, DWORD style, int x, int y, int width,
                            int height, HWND owner) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExW(instance, cls.name, &wc)) {
        wc.lpfnWndProc = WndProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = cls.name;
        wc.hIcon = cls.icon;
        wc.hIconSm = cls.smallIcon;
        if (!RegisterClassExW(&wc)) return false;
    }
    CreateWindowExW(exStyle, cls.name, title.c_str(), style, x, y, width, height, owner, nullptr,
                    instance, this);
    return hwnd_ != nullptr;
}

void Window::Destroy() {
    if (hwnd_) DestroyWindow(hwnd_);
}

SIZE Window::OuterSize(int clientWidth, int clientHeight, DWORD style, DWORD exStyle) const {
    RECT rc = {0, 0, Scale(clientWidth), Scale(clientHeight)};
    AdjustWindowRectEx(&rc, style, FALSE, exStyle);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

LRESULT CALLBACK Window::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    // Windows calls back here from its own code: an exception must not unwind
    // through it.
    LRESULT result = 0;
    if (self->Guard([&] { result = self->HandleMessage(msg, wp, lp); })) return result;
    if (msg == WM_NCCREATE) return FALSE;
    return msg == WM_CREATE ? -1 : 0;
}

}  // namespace plat::win32
