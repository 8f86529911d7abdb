// Services the programs take from the operating system besides files
// (platform/Files.h). The win32 implementation lives in platform/win32, an
// in-memory one for tests in platform/memory. All strings are UTF-8; paths
// are Windows paths.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace plat {

// An unexpected failure: it ends the running command, whose caller shows the
// text in the error box.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The type of a registry value, as far as the programs tell types apart.
enum class RegType { Text, ExpandText, Int, Other };

struct RegValueInfo {
    std::string name;
    RegType type = RegType::Other;
};

// One open registry key; closed by the destructor. A read that fails for
// another reason than the thing being absent (the key deleted meanwhile, no
// right to read it) throws Error with the system's reason, which ends the
// running command in the error box.
class RegKey {
public:
    virtual ~RegKey() = default;
    // Names of the sub-keys, in the registry's enumeration order. Throws
    // Error when they cannot be listed to the end.
    virtual std::vector<std::string> SubKeyNames() = 0;
    // A REG_SZ or REG_EXPAND_SZ value as stored (never expanded); nullopt when
    // missing. Throws Error when it cannot be read or is of another type.
    virtual std::optional<std::string> ReadText(const std::string& name) = 0;
    // A REG_DWORD value; nullopt when missing, of another type or unreadable.
    virtual std::optional<std::uint32_t> ReadInt(const std::string& name) = 0;
    virtual bool WriteInt(const std::string& name, std::uint32_t value) = 0;
    // The values' names and types, in the registry's enumeration order.
    // Throws Error when they cannot be listed to the end.
    virtual std::vector<RegValueInfo> Values() = 0;
    // Writes a REG_SZ value, or REG_EXPAND_SZ with expand; false when it
    // could not (a key opened without creation is read-only).
    virtual bool WriteText(const std::string& name, const std::string& value, bool expand) = 0;
    // True when the value is gone, also when it was not there.
    virtual bool DeleteValue(const std::string& name) = 0;
};

// A registry hive; paths are relative to its root and use backslashes.
class Registry {
public:
    virtual ~Registry() = default;
    virtual bool KeyExists(const std::string& path) = 0;
    // nullptr when the key is missing (and create is false) or cannot be
    // opened. Without create the key is opened for reading only.
    virtual std::unique_ptr<RegKey> OpenKey(const std::string& path, bool create) = 0;
    // Deletes the key and everything below it; false when it could not.
    virtual bool DeleteKey(const std::string& path) = 0;
};

class Environment {
public:
    virtual ~Environment() = default;
    virtual std::optional<std::string> GetVar(const std::string& name) = 0;
    // Full path of the running program's file.
    virtual std::string ExeFilePath() = 0;
    // The user's language for the programs' texts: true where Windows shows
    // Chinese (the user's UI language is Chinese).
    virtual bool ChineseUi() = 0;
};

class Shell {
public:
    virtual ~Shell() = default;
    // Hands a file or address to the shell's default action; the outcome is ignored.
    virtual void Open(const std::string& target) = 0;
    // A message box with an OK button titled "Tovrane".
    virtual void ShowMessage(const std::string& text) = 0;
    // The error box: the same with the error icon, for an error that ended a
    // command.
    virtual void ShowError(const std::string& text) = 0;
    // A shell special folder (CSIDL number), without a trailing backslash;
    // empty when the shell does not know it.
    virtual std::string SpecialFolder(int folderId) = 0;
    // Writes a shell link file at linkPath (taken as given) through the shell
    // link object. False when the object could not be made or saved.
    virtual bool SaveShellLink(const std::string& target, const std::string& arguments,
                               const std::string& workFolder, const std::string& linkPath) = 0;
};

// Shell special folders used by the program.
constexpr int kStartupFolder = 7;         // the current user's Startup folder
constexpr int kCommonStartupFolder = 24;  // the all-users Startup folder
constexpr int kLocalAppDataFolder = 28;   // the current user's local application data

class Clock {
public:
    virtual ~Clock() = default;
    // Current date in the user's short date format immediately followed by the
    // current time in the long time format (the activity log's records).
    virtual std::string DateTimeStamp() = 0;
    // Local date and time as "YYYYMMDD-HHMMSS", for file names.
    virtual std::string FileStamp() = 0;
    // Milliseconds from an arbitrary start, never going back.
    virtual std::uint64_t Milliseconds() = 0;
};

}  // namespace plat
