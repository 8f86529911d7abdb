#include <atomic>

#include "platform/win32/Wide.h"
#include "platform/win32/Win32Console.h"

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

bool Win32Console::Interrupted() {
    // The event is looked at some twenty times a second: a walk asks between
    // any two files, and a wait is a call into the system.
    if (!g_stop && stopEvent_.Valid()) {
        const ULONGLONG now = GetTickCount64();
        if (now - stopCheckedAt_ >= 50) {
            stopCheckedAt_ = now;
            if (WaitForSingleObject(stopEvent_.Get(), 0) == WAIT_OBJECT_0) g_stop = true;
        }
    }
    return g_stop;
}

bool Win32Console::StopOn(const std::string& eventName) {
    stopEvent_ = KernelHandle(OpenEventW(SYNCHRONIZE, FALSE, Widen(eventName).c_str()));
    return stopEvent_.Valid();
}

void Win32Console::WaitForKey() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!interactive_ || !in || in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode)) return;
    FlushConsoleInputBuffer(in);
    for (;;) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(in, &record, 1, &read) || read == 0 || g_stop) return;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
    }
}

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
    const std::string bytes = ToCodePage(codePage_, w);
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

}  // namespace plat::win32
