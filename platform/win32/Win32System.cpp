#include "platform/win32/Win32Platform.h"

#include <cstdio>
#include <cstring>

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "platform/win32/ComPtr.h"
#include "platform/win32/Wide.h"

namespace plat::win32 {

std::optional<std::string> Win32Environment::GetVar(const std::string& name) {
    const std::wstring wname = Widen(name);
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
    value.resize(n);
    return Narrow(value);
}

std::string Win32Environment::ExeFilePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return Narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

bool Win32Environment::ChineseUi() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE;
}

void Win32Shell::Open(const std::string& target) {
    ShellExecuteW(nullptr, nullptr, Widen(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void Win32Shell::Box(const std::string& text, UINT type) {
    if (beforeBox_) beforeBox_();
    MessageBoxW(owner_, Widen(text).c_str(), L"Tovrane", type);
    if (afterBox_) afterBox_();
}

void Win32Shell::ShowMessage(const std::string& text) { Box(text, MB_OK); }

void Win32Shell::ShowError(const std::string& text) { Box(text, MB_OK | MB_ICONERROR); }

std::string Win32Shell::SpecialFolder(int folderId) {
    wchar_t path[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(owner_, path, folderId, FALSE)) return std::string();
    std::string folder = Narrow(path);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

bool Win32Shell::SaveShellLink(const std::string& target, const std::string& arguments,
                               const std::string& workFolder, const std::string& linkPath) {
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.PutVoid())))
        return false;
    if (FAILED(link->SetPath(Widen(target).c_str())) ||
        FAILED(link->SetArguments(Widen(arguments).c_str())) ||
        FAILED(link->SetWorkingDirectory(Widen(workFolder).c_str())))
        return false;
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid()))) return false;
    // Saved without becoming the object's current file.
    return SUCCEEDED(file->Save(Widen(linkPath).c_str(), FALSE));
}

Win32Clock::Win32Clock() { QueryPerformanceFrequency(&frequency_); }

std::uint64_t Win32Clock::Milliseconds() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(now.QuadPart) * 1000 /
           static_cast<std::uint64_t>(frequency_.QuadPart);
}

std::string Win32Clock::FileStamp() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u%02u%02u-%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    return buf;
}

std::string Win32Clock::DateTimeStamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    now.wMilliseconds = 0;
    // A command logs many records within one second: format each second once.
    if (std::memcmp(&now, &last_, sizeof now) != 0 || stamp_.empty()) {
        wchar_t date[128] = {}, time[128] = {};
        GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128);
        GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, 128);
        stamp_ = Narrow(std::wstring(date) + time);
        last_ = now;
    }
    return stamp_;
}

}  // namespace plat::win32
