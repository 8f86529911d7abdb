#include "tests/common/Registry.h"

#include "platform/win32/Wide.h"

using plat::win32::Widen;

namespace e2e {

void Registry::SetString(const std::string& key, const std::string& name, const std::string& value,
                         DWORD type, HKEY root, REGSAM view) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(root, Widen(key).c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &h,
                        nullptr) != ERROR_SUCCESS)
        return;
    const std::wstring w = Widen(value);
    RegSetValueExW(h, Widen(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(w.c_str()),
                   static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
}

void Registry::SetDword(const std::string& key, const std::string& name, DWORD value, HKEY root) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(root, Widen(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(h, Widen(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
    RegCloseKey(h);
}

std::optional<DWORD> Registry::GetDword(const std::string& key, const std::string& name,
                                        HKEY root) {
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegGetValueW(root, Widen(key).c_str(), Widen(name).c_str(), RRF_RT_REG_DWORD, &type, &value,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void Registry::DeleteTree(const std::string& key, HKEY root) {
    RegDeleteTreeW(root, Widen(key).c_str());
}

void Registry::DeleteValue(const std::string& key, const std::string& name) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, Widen(key).c_str(), Widen(name).c_str());
}

std::optional<std::pair<DWORD, std::string>> Registry::GetString(const std::string& key,
                                                                 const std::string& name) {
    DWORD type = 0, size = 0;
    const std::wstring k = Widen(key), n = Widen(name);
    if (RegGetValueW(HKEY_CURRENT_USER, k.c_str(), n.c_str(),
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, nullptr,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, k.c_str(), n.c_str(),
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, value.data(),
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.resize(wcslen(value.c_str()));
    return std::make_pair(type, plat::win32::Narrow(value));
}

void Registry::SeedProfile(const std::string& profile, const std::string& menuFile,
                           const std::string& acad) {
    const std::string key = std::string(kAutoCadKey) + "\\" + profile;
    SetString(key + "\\General Configuration", "MenuFile", menuFile);
    SetString(key + "\\General", "ACAD", acad);
}

void ClearStoredOptions() {
    Registry::DeleteTree(kOptionsKey, HKEY_LOCAL_MACHINE);
    Registry::DeleteTree(kOptionsKey, HKEY_CURRENT_USER);
}

void StoreOptions(const TOptions& options) {
    ClearStoredOptions();
    for (const OptionValue& o : kOptionValues)
        Registry::SetDword(kOptionsKey, o.name, options.*o.field ? 1 : 0, HKEY_LOCAL_MACHINE);
}

}  // namespace e2e
