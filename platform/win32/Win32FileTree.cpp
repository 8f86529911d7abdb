#include "platform/win32/Win32FileTree.h"

#include <algorithm>

#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"

namespace plat::win32 {

namespace {

IoResult FromError(DWORD code) {
    IoStatus s;
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_NOT_READY:
            s = IoStatus::NotFound;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            s = IoStatus::AccessDenied;
            break;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            s = IoStatus::Locked;
            break;
        case ERROR_DIRECTORY:
            s = IoStatus::NotAFolder;
            break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            s = IoStatus::Exists;
            break;
        default:
            s = IoStatus::Failed;
    }
    return IoResult::Fail(s, ErrorText(code));
}

IoResult LastError() { return FromError(GetLastError()); }

bool IsDot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

class Win32Listing : public DirListing {
public:
    Win32Listing(FindHandle find, const WIN32_FIND_DATAW& first)
        : find_(std::move(find)), data_(first) {}

    bool Next(DirEntry& entry) override {
        for (;;) {
            if (!pending_) {
                if (!FindNextFileW(find_.Get(), &data_)) {
                    const DWORD code = GetLastError();
                    if (code != ERROR_NO_MORE_FILES) status_ = FromError(code);
                    find_.Close();
                    return false;
                }
            }
            pending_ = false;
            if (IsDot(data_.cFileName)) continue;
            // cFileName is the long name; the 8.3 alias is never looked at.
            entry.name = Narrow(data_.cFileName);
            entry.attributes = data_.dwFileAttributes;
            entry.size =
                (static_cast<std::uint64_t>(data_.nFileSizeHigh) << 32) | data_.nFileSizeLow;
            entry.hasIndex = false;
            return true;
        }
    }
    IoResult Status() const override { return status_; }

private:
    FindHandle find_;
    WIN32_FIND_DATAW data_;
    bool pending_ = true;  // data_ holds an entry not yet handed out
    IoResult status_;
};

// The listing through the folder's own handle: the same enumeration as
// FindFirstFileExW's, with the file index of every entry, so that a
// sub-folder's identity needs no open of its own.
class IdListing : public DirListing {
public:
    explicit IdListing(FileHandle dir) : dir_(std::move(dir)), buffer_(kBufferBytes / 8) {}

    // False when the file system does not list this way (then nothing is read).
    bool Start(IoResult& result) {
        if (Fill(FileIdBothDirectoryRestartInfo)) return true;
        const DWORD code = GetLastError();
        if (code == ERROR_NO_MORE_FILES) {
            at_ = nullptr;
            return true;
        }
        result = FromError(code);
        return false;
    }

    bool Next(DirEntry& entry) override {
        for (;;) {
            if (!at_) {
                if (done_ || !Fill(FileIdBothDirectoryInfo)) {
                    const DWORD code = done_ ? ERROR_NO_MORE_FILES : GetLastError();
                    if (code != ERROR_NO_MORE_FILES) status_ = FromError(code);
                    done_ = true;
                    return false;
                }
            }
            const FILE_ID_BOTH_DIR_INFO* e = at_;
            at_ = e->NextEntryOffset ? reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(
                                           reinterpret_cast<const char*>(e) + e->NextEntryOffset)
                                     : nullptr;
            const std::wstring name(e->FileName, e->FileNameLength / sizeof(wchar_t));
            if (name == L"." || name == L"..") continue;
            // FileName is the long name; the ShortName field is never looked at.
            entry.name = Narrow(name);
            entry.attributes = e->FileAttributes;
            entry.size = static_cast<std::uint64_t>(e->EndOfFile.QuadPart);
            entry.hasIndex = true;
            entry.index = static_cast<std::uint64_t>(e->FileId.QuadPart);
            return true;
        }
    }
    IoResult Status() const override { return status_; }

private:
    // As FIND_FIRST_EX_LARGE_FETCH asks for.
    static constexpr DWORD kBufferBytes = 64 * 1024;
    bool Fill(FILE_INFO_BY_HANDLE_CLASS cls) {
        if (!GetFileInformationByHandleEx(dir_.Get(), cls, buffer_.data(), kBufferBytes))
            return false;
        at_ = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer_.data());
        return true;
    }
    FileHandle dir_;
    std::vector<std::uint64_t> buffer_;  // 8-byte aligned, as the entries are
    const FILE_ID_BOTH_DIR_INFO* at_ = nullptr;
    bool done_ = false;
    IoResult status_;
};

class EmptyListing : public DirListing {
public:
    bool Next(DirEntry&) override { return false; }
    IoResult Status() const override { return IoResult(); }
};

}  // namespace

