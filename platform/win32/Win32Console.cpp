#include <atomic>
#include <cstdio>

#include "platform/win32/Wide.h"
#include "platform/win32/Win32FileTree.h"

namespace plat::win32 {

namespace {

std::atomic<bool> g_stop{false};
HANDLE g_finished = nullptr;  // set once the program has finished after a stop

BOOL WINAPI OnConsoleEvent(DWORD type) {
    g_stop = true;
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
    // The console is closing, or the user logs off: the process ends when this
    // returns, so give the program time to finish the file it is at and to
    // write what it did.
    if (g_finished) WaitForSingleObject(g_finished, 4000);
    return TRUE;
}

std::string Encode(UINT codePage, const std::wstring& w) {
    if (w.empty()) return std::string();
    const int n = WideCharToMultiByte(codePage, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

}  // namespace

Win32Console::Win32Console() : out_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    DWORD mode = 0;
    interactive_ = out_ && out_ != INVALID_HANDLE_VALUE && GetConsoleMode(out_, &mode);
    if (const UINT cp = GetConsoleOutputCP()) codePage_ = cp;
    g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

Win32Console::~Win32Console() {
    Finished();
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

void Win32Console::Finished() {
    if (g_finished) SetEvent(g_finished);
}

bool Win32Console::Interrupted() { return g_stop; }

void Win32Console::WriteWide(const std::wstring& text) {
    DWORD written = 0;
    WriteConsoleW(out_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void Win32Console::Write(const std::string& text) {
    if (interactive_) {
        Progress("");
        WriteWide(Widen(text));
        return;
    }
    std::wstring w;
    for (wchar_t c : Widen(text)) {
        if (c == L'\n') w += L'\r';
        w += c;
    }
    const std::string bytes = Encode(codePage_, w);
    DWORD written = 0;
    ::WriteFile(out_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void Win32Console::Progress(const std::string& line) {
    if (!interactive_ || (line.empty() && progressWidth_ == 0)) return;
    std::wstring w = Widen(line);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out_, &info) && info.dwSize.X > 1)
        w.resize(std::min(w.size(), static_cast<size_t>(info.dwSize.X - 1)));  // never wraps
    const size_t shown = w.size();
    if (shown < progressWidth_) w.append(progressWidth_ - shown, L' ');
    WriteWide(L"\r" + w + (line.empty() ? L"\r" : L""));
    progressWidth_ = shown;
}

Win32Timer::Win32Timer() { QueryPerformanceFrequency(&frequency_); }

std::uint64_t Win32Timer::Milliseconds() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(now.QuadPart) * 1000 /
           static_cast<std::uint64_t>(frequency_.QuadPart);
}

std::string Win32Timer::FileStamp() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u%02u%02u-%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    return buf;
}

}  // namespace plat::win32
