// Protection's watch for a session without the program's window (tests,
// benchmarks): a message-only window of the calling thread takes what the
// watch posts, and the pump runs WatchChanged and the retry timer as the
// window does.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

#include "tests/common/Win32Session.h"

namespace e2e {

class WatchPump {
public:
    // Gives the session its watch, which posts to this pump.
    explicit WatchPump(Win32Session& session);
    ~WatchPump();
    WatchPump(const WatchPump&) = delete;
    WatchPump& operator=(const WatchPump&) = delete;

    // Handles the watch's messages and timer ticks until done() holds or the
    // time is up; done's last value.
    bool Until(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Handles whatever comes for this long.
    void For(std::chrono::milliseconds time) {
        Until([] { return false; }, time);
    }
    int Deliveries() const { return deliveries_; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void Delivered();

    Win32Session& s_;
    HWND hwnd_ = nullptr;
    int deliveries_ = 0;
    // The retry timer as the session last set it.
    std::chrono::steady_clock::time_point due_{};
    bool armed_ = false;
    int sets_ = 0;
};

}  // namespace e2e
