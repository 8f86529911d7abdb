// Folder watches on the real Win32 API: one overlapped ReadDirectoryChangesW
// per folder, completed on the thread that asked for it (the window's) by a
// completion routine, which queues what the system told and posts one
// message to the window when the queue was empty. The thread lets them run
// wherever it waits for messages: WaitForMessage below.
//
// No thread of its own: deciding, moving files and the message area stay on
// the window's thread without a lock, and nothing is spent while nothing
// changes. A worker thread that waits and posts would also reach the modal
// loops of message boxes and menus, which wait in GetMessage, where these
// reads do not complete; but under Wine every thread keeps about a megabyte
// resident. So the window lets the reads in on a short timer while such a
// loop runs, and its own loops (the main loop, the confirmation dialog's)
// wait here.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "platform/FolderWatch.h"
#include "platform/win32/Handles.h"

namespace plat::win32 {

// Waits until the calling thread's queue holds a message or the handle (if
// any) is signalled, running the completion routines of its reads
// meanwhile; true when it was the handle. Every message loop of the
// window's thread waits here instead of in GetMessage.
bool WaitForMessage(HANDLE handle = nullptr);

class Win32FolderWatch : public FolderWatch {
public:
    Win32FolderWatch();
    ~Win32FolderWatch() override;
    Win32FolderWatch(const Win32FolderWatch&) = delete;
    Win32FolderWatch& operator=(const Win32FolderWatch&) = delete;

    // The window told, by this message posted to it, that events wait.
    void SetTarget(HWND window, UINT message);

    // Paths as Windows reads them (PathRule::Windows). All calls, and the
    // waits that complete the reads, on one thread.
    int Watch(const std::string& folder, IoResult& result) override;
    void Unwatch(int watch) override;
    void StopAll() override;
    std::vector<FolderEvent> Take() override;

    // What one read may bring: about 400 names. More at once overflows, and
    // the window lists the folder instead, which costs less than keeping
    // room for thousands in each of twenty folders. (A network folder takes
    // up to 64 KB.)
    static constexpr DWORD kBufferBytes = 16 * 1024;
    // Events that may wait for the window; a folder with more gets one
    // Overflow in their place (the window lists the folder instead).
    static constexpr size_t kMostWaiting = 8192;

private:
    struct Folder;
    static VOID CALLBACK Completed(DWORD error, DWORD bytes, LPOVERLAPPED overlapped);
    bool Read(Folder& f, DWORD& error);
    void Complete(Folder& f, DWORD error, DWORD bytes);
    void Push(Folder& f, std::vector<FolderEvent>& events);

    std::vector<std::unique_ptr<Folder>> folders_;
    std::vector<FolderEvent> waiting_;
    size_t reading_ = 0;   // reads not yet completed
    bool posted_ = false;  // a message is on its way and waiting_ not yet taken
    HWND target_ = nullptr;
    UINT message_ = 0;
    int next_ = 1;
};

}  // namespace plat::win32
