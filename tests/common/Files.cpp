/*
 * Windows helpers for end-to-end tests. They read and write whole files, empty a folder tree, and
 * set up a fresh temporary folder. They also report the Win32 error of trying to write, rename or
 * delete a file, and hold a file exclusively. The rest reach the Unix side of a Wine prefix:
 * UnixPath maps a Windows path through kernel32's wine_get_unix_file_name, and RunUnix starts a
 * command through run_unix.exe. UnixSymlink, RunShellIn and RemoveFromUnix build on both and poll
 * the Windows view with WaitFor, because a signalled process handle does not prove the command
 * ran.
 */
#include "tests/common/Files.h"

#include <shlobj.h>

#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"

using plat::win32::Narrow;
using plat::win32::Widen;

namespace e2e {

std::optional<std::string> ReadBytes(const std::string& path) {
    // Read and write sharing lets a file that another handle has open for writing still be read.
    HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
    CloseHandle(h);
    return bytes;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS creates or truncates the file; share mode 0 keeps others out while writing.
    HANDLE h =
        CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) &&
                    n == bytes.size();
    // Succeeds only when every byte was written and the handle closed.
    return CloseHandle(h) && ok;
}

void RemoveTree(const std::string& path) {
    // Every name exactly (some end in a dot or a space); a link is removed,
    // never followed.
    const std::wstring folder = plat::win32::ExtendedPath(path);
    WIN32_FIND_DATAW data;
    // "\*" lists every entry, including "." and "..", which are skipped below.
    plat::win32::FindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (find.Valid()) {
        do {
            const std::string name = Narrow(data.cFileName);
            if (name == "." || name == "..") continue;
            const std::string child = path + "\\" + name;
            const std::wstring wide = plat::win32::ExtendedPath(child);
            const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            // Only real directories are recursed into; a directory link is removed as an entry of
            // its own.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
                RemoveTree(child);
            } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveDirectoryW(wide.c_str());
            } else {
                // Clears attributes such as read-only so that the delete can succeed.
                SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(wide.c_str());
            }
        } while (FindNextFileW(find.Get(), &data));
    }
    // Failures are ignored, so a path that does not exist passes through quietly.
    RemoveDirectoryW(folder.c_str());
}

std::string TempFolder(const std::string& name) {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    CreateDirectoryW(tmp, nullptr);  // a fresh prefix may not have it yet
    // GetTempPathW's result ends in a backslash, so the name is appended directly. Old contents
    // are removed first, so the folder starts empty.
    const std::string path = Narrow(tmp) + name;
    RemoveTree(path);
    CreateDirectoryW(Widen(path).c_str(), nullptr);
    return path;
}

DWORD OpenForWritingError(const std::string& path) {
    // Full sharing means only attributes, permissions or another handle's share mode make this
    // open fail. Returns 0 on success, otherwise the Win32 error.
    HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(h);
    return 0;
}

ChangeAttempts TryToChange(const std::string& path) {
    ChangeAttempts a{};
    a.write = OpenForWritingError(path);
    const std::wstring p = Widen(path);
    const std::wstring moved = p + L".moved";
    // The rename target is the path plus ".moved". When the move works, the file is moved back, so
    // it ends where it started.
    a.rename = MoveFileW(p.c_str(), moved.c_str()) ? 0 : GetLastError();
    if (a.rename == 0) MoveFileW(moved.c_str(), p.c_str());
    return a;
}

DWORD TryToDelete(const std::string& path) {
    return DeleteFileW(Widen(path).c_str()) ? 0 : GetLastError();
}

std::string ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    // FALSE asks the shell not to create the folder; on failure the result is empty.
    return SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE) ? Narrow(path) : std::string();
}

plat::win32::FileHandle HoldExclusively(const std::string& path) {
    // Share mode 0 makes other opens of the file fail while the returned handle lives.
    return plat::win32::FileHandle(CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                               nullptr, OPEN_EXISTING, 0, nullptr));
}

std::string UnixPath(const std::string& path) {
    using Fn = char*(CDECL*)(LPCWSTR);
    // Outside Wine, kernel32 has no such export and the result is empty.
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!fn) return std::string();
    char* unix = fn(Widen(path).c_str());
    if (!unix) return std::string();
    std::string out = unix;
    // The returned name is freed from the process heap after it is copied.
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

bool RunUnix(const std::string& commandLine, std::chrono::milliseconds timeout) {
    // Through a process of its own: see tests/common/RunUnix.cpp.
    return RunAndWait("\"" + BinDir() + "run_unix.exe\" " + commandLine, timeout) !=
           static_cast<DWORD>(-1);
}

bool UnixSymlink(const std::string& target, const std::string& link) {
    const std::string unix = UnixPath(link);
    // The target is passed as given, to be read on the Unix side; only the link path is mapped.
    if (unix.empty() || !RunUnix("/bin/ln -s \"" + target + "\" \"" + unix + "\"")) return false;
    // The handle of a Unix process may be signalled before it has run.
    return WaitFor(
        [&] { return GetFileAttributesW(Widen(link).c_str()) != INVALID_FILE_ATTRIBUTES; });
}

bool RunShellIn(const std::string& folder, const std::string& script,
                std::chrono::milliseconds timeout) {
    const std::string unix = UnixPath(folder);
    if (unix.empty()) return false;
    // The script ends by leaving a mark: the handle of a Unix process may be
    // signalled before it has run.
    const std::string mark = ".run-shell-done";
    // The mark is touched only when both the cd and the script succeed, so a missing mark means
    // failure or a timeout.
    const std::string whole = "cd -- '" + unix + "' && { " + script + "; } && touch " + mark;
    std::string quoted;
    for (char c : whole) {
        // Backslashes and double quotes are escaped so the whole script stays one double-quoted
        // argument to sh -c.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    if (!RunUnix("/bin/sh -c \"" + quoted + "\"", timeout)) return false;
    const std::wstring marked =
        Widen(folder + (!folder.empty() && folder.back() == '\\' ? "" : "\\") + mark);
    const bool done = WaitFor(
        [&] { return GetFileAttributesW(marked.c_str()) != INVALID_FILE_ATTRIBUTES; }, timeout);
    // The mark is removed whether or not it appeared in time.
    DeleteFileW(marked.c_str());
    return done;
}

bool RemoveFromUnix(const std::string& path) {
    const std::string unix = UnixPath(path);
    if (unix.empty()) return false;
    // Wine starts Unix programs too; their handle may be signalled before
    // they have run.
    RunUnix("/bin/rm -rf \"" + unix + "\"", std::chrono::seconds(60));
    return WaitFor(
        [&] { return GetFileAttributesW(Widen(path).c_str()) == INVALID_FILE_ATTRIBUTES; },
        std::chrono::seconds(60));
}

}  // namespace e2e