std::string Win32FileTree::FullPath(const std::string& path) {
    std::wstring in = Widen(path);
    if (in.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        in = L"\\\\" + in.substr(8);
    else if (in.compare(0, 4, L"\\\\?\\") == 0)
        in = in.substr(4);
    std::wstring out(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetFullPathNameW(in.c_str(), static_cast<DWORD>(out.size()), out.data(), nullptr);
        if (n == 0) return path;
        if (n < out.size()) {
            out.resize(n);
            break;
        }
        out.resize(n + 1);
    }
    // No trailing backslash but for a drive root.
    while (out.size() > 3 && out.back() == L'\\') out.pop_back();
    return Narrow(out);
}

PathKind Win32FileTree::Kind(const std::string& path) {
    const DWORD a = GetFileAttributesW(ExtendedPath(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return PathKind::None;
    return a & FILE_ATTRIBUTE_DIRECTORY ? PathKind::Folder : PathKind::File;
}

std::unique_ptr<DirListing> Win32FileTree::List(const std::string& folder, IoResult& result) {
    FileHandle dir(CreateFileW(ExtendedPath(folder).c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!dir.Valid()) {
        result = LastError();
        return nullptr;
    }
    auto listing = std::make_unique<IdListing>(std::move(dir));
    if (listing->Start(result)) {
        result = IoResult();
        return listing;
    }
    if (Kind(folder) == PathKind::File) {
        result = FromError(ERROR_DIRECTORY);
        return nullptr;
    }
    // A file system that does not list by handle (some network shares).
    return ListByName(folder, result);
}

std::unique_ptr<DirListing> Win32FileTree::ListByName(const std::string& folder, IoResult& result) {
    std::wstring pattern = ExtendedPath(folder);
    if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data;
    // Basic information skips the 8.3 names; large fetches cut the calls per
    // folder on network shares.
    FindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find.Valid()) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) {  // an empty drive root has not even "."
            result = IoResult();
            return std::make_unique<EmptyListing>();
        }
        result = FromError(code);
        return nullptr;
    }
    result = IoResult();
    return std::make_unique<Win32Listing>(std::move(find), data);
}

IoResult Win32FileTree::Identity(const std::string& path, FileId& id) {
    // Backup semantics open folders too; the handle follows links to their target.
    FileHandle h(CreateFileW(ExtendedPath(path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.Valid()) return LastError();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h.Get(), &info)) return LastError();
    id.volume = info.dwVolumeSerialNumber;
    id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return IoResult();
}

IoResult Win32FileTree::ReadHead(const std::string& path, std::size_t max, std::string& bytes) {
    FileHandle h(CreateFileW(ExtendedPath(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.Valid()) return LastError();
    bytes.clear();
    std::string buf(64 * 1024, '\0');
    while (bytes.size() < max) {
        const DWORD want = static_cast<DWORD>(std::min(buf.size(), max - bytes.size()));
        DWORD got = 0;
        if (!ReadFile(h.Get(), buf.data(), want, &got, nullptr)) return LastError();
        if (got == 0) break;
        bytes.append(buf.data(), got);
    }
    return IoResult();
}

IoResult Win32FileTree::Info(const std::string& path, std::uint32_t& attributes,
                             std::uint64_t& size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(ExtendedPath(path).c_str(), GetFileExInfoStandard, &data))
        return LastError();
    attributes = data.dwFileAttributes;
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return IoResult();
}

IoResult Win32FileTree::SetAttributes(const std::string& path, std::uint32_t attributes) {
    if (!SetFileAttributesW(ExtendedPath(path).c_str(), attributes)) return LastError();
    return IoResult();
}

IoResult Win32FileTree::Move(const std::string& from, const std::string& to, bool replace) {
    if (!MoveFileExW(ExtendedPath(from).c_str(), ExtendedPath(to).c_str(),
                     replace ? MOVEFILE_REPLACE_EXISTING : 0))
        return LastError();
    return IoResult();
}

IoResult Win32FileTree::WriteFile(const std::string& path, const std::string& bytes, bool replace) {
    FileHandle h(CreateFileW(ExtendedPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                             replace ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.Valid()) return LastError();
    DWORD written = 0;
    if (!::WriteFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        return LastError();
    if (!h.Close()) return LastError();
    return IoResult();
}

std::vector<std::string> Win32FileTree::RemovableDrives() {
    std::vector<std::string> roots;
    // No "insert a disk" box for an empty card reader.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i))) continue;
        const wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', 0};
        if (GetDriveTypeW(root) != DRIVE_REMOVABLE) continue;
        if (!GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0))
            continue;
        roots.push_back(Narrow(root));
    }
    SetErrorMode(oldMode);
    return roots;
}

}  // namespace plat::win32
