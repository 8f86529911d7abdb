// COM in the single-threaded apartment of the calling thread, from Enter() to
// the destructor.
#pragma once

#include <objbase.h>

namespace plat::win32 {

class ComApartment {
public:
    ComApartment() = default;
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    // S_FALSE (already initialised on this thread) also needs its
    // CoUninitialize; RPC_E_CHANGED_MODE does not.
    ~ComApartment() {
        if (entered_) CoUninitialize();
    }
    void Enter() {
        if (!entered_) entered_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    }

private:
    bool entered_ = false;
};

}  // namespace plat::win32
