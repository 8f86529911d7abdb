#include "platform/win32/Win32Files.h"

#include <algorithm>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"

namespace plat::win32 {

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

namespace {

IoResult LastError() { return FromError(GetLastError()); }

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::uint64_t Join(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

bool IsDot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

class Reader : public FileReader {
public:
    Reader(FileHandle file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    // Reads into the result itself, up to the size the file had when it was
    // opened: no extra call to find its end.
    IoResult Read(std::uint64_t offset, std::size_t max, std::string& bytes) override {
        const std::uint64_t left = offset < size_ ? size_ - offset : 0;
        bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(max, left)));
        std::size_t done = 0;
        while (done < bytes.size()) {
            // An offset of its own for each read: no shared file pointer.
            OVERLAPPED at = {};
            const std::uint64_t pos = offset + done;
            at.Offset = static_cast<DWORD>(pos);
            at.OffsetHigh = static_cast<DWORD>(pos >> 32);
            const DWORD want =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
            DWORD got = 0;
            if (!ReadFile(file_.Get(), bytes.data() + done, want, &got, &at)) {
                if (GetLastError() == ERROR_HANDLE_EOF) break;
                bytes.clear();
                return LastError();
            }
            if (got == 0) break;
            done += got;
        }
        bytes.resize(done);
        return IoResult();
    }

private:
    FileHandle file_;
    std::uint64_t size_;
};

class NameListing : public DirListing {
public:
    NameListing(FindHandle find, const WIN32_FIND_DATAW& first)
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
            entry.size = Join(data_.nFileSizeHigh, data_.nFileSizeLow);
            entry.writeTime =
                Join(data_.ftLastWriteTime.dwHighDateTime, data_.ftLastWriteTime.dwLowDateTime);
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
            done_ = true;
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
            entry.writeTime = static_cast<std::uint64_t>(e->LastWriteTime.QuadPart);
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

std::string CurrentDir() {
    std::wstring dir(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(dir.size()), dir.data());
        if (n == 0) return std::string();
        if (n < dir.size()) {
            dir.resize(n);
            return Narrow(dir);
        }
        dir.resize(n);
    }
}

}  // namespace

std::wstring Win32Files::Api(const std::string& path) const {
    if (rule_ != PathRule::Exact) return ApiPath(path);
    return ReadsTheSameUnprefixed(path) ? Widen(path) : ExtendedPath(path);
}

std::string Win32Files::FullPath(const std::string& path) {
    if (rule_ == PathRule::Exact) return FullPathFrom(CurrentDir(), path, rule_);
    std::wstring in = Widen(path);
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

PathKind Win32Files::Kind(const std::string& path) {
    const DWORD a = GetFileAttributesW(Api(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return PathKind::None;
    return a & FILE_ATTRIBUTE_DIRECTORY ? PathKind::Folder : PathKind::File;
}

IoResult Win32Files::Info(const std::string& path, FileInfo& info) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Api(path).c_str(), GetFileExInfoStandard, &data)) return LastError();
    info.attributes = data.dwFileAttributes;
    info.size = Join(data.nFileSizeHigh, data.nFileSizeLow);
    info.writeTime = Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
    return IoResult();
}

IoResult Win32Files::SetAttributes(const std::string& path, std::uint32_t attributes) {
    if (!SetFileAttributesW(Api(path).c_str(), attributes)) return LastError();
    return IoResult();
}

IoResult Win32Files::SetWriteTime(const std::string& path, std::uint64_t writeTime) {
    // Attribute access only: the sharing of other opens does not cover it, so
    // a file held deny-write (a guard under its lock) takes the time too.
    FileHandle h(CreateFileW(Api(path).c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.Valid()) return LastError();
    FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(writeTime);
    t.dwHighDateTime = static_cast<DWORD>(writeTime >> 32);
    if (!SetFileTime(h.Get(), nullptr, nullptr, &t)) return LastError();
    return IoResult();
}

IoResult Win32Files::Identity(const std::string& path, FileId& id) {
    // Backup semantics open folders too; the handle follows links to their target.
    FileHandle h(CreateFileW(Api(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.Valid()) return LastError();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h.Get(), &info)) return LastError();
    id.volume = info.dwVolumeSerialNumber;
    id.index = Join(info.nFileIndexHigh, info.nFileIndexLow);
    return IoResult();
}

IoResult Win32Files::FinalPath(const std::string& path, std::string& final) {
    FileHandle h(CreateFileW(Api(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.Valid()) return LastError();
    std::wstring out(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(h.Get(), out.data(),
                                                  static_cast<DWORD>(out.size()), VOLUME_NAME_DOS);
        if (n == 0) return LastError();
        if (n < out.size()) {
            out.resize(n);
            break;
        }
        out.resize(n + 1);
    }
    if (out.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        out = L"\\\\" + out.substr(8);
    else if (out.compare(0, 4, L"\\\\?\\") == 0)
        out = out.substr(4);
    final = Narrow(out);
    return IoResult();
}

std::unique_ptr<DirListing> Win32Files::List(const std::string& folder, IoResult& result) {
    FileHandle dir(CreateFileW(Api(folder).c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE, kShareAll,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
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

std::unique_ptr<DirListing> Win32Files::ListByName(const std::string& folder, IoResult& result) {
    std::wstring pattern = Api(ChildPath(folder, "*"));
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
    return std::make_unique<NameListing>(std::move(find), data);
}

std::vector<std::string> Win32Files::RemovableDrives() {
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

std::unique_ptr<FileReader> Win32Files::OpenRead(const std::string& path, Share share,
                                                 IoResult& result) {
    FileHandle file(CreateFileW(Api(path).c_str(), GENERIC_READ,
                                share == Share::All ? kShareAll : FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid()) {
        result = LastError();
        return nullptr;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.Get(), &size)) {
        result = LastError();
        return nullptr;
    }
    result = IoResult();
    return std::make_unique<Reader>(std::move(file), static_cast<std::uint64_t>(size.QuadPart));
}

IoResult Win32Files::WriteFile(const std::string& path, const std::string& bytes, bool replace) {
    FileHandle h(CreateFileW(Api(path).c_str(), GENERIC_WRITE, 0, nullptr,
                             replace ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.Valid()) return LastError();
    DWORD written = 0;
    if (!::WriteFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        return LastError();
    if (!h.Close()) return LastError();
    return IoResult();
}

IoResult Win32Files::AppendLine(const std::string& path, const std::string& text) {
    FileHandle file(CreateFileW(Api(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return LastError();
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.Get(), &size)) return LastError();
    std::string bytes;
    if (size.QuadPart > 0) {
        LARGE_INTEGER last;
        last.QuadPart = size.QuadPart - 1;
        char c = 0;
        DWORD got = 0;
        if (!SetFilePointerEx(file.Get(), last, nullptr, FILE_BEGIN) ||
            !ReadFile(file.Get(), &c, 1, &got, nullptr) || got != 1)
            return LastError();
        if (c != '\r' && c != '\n') bytes = "\r\n";
    }
    bytes += text;
    if (!SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN)) return LastError();
    DWORD written = 0;
    if (::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                    nullptr) &&
        written == bytes.size() && FlushFileBuffers(file.Get()))
        return IoResult();
    const IoResult failed = LastError();
    // Cut off a partial write, so that a later retry does not repeat it.
    SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN);
    SetEndOfFile(file.Get());
    return failed;
}

bool Win32Files::CanAppend(const std::string& path) {
    const std::wstring wide = Api(path);
    if (FileHandle(CreateFileW(wide.c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr))
            .Valid())
        return true;
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    // A trial file that goes when its handle closes.
    return FileHandle(CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                  nullptr))
        .Valid();
}

IoResult Win32Files::CreateDirs(const std::string& path) {
    if (DirExists(path)) return IoResult();
    const size_t slash = path.find_last_of('\\');
    if (slash != std::string::npos && slash > 0 && path[slash - 1] != ':' &&
        path[slash - 1] != '\\')
        CreateDirs(path.substr(0, slash));
    if (CreateDirectoryW(Api(path).c_str(), nullptr) || DirExists(path)) return IoResult();
    return LastError();
}

IoResult Win32Files::Delete(const std::string& path) {
    if (!DeleteFileW(Api(path).c_str())) return LastError();
    return IoResult();
}

IoResult Win32Files::Move(const std::string& from, const std::string& to, bool replace) {
    if (!MoveFileExW(Api(from).c_str(), Api(to).c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0))
        return LastError();
    return IoResult();
}

IoResult Win32Files::Replace(const std::string& target, const std::string& replacement,
                             const std::string& backup) {
    const std::wstring t = Api(target), r = Api(replacement), b = Api(backup);
    // ReplaceFileW would put the old file over a backup of that name.
    if (GetFileAttributesW(b.c_str()) != INVALID_FILE_ATTRIBUTES)
        return FromError(ERROR_FILE_EXISTS);
    const DWORD attributes = GetFileAttributesW(t.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    // ReplaceFileW refuses a read-only target: the attribute is cleared for
    // the replace and put back on both files after it.
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !SetFileAttributesW(t.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
        return LastError();
    if (ReplaceFileW(t.c_str(), r.c_str(), b.c_str(), 0, nullptr, nullptr)) {
        // The new file takes the old one's attributes (a file just written
        // has the archive bit alone); the backup keeps them.
        if (attributes & ~(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL))
            SetFileAttributesW(t.c_str(), attributes);
        if (readOnly) SetFileAttributesW(b.c_str(), attributes);
        return IoResult();
    }
    const DWORD code = GetLastError();
    // The old file went to the backup name and the new one could not follow:
    // the old file comes back.
    if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) MoveFileExW(b.c_str(), t.c_str(), 0);
    if (readOnly) SetFileAttributesW(t.c_str(), attributes);
    if (code != ERROR_UNABLE_TO_REMOVE_REPLACED && code != ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
        code != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        return FromError(code);
    // These say only that a step failed: the target's own open tells why (a
    // program holding it, or no right to it).
    FileHandle probe(CreateFileW(t.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe.Valid()) return LastError();
    return FromError(code);
}

FileLock Win32Files::OpenDenyWrite(const std::string& path) {
    FileHandle file(CreateFileW(Api(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return FileLock();
    return FileLock(this, reinterpret_cast<std::intptr_t>(file.Detach()));
}

bool Win32Files::CloseLock(std::intptr_t handle) {
    return CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
}

std::string Win32Files::EncodeText(const std::string& utf8) { return ToGbk(utf8); }

std::string Win32Files::DecodeText(const std::string& bytes) { return FromGbk(bytes); }

}  // namespace plat::win32
