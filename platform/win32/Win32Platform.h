// The platform services on the real Win32 API (wide functions only).
#pragma once

#include <windows.h>

#include <functional>

#include "platform/Platform.h"

namespace plat::win32 {

class Win32Registry : public Registry {
public:
    explicit Win32Registry(HKEY root) : root_(root) {}
    bool KeyExists(const std::string& path) override;
    std::unique_ptr<RegKey> OpenKey(const std::string& path, bool create) override;
    bool DeleteKey(const std::string& path) override;

private:
    HKEY root_;
};

class Win32FileSystem : public FileSystem {
public:
    bool DirExists(const std::string& path) override;
    bool FileExists(const std::string& path) override;
    int ReadFirstByte(const std::string& path) override;
    std::string ReadText(const std::string& path) override;
    void WriteText(const std::string& path, const std::string& text) override;
    bool CreateText(const std::string& path, const std::string& text) override;
    bool AppendLine(const std::string& path, const std::string& text) override;
    bool CanAppend(const std::string& path) override;
    bool CreateDirs(const std::string& path) override;
    bool Delete(const std::string& path) override;
    bool RenameFile(const std::string& from, const std::string& to) override;
    bool RenameReplacing(const std::string& from, const std::string& to) override;
    FileLock OpenDenyWrite(const std::string& path) override;
    std::vector<std::string> ListNames(const std::string& pattern) override;

protected:
    bool CloseLock(std::intptr_t handle) override;
};

class Win32Environment : public Environment {
public:
    std::optional<std::string> GetVar(const std::string& name) override;
    std::string ExeFilePath() override;
};

class Win32Shell : public Shell {
public:
    // Message boxes are owned by this window (may be null).
    void SetOwner(HWND owner) { owner_ = owner; }
    // Runs before each message box shows (the window puts its pending lines
    // on screen there).
    void SetBeforeBox(std::function<void()> beforeBox) { beforeBox_ = std::move(beforeBox); }
    void Open(const std::string& target) override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    std::string SpecialFolder(int folderId) override;
    bool SaveShellLink(const std::string& target, const std::string& arguments,
                       const std::string& workFolder, const std::string& linkPath) override;

private:
    HWND owner_ = nullptr;
    std::function<void()> beforeBox_;
};

class Win32Clock : public Clock {
public:
    std::string DateTimeStamp() override;

private:
    SYSTEMTIME last_ = {};
    std::string stamp_;
};

// The services of the current user on the real system, for the program and
// the tests that run its commands.
struct Win32Services {
    Win32Registry CurrentUser{HKEY_CURRENT_USER};
    Win32Registry LocalMachine{HKEY_LOCAL_MACHINE};
    Win32FileSystem Files;
    Win32Environment Env;
    Win32Shell Shell;
    Win32Clock Clock;
};

}  // namespace plat::win32
