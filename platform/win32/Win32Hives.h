// Other users' registry hives on the real Win32 API.
#pragma once

#include "platform/UserHives.h"

namespace plat::win32 {

class Win32HiveLoader : public HiveLoader {
public:
    std::unique_ptr<UserHive> Open(const std::string& sid, const std::string& profileDir,
                                   std::string& problem) override;

private:
    // RegLoadKeyW needs the backup and restore privileges, which an elevated
    // administrator holds but has disabled: enabled once, at the first load.
    bool EnablePrivileges(std::string& problem);
    bool privilegesTried_ = false;
    std::string privilegeProblem_;
};

}  // namespace plat::win32
