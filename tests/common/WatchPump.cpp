#include "tests/common/WatchPump.h"

#include "commands/Watch.h"

namespace e2e {

namespace {
const wchar_t kClass[] = L"TovraneWatchPump";
const UINT kChanged = WM_APP + 3;
}  // namespace

WatchPump::WatchPump(Win32Session& session) : s_(session) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);  // fails harmlessly when registered before
    hwnd_ = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                            nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    s_.sys.Watch.SetTarget(hwnd_, kChanged);
    s_.session.Sys.Watch = &s_.sys.Watch;
}

WatchPump::~WatchPump() {
    s_.sys.Watch.StopAll();
    s_.sys.Watch.SetTarget(nullptr, 0);
    DestroyWindow(hwnd_);
}

LRESULT CALLBACK WatchPump::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* pump = reinterpret_cast<WatchPump*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == kChanged && pump) {
        ++pump->deliveries_;
        WatchChanged(pump->s_.session);
        pump->Delivered();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void WatchPump::Delivered() {
    if (s_.view.watchTimerSets == sets_) return;  // not set again
    sets_ = s_.view.watchTimerSets;
    const unsigned ms = s_.view.watchTimer;
    armed_ = ms != 0;
    due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

bool WatchPump::Until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        const Clock::time_point now = Clock::now();
        if (armed_ && now >= due_) {
            armed_ = false;  // one tick per setting
            WatchTimer(s_.session);
            Delivered();
            continue;
        }
        if (now >= end) return done();
        Clock::time_point wake = end;
        if (armed_ && due_ < wake) wake = due_;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now);
        // Alertable, as the program's loops wait: the watch's reads complete here.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(wait.count()) + 1, QS_ALLINPUT,
                                    MWMO_ALERTABLE | MWMO_INPUTAVAILABLE);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
}

}  // namespace e2e
