// The platform services on the real Win32 API (wide functions only).
#pragma once

#include <windows.h>

#include <functional>

#include "platform/Platform.h"
#include "platform/win32/Win32EventLog.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32FolderWatch.h"

namespace plat::win32 {

class Win32Registry : public Registry {
public:
    // view: 0, or KEY_WOW64_64KEY / KEY_WOW64_32KEY for one view of
    // HKEY_LOCAL_MACHINE\SOFTWARE whatever this program's own is (DeleteKey
    // stays in the program's own view).
    explicit Win32Registry(HKEY root, REGSAM view = 0) : root_(root), view_(view) {}
    bool KeyExists(const std::string& path) override;
    std::unique_ptr<RegKey> OpenKey(const std::string& path, bool create) override;
    bool DeleteKey(const std::string& path) override;

private:
    HKEY root_;
    REGSAM view_;
};

class Win32Environment : public Environment {
public:
    std::optional<std::string> GetVar(const std::string& name) override;
    std::string ExeFilePath() override;
    bool ChineseUi() override;
};

class Win32Shell : public Shell {
public:
    // Message boxes are owned by this window (may be null).
    void SetOwner(HWND owner) { owner_ = owner; }
    // Runs before each message box shows (the window puts its pending lines
    // on screen there), and after it closed.
    void SetBeforeBox(std::function<void()> beforeBox) { beforeBox_ = std::move(beforeBox); }
    void SetAfterBox(std::function<void()> afterBox) { afterBox_ = std::move(afterBox); }
    void Open(const std::string& target) override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    std::string SpecialFolder(int folderId) override;
    bool SaveShellLink(const std::string& target, const std::string& arguments,
                       const std::string& workFolder, const std::string& linkPath) override;

private:
    HWND owner_ = nullptr;
    std::function<void()> beforeBox_, afterBox_;
    void Box(const std::string& text, UINT type);
};

class Win32Clock : public Clock {
public:
    Win32Clock();
    std::string DateTimeStamp() override;
    std::string FileStamp() override;
    std::uint64_t Milliseconds() override;

private:
    SYSTEMTIME last_ = {};
    std::string stamp_;
    LARGE_INTEGER frequency_;
};

// The services of the current user on the real system, for the program and
// the tests that run its commands.
struct Win32Services {
    Win32Registry CurrentUser{HKEY_CURRENT_USER};
    Win32Registry LocalMachine{HKEY_LOCAL_MACHINE};
    // Software\Policies is one key for 32-bit and 64-bit programs (a key
    // WOW64 shares, not redirects): the 64-bit view names it on every
    // Windows, and is the only view on 32-bit Windows.
    Win32Registry MachinePolicies{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY};
    // Named as Windows reads a path, as AutoCAD looks for its files.
    Win32Files Files{PathRule::Windows};
    Win32Environment Env;
    Win32Shell Shell;
    Win32Clock Clock;
    Win32EventLog Events;
    // Protection's watch; the window tells it where to post.
    Win32FolderWatch Watch;
};

}  // namespace plat::win32
