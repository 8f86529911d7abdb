// The registry of another local user: HKEY_USERS\<SID> while that user is
// logged on, else the user's hive file NTUSER.DAT loaded for as long as the
// hive object lives (which needs an elevated program: the backup and
// restore privileges).
#pragma once

#include <memory>
#include <string>

#include "platform/Platform.h"

namespace plat {

class UserHive {
public:
    // Unloads the hive when it was loaded from its file.
    virtual ~UserHive() = default;
    // The user's registry: paths below it as below HKEY_CURRENT_USER.
    virtual Registry& Root() = 0;
    // True when loaded from NTUSER.DAT (the user is not logged on).
    virtual bool FromFile() const = 0;
};

class HiveLoader {
public:
    virtual ~HiveLoader() = default;
    // The hive of the user with this SID and profile folder; nullptr, with
    // the reason in `problem`, when it is neither loaded nor loadable (the
    // file in use by another program, damaged, missing, no privileges).
    virtual std::unique_ptr<UserHive> Open(const std::string& sid, const std::string& profileDir,
                                           std::string& problem) = 0;
};

}  // namespace plat
