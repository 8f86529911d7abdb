#include "platform/win32/Wide.h"

#include <windows.h>

namespace plat::win32 {

namespace {
const UINT kGbk = 936;
}  // namespace

std::wstring FromCodePage(unsigned codePage, const std::string& s) {
    if (s.empty()) return std::wstring();
    const int n =
        MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string ToCodePage(unsigned codePage, const std::wstring& w) {
    if (w.empty()) return std::string();
    const int n = WideCharToMultiByte(codePage, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

std::wstring Widen(const std::string& utf8) { return FromCodePage(CP_UTF8, utf8); }
std::string Narrow(const std::wstring& wide) { return ToCodePage(CP_UTF8, wide); }
std::string ToGbk(const std::string& utf8) { return ToCodePage(kGbk, Widen(utf8)); }
std::string FromGbk(const std::string& gbk) { return Narrow(FromCodePage(kGbk, gbk)); }

std::wstring ExtendedPath(const std::string& path) {
    const std::wstring w = Widen(path);
    if (w.compare(0, 4, L"\\\\?\\") == 0 || w.compare(0, 4, L"\\\\.\\") == 0) return w;
    if (w.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + w.substr(2);
    if (w.size() >= 3 && w[1] == L':' && w[2] == L'\\') return L"\\\\?\\" + w;
    return w;
}

std::wstring ApiPath(const std::string& path) {
    // 248: the longest folder name CreateDirectoryW takes without the prefix.
    const std::wstring w = Widen(path);
    if (w.size() < 248 || w.compare(0, 4, L"\\\\?\\") == 0) return w;
    // The prefixed form takes no "." or ".." and no "/": resolve them first.
    std::wstring full(w.size() + MAX_PATH, L'\0');
    const DWORD n =
        GetFullPathNameW(w.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0 || n >= full.size()) return w;
    full.resize(n);
    return ExtendedPath(Narrow(full));
}

std::string ErrorText(unsigned long code) {
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text = n ? std::wstring(buf, n) : L"Error " + std::to_wstring(code);
    if (buf) LocalFree(buf);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return Narrow(text);
}

}  // namespace plat::win32
