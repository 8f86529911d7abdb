// Renders Tovrane's windows to BMP files for the documentation: starts the
// program, presses its buttons as a user would and copies each window from
// the screen. Usage: shoot.exe OUTPUT_FOLDER [SUFFIX]
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/win32/GdiHandles.h"
#include "tests/common/Harness.h"

using namespace e2e;

namespace {

void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(700)); }

bool SaveWindow(HWND hwnd, const std::string& path) {
    // Wholly on the screen, or the copy comes out black.
    SetWindowPos(hwnd, nullptr, 8, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Settle();
    RECT r;
    GetWindowRect(hwnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    plat::win32::WindowDc screen;
    plat::win32::MemoryDc mem(CreateCompatibleDC(screen.Get()));
    plat::win32::BitmapHandle bmp(CreateCompatibleBitmap(screen.Get(), w, h));
    if (!mem.Valid() || !bmp.Valid()) return false;
    {
        plat::win32::SelectedObject selected(mem.Get(), bmp.Get());
        BitBlt(mem.Get(), 0, 0, w, h, screen.Get(), r.left, r.top, SRCCOPY);
    }

    BITMAPINFOHEADER bi = {};
    bi.biSize = sizeof bi;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    const DWORD stride = ((w * 3 + 3) / 4) * 4;
    std::string pixels(stride * h, '\0');
    GetDIBits(mem.Get(), bmp.Get(), 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&bi),
              DIB_RGB_COLORS);

    BITMAPFILEHEADER bf = {};
    bf.bfType = 0x4D42;
    bf.bfOffBits = sizeof bf + sizeof bi;
    bf.bfSize = bf.bfOffBits + static_cast<DWORD>(pixels.size());
    const std::string file = std::string(reinterpret_cast<const char*>(&bf), sizeof bf) +
                             std::string(reinterpret_cast<const char*>(&bi), sizeof bi) + pixels;
    if (!WriteBytes(path, file)) return false;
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
