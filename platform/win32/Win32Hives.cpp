#include "platform/win32/Win32Hives.h"

#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Platform.h"

namespace plat::win32 {

namespace {

// HKEY_USERS\<SID>, open while the user is logged on.
class LoggedOnHive : public UserHive {
public:
    explicit LoggedOnHive(KeyHandle key) : key_(std::move(key)), reg_(key_.Get()) {}
    Registry& Root() override { return reg_; }
    bool FromFile() const override { return false; }

private:
    KeyHandle key_;
    Win32Registry reg_;
};

// NTUSER.DAT loaded under HKEY_USERS\<name> until this object goes, also when
// an error or Ctrl+C ends the run: a hive left loaded stays so until the
// next restart, and keeps its user from logging on.
class FileHive : public UserHive {
public:
    FileHive(std::wstring name, KeyHandle key)
        : name_(std::move(name)), key_(std::move(key)), reg_(key_.Get()) {}
    ~FileHive() override {
        key_.Close();  // every handle into the hive must be closed first
        RegUnLoadKeyW(HKEY_USERS, name_.c_str());
    }
    Registry& Root() override { return reg_; }
    bool FromFile() const override { return true; }

private:
    std::wstring name_;
    KeyHandle key_;
    Win32Registry reg_;
};

bool EnablePrivilege(HANDLE token, const wchar_t* name) {
    TOKEN_PRIVILEGES tp = {};
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid)) return false;
    // Succeeds also when the privilege is not held: then the last error says so.
    return AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr) &&
           GetLastError() == ERROR_SUCCESS;
}

}  // namespace

bool Win32HiveLoader::EnablePrivileges(std::string& problem) {
    if (!privilegesTried_) {
        privilegesTried_ = true;
        HANDLE raw = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) {
            privilegeProblem_ = ErrorText(GetLastError());
        } else {
            KernelHandle token(raw);
            if (!EnablePrivilege(token.Get(), L"SeBackupPrivilege") ||
                !EnablePrivilege(token.Get(), L"SeRestorePrivilege"))
                privilegeProblem_ =
                    "the backup and restore privileges are not held: run TovraneScan elevated";
        }
    }
    problem = privilegeProblem_;
    return privilegeProblem_.empty();
}

std::unique_ptr<UserHive> Win32HiveLoader::Open(const std::string& sid,
                                                const std::string& profileDir,
                                                std::string& problem) {
    const std::wstring wsid = Widen(sid);
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_USERS, wsid.c_str(), 0, KEY_READ, &raw) == ERROR_SUCCESS)
        return std::make_unique<LoggedOnHive>(KeyHandle(raw));
    if (!EnablePrivileges(problem)) return nullptr;
    // A name of our own: HKEY_USERS\<SID> would look to Windows like the
    // user's logon.
    const std::wstring name = L"TovraneScan-" + wsid;
    const std::wstring file = Widen(profileDir + "\\NTUSER.DAT");
    LONG rc = RegLoadKeyW(HKEY_USERS, name.c_str(), file.c_str());
    if (rc != ERROR_SUCCESS) {
        problem = ErrorText(static_cast<unsigned long>(rc));
        return nullptr;
    }
    rc = RegOpenKeyExW(HKEY_USERS, name.c_str(), 0, KEY_READ, &raw);
    if (rc != ERROR_SUCCESS) {
        RegUnLoadKeyW(HKEY_USERS, name.c_str());
        problem = ErrorText(static_cast<unsigned long>(rc));
        return nullptr;
    }
    return std::make_unique<FileHive>(name, KeyHandle(raw));
}

}  // namespace plat::win32
