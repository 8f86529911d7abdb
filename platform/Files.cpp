#include "platform/Files.h"

namespace plat {

std::string Describe(const IoResult& result) {
    if (!result.text.empty()) return result.text;
    switch (result.status) {
        case IoStatus::Ok:
            return "no error";
        case IoStatus::NotFound:
            return "not found";
        case IoStatus::AccessDenied:
            return "access denied";
        case IoStatus::Locked:
            return "in use by another program";
        case IoStatus::NotAFolder:
            return "not a folder";
        case IoStatus::Exists:
            return "the name is taken";
        case IoStatus::Failed:
            break;
    }
    return "failed";
}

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
    Files* owner = owner_;
    owner_ = nullptr;
    return owner->CloseLock(handle_);
}

IoResult Files::ReadHead(const std::string& path, std::size_t max, std::string& bytes) {
    IoResult r;
    std::unique_ptr<FileReader> file = OpenRead(path, Share::All, r);
    if (!file) return r;
    return file->Read(0, max, bytes);
}

IoResult Files::ReadFirstByte(const std::string& path, int& byte) {
    IoResult r;
    std::unique_ptr<FileReader> file = OpenRead(path, Share::ReadOnly, r);
    if (!file) return r;
    std::string first;
    r = file->Read(0, 1, first);
    if (r.Ok()) byte = first.empty() ? -1 : static_cast<unsigned char>(first[0]);
    return r;
}

IoResult Files::ReadText(const std::string& path, std::string& text) {
    IoResult r;
    std::unique_ptr<FileReader> file = OpenRead(path, Share::ReadOnly, r);
    if (!file) return r;
    std::string bytes;
    r = file->Read(0, static_cast<std::size_t>(file->Size()), bytes);
    if (r.Ok()) text = DecodeText(bytes);
    return r;
}

}  // namespace plat
