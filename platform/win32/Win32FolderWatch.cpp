#include "platform/win32/Win32FolderWatch.h"

#include "platform/win32/Wide.h"
#include "platform/win32/Win32Files.h"

namespace plat::win32 {

namespace {

const DWORD kChanges =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

// How long the stop waits for the reads it cancelled to come back.
const DWORD kStopWaitMs = 5000;

FolderEvent Event(int watch, FolderEvent::Kind kind) {
    FolderEvent e;
    e.watch = watch;
    e.kind = kind;
    return e;
}

}  // namespace

bool WaitForMessage(HANDLE handle) {
    // Woken by a message, the handle, or a completion routine that ran
    // (which posts one when it queued something).
    const DWORD count = handle ? 1 : 0;
    for (;;) {
        const DWORD woke =
            MsgWaitForMultipleObjectsEx(count, handle ? &handle : nullptr, INFINITE, QS_ALLINPUT,
                                        MWMO_ALERTABLE | MWMO_INPUTAVAILABLE);
        if (woke != WAIT_IO_COMPLETION) return handle && woke == WAIT_OBJECT_0;
    }
}

struct Win32FolderWatch::Folder {
    Win32FolderWatch* owner = nullptr;
    int id = 0;
    FileHandle dir;
    OVERLAPPED overlapped = {};
    // Committed, and touched only where the system writes.
    void* buffer = VirtualAlloc(nullptr, kBufferBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    bool reading = false;  // a read is outstanding: buffer and overlapped are the system's
    bool ending = false;   // no read is asked for any more
    ~Folder() {
        if (buffer) VirtualFree(buffer, 0, MEM_RELEASE);
    }
};

Win32FolderWatch::Win32FolderWatch() = default;

Win32FolderWatch::~Win32FolderWatch() { StopAll(); }

void Win32FolderWatch::SetTarget(HWND window, UINT message) {
    target_ = window;
    message_ = message;
    if (!posted_ && !waiting_.empty() && target_)
        posted_ = PostMessageW(target_, message_, 0, 0) != FALSE;
}

int Win32FolderWatch::Watch(const std::string& folder, IoResult& result) {
    auto f = std::make_unique<Folder>();
    f->owner = this;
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
    // With a completion routine hEvent is not used: it carries the folder.
    f.overlapped.hEvent = reinterpret_cast<HANDLE>(&f);
    if (!ReadDirectoryChangesW(f.dir.Get(), f.buffer, kBufferBytes, FALSE, kChanges, nullptr,
                               &f.overlapped, Completed)) {
        error = GetLastError();
        return false;
    }
    f.reading = true;
    ++reading_;
    return true;
}

void Win32FolderWatch::Unwatch(int watch) {
    for (auto& f : folders_) {
        if (f->id != watch) continue;
        f->ending = true;
        if (f->reading)
            CancelIoEx(f->dir.Get(), &f->overlapped);
        else
            f->dir.Close();
    }
    std::vector<FolderEvent> kept;
    for (FolderEvent& e : waiting_)
        if (e.watch != watch) kept.push_back(std::move(e));
    waiting_.swap(kept);
}

void Win32FolderWatch::StopAll() {
    for (auto& f : folders_) {
        f->ending = true;
        if (f->reading) CancelIoEx(f->dir.Get(), &f->overlapped);
    }
    // A cancelled read still comes back, through its routine: only then are
    // its buffer and overlapped free to go.
    const ULONGLONG until = GetTickCount64() + kStopWaitMs;
    while (reading_ > 0 && GetTickCount64() < until) SleepEx(50, TRUE);
    if (reading_ > 0) {
        // Never came back: the system may still write there, so they stay,
        // and a late routine finds no owner.
        for (auto& f : folders_) {
            if (!f->reading) continue;
            f->owner = nullptr;
            f.release();
        }
    }
    folders_.clear();
    waiting_.clear();
    reading_ = 0;
    posted_ = false;
}

std::vector<FolderEvent> Win32FolderWatch::Take() {
    std::vector<FolderEvent> taken;
    taken.swap(waiting_);
    posted_ = false;
    return taken;
}

VOID CALLBACK Win32FolderWatch::Completed(DWORD error, DWORD bytes, LPOVERLAPPED overlapped) {
    Folder* f = reinterpret_cast<Folder*>(overlapped->hEvent);
    if (f->owner) f->owner->Complete(*f, error, bytes);
}

void Win32FolderWatch::Complete(Folder& f, DWORD error, DWORD bytes) {
    f.reading = false;
    --reading_;
    if (f.ending) {
        f.dir.Close();
        return;
    }
    std::vector<FolderEvent> events;
    try {
        if ((error == 0 && bytes == 0) || error == ERROR_NOTIFY_ENUM_DIR) {
            // More changed than the buffer held.
            events.push_back(Event(f.id, FolderEvent::Kind::Overflow));
        } else if (error != 0) {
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
