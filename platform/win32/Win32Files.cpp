#include "platform/Text.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Platform.h"

namespace plat::win32 {

namespace {

DWORD Attributes(const std::string& path) { return GetFileAttributesW(ApiPath(path).c_str()); }

// Opens for reading while denying others write access, as a reader that must
// see a stable file does.
FileHandle OpenForRead(const std::string& path) {
    return FileHandle(CreateFileW(ApiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

[[noreturn]] void ThrowOpenError(const std::string& path) {
    throw Error("Cannot open file \"" + path + "\". " + ErrorText(GetLastError()));
}

// Writes the text, encoded, as the file's whole content, then closes it.
void WriteAll(FileHandle& file, const std::string& path, const std::string& text) {
    const std::string bytes = ToGbk(text);
    DWORD written = 0;
    if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        throw Error("Cannot write file \"" + path + "\". " + ErrorText(GetLastError()));
    if (!file.Close())
        throw Error("Cannot write file \"" + path + "\". " + ErrorText(GetLastError()));
}

}  // namespace

bool Win32FileSystem::DirExists(const std::string& path) {
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32FileSystem::FileExists(const std::string& path) {
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

int Win32FileSystem::ReadFirstByte(const std::string& path) {
    FileHandle file = OpenForRead(path);
    if (!file.Valid()) ThrowOpenError(path);
    unsigned char byte = 0;
    DWORD got = 0;
    if (!ReadFile(file.Get(), &byte, 1, &got, nullptr))
        throw Error("Cannot read file \"" + path + "\". " + ErrorText(GetLastError()));
    return got == 0 ? -1 : byte;
}

std::string Win32FileSystem::ReadText(const std::string& path) {
    FileHandle file = OpenForRead(path);
    if (!file.Valid()) ThrowOpenError(path);
    std::string bytes;
    char buf[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), buf, sizeof buf, &got, nullptr))
            throw Error("Cannot read file \"" + path + "\". " + ErrorText(GetLastError()));
        if (got == 0) break;
        bytes.append(buf, got);
    }
    return FromGbk(bytes);
}

void Win32FileSystem::WriteText(const std::string& path, const std::string& text) {
    FileHandle file(CreateFileW(ApiPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        throw Error("Cannot create file \"" + path + "\". " + ErrorText(GetLastError()));
    WriteAll(file, path, text);
}

bool Win32FileSystem::CreateText(const std::string& path, const std::string& text) {
    FileHandle file(CreateFileW(ApiPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
        throw Error("Cannot create file \"" + path + "\". " + ErrorText(error));
    }
    WriteAll(file, path, text);
    return true;
}

bool Win32FileSystem::AppendLine(const std::string& path, const std::string& text) {
    FileHandle file(CreateFileW(ApiPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!file.Valid()) return false;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.Get(), &size)) return false;
    std::string bytes;
    if (size.QuadPart > 0) {
        LARGE_INTEGER last;
        last.QuadPart = size.QuadPart - 1;
        char c = 0;
        DWORD got = 0;
        if (!SetFilePointerEx(file.Get(), last, nullptr, FILE_BEGIN) ||
            !ReadFile(file.Get(), &c, 1, &got, nullptr) || got != 1)
            return false;
        if (c != '\r' && c != '\n') bytes = "\r\n";
    }
    bytes += ToGbk(text);
    if (!SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN)) return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && FlushFileBuffers(file.Get());
    if (!ok) {
        // Cut off a partial write, so that a later retry does not repeat it.
        SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN);
        SetEndOfFile(file.Get());
    }
    return ok;
}

bool Win32FileSystem::Delete(const std::string& path) {
    return DeleteFileW(ApiPath(path).c_str()) != 0;
}

bool Win32FileSystem::CanAppend(const std::string& path) {
    const std::wstring wide = ApiPath(path);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    if (FileHandle(CreateFileW(wide.c_str(), FILE_APPEND_DATA, share, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr))
            .Valid())
        return true;
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    // A trial file that goes when its handle closes.
    return FileHandle(CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, share, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr))
        .Valid();
}

bool Win32FileSystem::CreateDirs(const std::string& path) {
    if (DirExists(path)) return true;
    const size_t slash = path.find_last_of('\\');
    if (slash != std::string::npos && slash > 0 && path[slash - 1] != ':' &&
        path[slash - 1] != '\\')
        CreateDirs(path.substr(0, slash));
    return CreateDirectoryW(ApiPath(path).c_str(), nullptr) != 0 || DirExists(path);
}

bool Win32FileSystem::RenameFile(const std::string& from, const std::string& to) {
    return MoveFileW(ApiPath(from).c_str(), ApiPath(to).c_str()) != 0;
}

bool Win32FileSystem::RenameReplacing(const std::string& from, const std::string& to) {
    return MoveFileExW(ApiPath(from).c_str(), ApiPath(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

FileLock Win32FileSystem::OpenDenyWrite(const std::string& path) {
    FileHandle file = OpenForRead(path);
    if (!file.Valid()) return FileLock();
    return FileLock(this, reinterpret_cast<std::intptr_t>(file.Detach()));
}

bool Win32FileSystem::CloseLock(std::intptr_t handle) {
    return CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
}

std::vector<std::string> Win32FileSystem::ListNames(const std::string& pattern) {
    std::vector<std::string> names;
    const size_t slash = pattern.rfind('\\');
    const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    WIN32_FIND_DATAW data;
    // Basic information only: no 8.3 name is made up for each entry.
    FindHandle find(FindFirstFileExW(ApiPath(pattern).c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find.Valid()) return names;
    do {
        const std::string name = Narrow(data.cFileName);
        // FindFirstFileW also matches generated 8.3 short names, so that
        // "*.lsp" would find "acad.lsp_" where short names exist; only the
        // long name counts.
        if (text::WildMatch(mask, name)) names.push_back(name);
    } while (FindNextFileW(find.Get(), &data));
    return names;
}

}  // namespace plat::win32
