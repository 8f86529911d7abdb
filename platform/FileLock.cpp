#include "platform/Platform.h"

namespace plat {

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Close();
        owner_ = other.owner_;
        handle_ = other.handle_;
        other.owner_ = nullptr;
        other.handle_ = 0;
    }
    return *this;
}

bool FileLock::Close() {
    if (!owner_) return false;
    FileSystem* owner = owner_;
    owner_ = nullptr;
    return owner->CloseLock(handle_);
}

}  // namespace plat
