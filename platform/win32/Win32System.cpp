#include "platform/win32/Win32Platform.h"

#include <shellapi.h>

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

void Win32Shell::Open(const std::string& target) {
    ShellExecuteW(nullptr, nullptr, Widen(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void Win32Shell::ShowMessage(const std::string& text) {
    MessageBoxW(owner_, Widen(text).c_str(), L"Tovrane", MB_OK);
}

std::string Win32Clock::DateTimeStamp() {
    wchar_t date[128] = {}, time[128] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, 128);
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, 128);
    return Narrow(std::wstring(date) + time);
}

}  // namespace plat::win32
