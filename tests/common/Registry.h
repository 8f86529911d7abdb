// The registry of the test prefix, for seeding AutoCAD's keys and the options.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "discovery/RegistryWalk.h"
#include "settings/Options.h"

namespace e2e {

// HKEY_CURRENT_USER unless told.
struct Registry {
    // view: KEY_WOW64_64KEY or KEY_WOW64_32KEY for one view of HKLM\SOFTWARE.
    static void SetString(const std::string& key, const std::string& name, const std::string& value,
                          DWORD type = REG_EXPAND_SZ, HKEY root = HKEY_CURRENT_USER,
                          REGSAM view = 0);
    // A text value and its type (REG_SZ, REG_EXPAND_SZ); nullopt when missing.
    static std::optional<std::pair<DWORD, std::string>> GetString(const std::string& key,
                                                                  const std::string& name);
    static void SetDword(const std::string& key, const std::string& name, DWORD value,
                         HKEY root = HKEY_CURRENT_USER);
    static std::optional<DWORD> GetDword(const std::string& key, const std::string& name,
                                         HKEY root = HKEY_CURRENT_USER);
    static void DeleteTree(const std::string& key, HKEY root = HKEY_CURRENT_USER);
    static void DeleteValue(const std::string& key, const std::string& name);

    // One profile as AutoCAD stores it (both values REG_EXPAND_SZ); profile is
    // "<release>\\<product>\\Profiles\\<name>" below kAutoCadKey.
    static void SeedProfile(const std::string& profile, const std::string& menuFile,
                            const std::string& acad);
};

// The program's options key (kOptionsKey), in both hives.
void ClearStoredOptions();
// The machine-wide values, as a run under an administrator leaves them.
void StoreOptions(const TOptions& options);

}  // namespace e2e
