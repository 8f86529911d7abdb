#include "platform/win32/Win32FolderWatch.h"

#include "platform/win32/Wide.h"
#include "platform/win32/Win32Files.h"

namespace plat::win32 {

namespace {

// The completion key of the stop's packet; a folder's key is its address.
const ULONG_PTR kQuitKey = 0;

const DWORD kChanges =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

class Lock {
public:
    explicit Lock(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
    ~Lock() { LeaveCriticalSection(&cs_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION& cs_;
};

FolderEvent Event(int watch, FolderEvent::Kind kind) {
    FolderEvent e;
    e.watch = watch;
    e.kind = kind;
    return e;
}

}  // namespace

struct Win32FolderWatch::Folder {
    int id = 0;
    FileHandle dir;
    OVERLAPPED overlapped = {};
    // Committed but untouched until the system writes into it: a quiet
    // watch keeps no more of it in memory than a page or two.
    void* buffer = VirtualAlloc(nullptr, kBufferBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    bool reading = false;  // a read is outstanding: buffer and overlapped are the system's
    bool ending = false;   // no read is asked for any more
    ~Folder() {
        if (buffer) VirtualFree(buffer, 0, MEM_RELEASE);
    }
};

Win32FolderWatch::Win32FolderWatch() { InitializeCriticalSection(&lock_); }

Win32FolderWatch::~Win32FolderWatch() {
    StopAll();
    DeleteCriticalSection(&lock_);
}

void Win32FolderWatch::SetTarget(HWND window, UINT message) {
    Lock lock(lock_);
    target_ = window;
    message_ = message;
    if (!posted_ && !waiting_.empty() && target_)
        posted_ = PostMessageW(target_, message_, 0, 0) != FALSE;
}

int Win32FolderWatch::Watch(const std::string& folder, IoResult& result) {
    auto f = std::make_unique<Folder>();
    f->dir = FileHandle(CreateFileW(ApiPath(folder).c_str(), FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    if (!f->dir.Valid()) {
        result = FromError(GetLastError());
        return 0;
    }
    if (!f->buffer) {
        result = FromError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (!port_.Valid()) {
        port_ = KernelHandle(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
        if (!port_.Valid()) {
            result = FromError(GetLastError());
            return 0;
        }
        // The worker needs little stack: it waits and copies names.
        thread_ = KernelHandle(CreateThread(nullptr, 64 * 1024, Run, this,
                                            STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
        if (!thread_.Valid()) {
            result = FromError(GetLastError());
            port_.Close();
            return 0;
        }
    }
    if (!CreateIoCompletionPort(f->dir.Get(), port_.Get(), reinterpret_cast<ULONG_PTR>(f.get()),
                                0)) {
        result = FromError(GetLastError());
        return 0;
    }
    Lock lock(lock_);
    f->id = next_++;
    DWORD error = 0;
    if (!Read(*f, error)) {
        result = FromError(error);
        return 0;
    }
    folders_.push_back(std::move(f));
    result = IoResult();
    return folders_.back()->id;
}

bool Win32FolderWatch::Read(Folder& f, DWORD& error) {
    f.overlapped = OVERLAPPED{};
    if (!ReadDirectoryChangesW(f.dir.Get(), f.buffer, kBufferBytes, FALSE, kChanges, nullptr,
                               &f.overlapped, nullptr)) {
        error = GetLastError();
        return false;
    }
    f.reading = true;
    ++reading_;
    return true;
}

void Win32FolderWatch::Unwatch(int watch) {
    Lock lock(lock_);
    for (auto& f : folders_) {
        if (f->id != watch) continue;
        f->ending = true;
        if (f->reading) CancelIoEx(f->dir.Get(), &f->overlapped);
    }
    std::vector<FolderEvent> kept;
    for (FolderEvent& e : waiting_)
        if (e.watch != watch) kept.push_back(std::move(e));
    waiting_.swap(kept);
}

void Win32FolderWatch::StopAll() {
    if (thread_.Valid()) {
        {
            Lock lock(lock_);
            for (auto& f : folders_) {
                f->ending = true;
                if (f->reading) CancelIoEx(f->dir.Get(), &f->overlapped);
            }
        }
        // The worker ends once every cancelled read has come back: only then
        // are the buffers free to go.
        PostQueuedCompletionStatus(port_.Get(), 0, kQuitKey, nullptr);
        WaitForSingleObject(thread_.Get(), INFINITE);
        thread_.Close();
    }
    port_.Close();
    Lock lock(lock_);
    folders_.clear();
    waiting_.clear();
    reading_ = 0;
    quitting_ = false;
    posted_ = false;
}

std::vector<FolderEvent> Win32FolderWatch::Take() {
    Lock lock(lock_);
    std::vector<FolderEvent> taken;
    taken.swap(waiting_);
    posted_ = false;
    return taken;
}

DWORD WINAPI Win32FolderWatch::Run(LPVOID self) {
    static_cast<Win32FolderWatch*>(self)->Loop();
    return 0;
}

void Win32FolderWatch::Loop() {
    for (;;) {
        DWORD bytes = 0;
        ULONG_PTR key = 0;
        OVERLAPPED* overlapped = nullptr;
        const BOOL ok = GetQueuedCompletionStatus(port_.Get(), &bytes, &key, &overlapped, INFINITE);
        const DWORD error = ok ? 0 : GetLastError();
        Lock lock(lock_);
        if (overlapped)
            Complete(*reinterpret_cast<Folder*>(key), ok, bytes, error);
        else if (key == kQuitKey || !ok)
            quitting_ = true;
        if (quitting_ && reading_ == 0) return;
    }
}

void Win32FolderWatch::Complete(Folder& f, BOOL ok, DWORD bytes, DWORD error) {
    f.reading = false;
    --reading_;
    if (f.ending) {
        f.dir.Close();
        return;
    }
    std::vector<FolderEvent> events;
    try {
        if ((ok && bytes == 0) || (!ok && error == ERROR_NOTIFY_ENUM_DIR)) {
            // More changed than the buffer held.
            events.push_back(Event(f.id, FolderEvent::Kind::Overflow));
        } else if (!ok) {
            // Deleted, or gone from the network: the folder cannot be read.
            FolderEvent lost = Event(f.id, FolderEvent::Kind::Lost);
            lost.why = FromError(error);
            events.push_back(std::move(lost));
            f.ending = true;
        } else {
            const char* at = static_cast<const char*>(f.buffer);
            for (;;) {
                const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
                FolderEvent e = Event(f.id, FolderEvent::Kind::Entry);
                e.name = Narrow(std::wstring(info->FileName, info->FileNameLength / sizeof(WCHAR)));
                e.gone = info->Action == FILE_ACTION_REMOVED ||
                         info->Action == FILE_ACTION_RENAMED_OLD_NAME;
                events.push_back(std::move(e));
                if (info->NextEntryOffset == 0) break;
                at += info->NextEntryOffset;
            }
        }
    } catch (...) {
        // Out of memory for the names: the window lists the folder instead.
        events.clear();
        events.push_back(Event(f.id, FolderEvent::Kind::Overflow));
    }
    DWORD readError = 0;
    if (!f.ending && !Read(f, readError)) {
        FolderEvent lost = Event(f.id, FolderEvent::Kind::Lost);
        lost.why = FromError(readError);
        events.push_back(std::move(lost));
        f.ending = true;
    }
    if (f.ending) f.dir.Close();
    Push(f, events);
}

void Win32FolderWatch::Push(Folder& f, std::vector<FolderEvent>& events) {
    try {
        if (waiting_.size() + events.size() > kMostWaiting) {
            // The window has not come for them: what it gets instead is a
            // listing of the folder, once.
            const bool lost = !events.empty() && events.back().kind == FolderEvent::Kind::Lost;
            FolderEvent last = lost ? events.back() : Event(f.id, FolderEvent::Kind::Overflow);
            events.clear();
            const bool told = !waiting_.empty() && waiting_.back().watch == f.id &&
                              waiting_.back().kind == last.kind;
            if (!told) events.push_back(std::move(last));
        }
        for (FolderEvent& e : events) waiting_.push_back(std::move(e));
    } catch (...) {
        // Nothing more can be queued; what is waiting still reaches the window.
    }
    if (!posted_ && !waiting_.empty() && target_)
        posted_ = PostMessageW(target_, message_, 0, 0) != FALSE;
}

}  // namespace plat::win32
