// Folder watches on the real Win32 API: one ReadDirectoryChangesW per folder,
// overlapped, completed through a completion port on a small worker thread.
// The worker only waits, copies what the system told into a queue and posts
// one message to the owner's window when the queue was empty; everything else
// (deciding, moving files, the message area) stays on the window's thread.
// Posted messages reach the window in every message loop, the modal loops of
// message boxes and dialogs included, where an alertable wait in the main
// loop would leave the changes waiting until the box closed.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "platform/FolderWatch.h"
#include "platform/win32/Handles.h"

namespace plat::win32 {

class Win32FolderWatch : public FolderWatch {
public:
    Win32FolderWatch();
    ~Win32FolderWatch() override;
    Win32FolderWatch(const Win32FolderWatch&) = delete;
    Win32FolderWatch& operator=(const Win32FolderWatch&) = delete;

    // The window told, by this message posted to it, that events wait.
    void SetTarget(HWND window, UINT message);

    // Paths as Windows reads them (PathRule::Windows).
    int Watch(const std::string& folder, IoResult& result) override;
    void Unwatch(int watch) override;
    void StopAll() override;
    std::vector<FolderEvent> Take() override;

    // What one read may bring: 64 KB, the most a watch of a network folder takes.
    static constexpr DWORD kBufferBytes = 64 * 1024;
    // Events that may wait for the window; a folder with more gets one
    // Overflow in their place (the window is busy: it lists the folder later).
    static constexpr size_t kMostWaiting = 8192;

private:
    struct Folder;
    static DWORD WINAPI Run(LPVOID self);
    void Loop();
    // With lock_ held.
    bool Read(Folder& f, DWORD& error);
    void Complete(Folder& f, BOOL ok, DWORD bytes, DWORD error);
    void Push(Folder& f, std::vector<FolderEvent>& events);

    CRITICAL_SECTION lock_;
    KernelHandle port_;    // made with the first watch
    KernelHandle thread_;  // runs while there is a port
    std::vector<std::unique_ptr<Folder>> folders_;
    std::vector<FolderEvent> waiting_;
    size_t reading_ = 0;  // reads not yet completed
    bool quitting_ = false;
    bool posted_ = false;  // a message is on its way and waiting_ not yet taken
    HWND target_ = nullptr;
    UINT message_ = 0;
    int next_ = 1;
};

}  // namespace plat::win32
