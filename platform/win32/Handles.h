// Owners for Win32 handles: move-only, the destructor closes, Close() says
// whether it worked.
#pragma once

#include <windows.h>

#include <utility>

namespace plat::win32 {

template <typename Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;
    UniqueHandle() = default;
    explicit UniqueHandle(Type h) : h_(h) {}
    UniqueHandle(UniqueHandle&& o) noexcept : h_(o.Detach()) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) {
            Close();
            h_ = o.Detach();
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Close(); }

    bool Valid() const { return h_ != Traits::Invalid(); }
    Type Get() const { return h_; }
    Type Detach() { return std::exchange(h_, Traits::Invalid()); }
    bool Close() {
        if (!Valid()) return false;
        return Traits::Close(Detach());
    }

private:
    Type h_ = Traits::Invalid();
};

// CreateFileW signals failure with INVALID_HANDLE_VALUE.
struct FileHandleTraits {
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static bool Close(Type h) { return ::CloseHandle(h) != 0; }
};

// Processes, threads, events and jobs are null when there is none.
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static bool Close(Type h) { return ::CloseHandle(h) != 0; }
};

struct FindHandleTraits {
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static bool Close(Type h) { return ::FindClose(h) != 0; }
};

struct RegKeyTraits {
    using Type = HKEY;
    static Type Invalid() { return nullptr; }
    static bool Close(Type h) { return ::RegCloseKey(h) == ERROR_SUCCESS; }
};

// RegisterEventSourceW gives null on failure.
struct EventSourceTraits {
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static bool Close(Type h) { return ::DeregisterEventSource(h) != 0; }
};

using FileHandle = UniqueHandle<FileHandleTraits>;
using KernelHandle = UniqueHandle<KernelHandleTraits>;
using FindHandle = UniqueHandle<FindHandleTraits>;
using KeyHandle = UniqueHandle<RegKeyTraits>;
using EventSourceHandle = UniqueHandle<EventSourceTraits>;

}  // namespace plat::win32
