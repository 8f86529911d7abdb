// Console output and Ctrl+C on the real Win32 API.
#pragma once

#include <windows.h>

#include <string>

#include "platform/Console.h"
#include "platform/win32/Handles.h"

namespace plat::win32 {

// Standard output. On a console the text goes through WriteConsoleW, so any
// character shows as the console's font allows; redirected, it is encoded in
// the console's output code page (GetConsoleOutputCP), or in code page 936
// when the process has no console, with CR LF line ends. Ctrl+C, Ctrl+Break
// and the console closing ask the program to stop.
class Win32Console : public Console {
public:
    Win32Console();
    ~Win32Console() override;
    bool Interactive() override { return interactive_; }
    void Write(const std::string& text) override;
    void Progress(const std::string& line) override;
    bool Interrupted() override;
    bool StopOn(const std::string& eventName) override;
    void WaitForKey() override;
    // The program has done what it does after a stop: a closing console may go.
    void Finished();

private:
    void WriteWide(const std::wstring& text);
    HANDLE out_;
    bool interactive_ = false;
    UINT codePage_ = 936;
    size_t progressWidth_ = 0;     // characters of the progress line shown
    KernelHandle stopEvent_;       // set by the program that started this one
    ULONGLONG stopCheckedAt_ = 0;  // GetTickCount64 of the last look at stopEvent_
};

}  // namespace plat::win32
