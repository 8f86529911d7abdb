// Renders Tovrane's windows to BMP files for the documentation: starts the
// program, presses its buttons as a user would and copies each window from
// the screen. Usage: shoot.exe OUTPUT_FOLDER [SUFFIX]
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"

using namespace e2e;
using plat::win32::Widen;

namespace {

void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(700)); }

bool SaveWindow(HWND hwnd, const std::string& path) {
    // Wholly on the screen, or the copy comes out black.
    SetWindowPos(hwnd, nullptr, 8, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Settle();
    RECT r;
    GetWindowRect(hwnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(mem, old);

    BITMAPINFOHEADER bi = {};
    bi.biSize = sizeof bi;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    const DWORD stride = ((w * 3 + 3) / 4) * 4;
    std::string pixels(stride * h, '\0');
    GetDIBits(mem, bmp, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER bf = {};
    bf.bfType = 0x4D42;
    bf.bfOffBits = sizeof bf + sizeof bi;
    bf.bfSize = bf.bfOffBits + static_cast<DWORD>(pixels.size());
    HANDLE f = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    WriteFile(f, &bf, sizeof bf, &n, nullptr);
    WriteFile(f, &bi, sizeof bi, &n, nullptr);
    WriteFile(f, pixels.data(), static_cast<DWORD>(pixels.size()), &n, nullptr);
    CloseHandle(f);
    std::printf("wrote %s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string out = argv[1];
    const std::string suffix = argc > 2 ? argv[2] : "";
    App app({TempFolder("tovrane-shots"), {}});
    HWND w = app.Window();
    if (!w) return 1;
    SetForegroundWindow(w);
    Settle();
    SaveWindow(w, out + "\\main" + suffix + ".bmp");

    app.Press("显示 CAD信息");
    app.Press("开启ACADDOC保护");
    app.WaitForCaption("停止ACADDOC保护");
    app.Press(">");
    Settle();
    SaveWindow(w, out + "\\widened" + suffix + ".bmp");
    app.Press("停止ACADDOC保护");
    app.WaitForCaption("开启ACADDOC保护");

    app.Press("快速简易杀毒");
    if (HWND dialog = app.WaitForDialog("注意")) {
        Settle();
        SaveWindow(dialog, out + "\\dialog" + suffix + ".bmp");
        Click(FindChild(dialog, "取消此次操作"));
        WaitFor([&] { return !IsWindowVisible(dialog); });
    }
    app.Press("退 出 程 序");
    app.WaitForExit();
    return 0;
}
