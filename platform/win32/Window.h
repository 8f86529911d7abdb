// The base of the program's windows: one window procedure for every class,
// the object found from WM_NCCREATE on, sizes scaled from the design's 96 DPI,
// and no exception let out into Windows.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace plat::win32 {

// The system DPI, read from the screen.
int SystemDpi();

class Window {
public:
    Window() = default;
    // A window still there is destroyed without reaching the derived class,
    // which is gone by then: a derived class that handles WM_DESTROY calls
    // Destroy() in its own destructor.
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return hwnd_; }

protected:
    struct ClassDef {
        const wchar_t* name;
        HICON icon = nullptr;  // big and small icon of the class, if any
        HICON smallIcon = nullptr;
    };
    // Registers the class (once per process) and creates the window.
    bool CreateWindowOf(HINSTANCE instance, const ClassDef& cls, DWORD exStyle,
                        const std::wstring& title, DWORD style, int x, int y, int width, int height,
                        HWND owner);
    void Destroy();

    // Every message but WM_NCDESTROY, which the base handles.
    virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) = 0;
    // An exception left HandleMessage or a guarded call; it stops here.
    virtual void OnUnhandledError(const std::string& text) = 0;
    // Runs f; an exception it throws goes to OnUnhandledError instead. False
    // when one did.
    template <typename F>
    bool Guard(F&& f) noexcept {
        try {
            try {
                f();
                return true;
            } catch (const std::exception& e) {
                OnUnhandledError(e.what());
            } catch (...) {
                OnUnhandledError("Unknown error");
            }
        } catch (...) {
            // The report itself failed (out of memory): nothing more can be done.
        }
        return false;
    }
    LRESULT Default(UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hwnd_, msg, wp, lp); }
    // The module the window was made for, for the windows it makes in turn.
    HINSTANCE Instance() const {
        return reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
    }

    // Design pixels (at 96 DPI) to pixels on this screen.
    int Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }
    // The outer size of a window of these styles whose client area is the
    // design size, scaled.
    SIZE OuterSize(int clientWidth, int clientHeight, DWORD style, DWORD exStyle) const;

    HWND hwnd_ = nullptr;

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    int dpi_ = SystemDpi();
};

}  // namespace plat::win32
