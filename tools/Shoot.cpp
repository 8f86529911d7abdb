// Renders Tovrane's windows to BMP files for the documentation: starts the
// program, presses its buttons as a user would and copies each window from
// the screen. Usage: shoot.exe OUTPUT_FOLDER [SUFFIX] [--drive]
// With --drive (the prefix's removable drive R:, a planted virus put on it):
// a stick plugged in with the window open, and the tray's notification of
// one plugged in while the window is hidden.
#include <windows.h>
#include <dbt.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "app/Controls.h"
#include "platform/win32/GdiHandles.h"
#include "tests/common/Harness.h"
#include "tests/common/ScanCases.h"

using namespace e2e;

namespace {

void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(700)); }

bool SaveRect(const RECT& r, const std::string& path);

bool SaveWindow(HWND hwnd, const std::string& path) {
    // Wholly on the screen, or the copy comes out black.
    SetWindowPos(hwnd, nullptr, 8, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Settle();
    RECT r;
    GetWindowRect(hwnd, &r);
    return SaveRect(r, path);
}

bool SaveRect(const RECT& r, const std::string& path) {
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

// The shell's message for a volume that arrived.
void PlugIn(HWND window, char letter) {
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << (letter - 'A');
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                        reinterpret_cast<LPARAM>(&volume), SMTO_NORMAL, 5000, &result);
}

void SeedStick() {
    WriteBytes("R:\\acaddoc.lsp", scancases::kSpreadingBody);
    CreateDirectoryW(L"R:\\一层平面图", nullptr);
    WriteBytes("R:\\一层平面图\\acad.lsp", scancases::VendorText());
    WriteBytes("R:\\一层平面图\\一层平面.dwg", "AC1024");
}

bool Visible(HWND w) { return IsWindowVisible(w) != 0; }

// The balloon the tray shows, when it shows one.
BOOL CALLBACK ConsiderBalloon(HWND w, LPARAM found) {
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    if (!IsWindowVisible(w) || _wcsicmp(name, L"tooltips_class32") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
}

HWND FindBalloon() {
    HWND found = nullptr;
    EnumWindows(ConsiderBalloon, reinterpret_cast<LPARAM>(&found));
    return found;
}

void ShootDrive(App& app, const std::string& out, const std::string& suffix) {
    HWND w = app.Window();
    SeedStick();
    // The moves with the option on, as the user section shows them.
    app.Press("插入U盘时自动处理");
    app.Press("应用");
    Settle();
    const size_t before = app.Messages().size();
    PlugIn(w, 'R');
    if (app.WaitForMessage("U盘 R: 发现 2 个可疑文件", before, 30s)) {
        SaveWindow(w, out + "\\drive" + suffix + ".bmp");
    }
    // Hidden in the tray: the notification comes from there.
    PostMessageW(w, WM_CLOSE, 0, 0);
    WaitFor([&] { return !Visible(w); });
    SeedStick();
    PlugIn(w, 'R');
    HWND balloon = nullptr;
    WaitFor([&] { return (balloon = FindBalloon()) != nullptr; }, 30s);
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    if (balloon) {
        Settle();
        RECT b, t = {};
        GetWindowRect(balloon, &b);
        if (tray) GetWindowRect(tray, &t);
        const int right = GetSystemMetrics(SM_CXSCREEN), bottom = GetSystemMetrics(SM_CYSCREEN);
        RECT r = {std::max(0L, b.left - 16), std::max(0L, b.top - 16),
                  std::min<LONG>(right, std::max(b.right, t.right) + 16), bottom};
        SaveRect(r, out + "\\notification" + suffix + ".bmp");
    } else {
        std::printf("no notification shown\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string out = argv[1];
    const std::string suffix = argc > 2 ? argv[2] : "";
    const bool drive = argc > 3 && std::string(argv[3]) == "--drive";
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
    if (drive) {
        ShootDrive(app, out, suffix);
        app.ChooseTrayMenu(IDM_Menu_Exit);
    } else {
        app.Press("退 出 程 序");
    }
    app.WaitForExit();
    return 0;
}
