// Services the program takes from the operating system. The win32 implementation
// lives in platform/win32, an in-memory one for tests in platform/memory.
// All strings are UTF-8; paths are Windows paths.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace plat {

// An unexpected failure: it ends the running command, whose caller shows the
// text in the error box.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
};

// A registry hive; paths are relative to its root and use backslashes.
class Registry {
public:
    virtual ~Registry() = default;
    virtual bool KeyExists(const std::string& path) = 0;
    // nullptr when the key is missing (and create is false) or cannot be opened.
    virtual std::unique_ptr<RegKey> OpenKey(const std::string& path, bool create) = 0;
    // Deletes the key and everything below it; false when it could not.
    virtual bool DeleteKey(const std::string& path) = 0;
};

class FileSystem;

// A file held open for reading that denies others write, delete and rename.
// Move-only; the destructor closes it.
class FileLock {
public:
    FileLock() = default;
    FileLock(FileSystem* owner, std::intptr_t handle) : owner_(owner), handle_(handle) {}
    FileLock(FileLock&& other) noexcept { *this = std::move(other); }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { Close(); }

    bool Valid() const { return owner_ != nullptr; }
    // Closing a lock that holds nothing does nothing and reports false.
    bool Close();

private:
    FileSystem* owner_ = nullptr;
    std::intptr_t handle_ = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual bool DirExists(const std::string& path) = 0;
    virtual bool FileExists(const std::string& path) = 0;
    // First byte of the file, or -1 when it is empty. Throws Error when the
    // file cannot be opened for reading (missing, or held by another program).
    virtual int ReadFirstByte(const std::string& path) = 0;
    // Whole file decoded from code page 936. Throws Error when it cannot be read.
    virtual std::string ReadText(const std::string& path) = 0;
    // Creates or replaces the file with the text encoded in code page 936.
    // Throws Error when it cannot be written.
    virtual void WriteText(const std::string& path, const std::string& text) = 0;
    // Creates the file with the text, as WriteText does, when nothing is at
    // the path yet; false, with nothing changed, when a file or folder is.
    // One open where "exists? then write" takes two.
    virtual bool CreateText(const std::string& path, const std::string& text) = 0;
    // Appends the text, encoded in code page 936, creating the file when
    // missing. A file that does not end in a line break gets CR LF first, so
    // that the text starts a line. Either all of it is written or the file is
    // left as it was; false when it could not be written.
    virtual bool AppendLine(const std::string& path, const std::string& text) = 0;
    // True when the file could be appended to: it exists and opens for
    // writing, or it is missing and could be created (nothing is left behind).
    virtual bool CanAppend(const std::string& path) = 0;
    // Creates the folder and any missing parents; true when it exists after.
    virtual bool CreateDirs(const std::string& path) = 0;
    virtual bool Delete(const std::string& path) = 0;
    // Fails when a file exists at `to`.
    virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
    // Moves the file onto `to`, replacing the file there in one step.
    virtual bool RenameReplacing(const std::string& from, const std::string& to) = 0;
    // Opens an existing file for reading, sharing read access only.
    // Returns an invalid lock when the open fails.
    virtual FileLock OpenDenyWrite(const std::string& path) = 0;
    // Names (no folder) of the entries matching a wildcard pattern such as
    // "C:\dir\*.lsp", of any attribute, folders included, in file-system order.
    virtual std::vector<std::string> ListNames(const std::string& pattern) = 0;

protected:
    friend class FileLock;
    virtual bool CloseLock(std::intptr_t handle) = 0;
};

class Environment {
public:
    virtual ~Environment() = default;
    virtual std::optional<std::string> GetVar(const std::string& name) = 0;
    // Full path of the running program's file.
    virtual std::string ExeFilePath() = 0;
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
    // current time in the long time format.
    virtual std::string DateTimeStamp() = 0;
};

}  // namespace plat
