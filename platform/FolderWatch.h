// Change notifications of folders: each watch reports the entries added,
// removed, renamed and written in one folder (not in its sub-folders). The
// win32 implementation lives in platform/win32, one with injected events for
// tests in platform/memory.
#pragma once

#include <string>
#include <vector>

#include "platform/Files.h"

namespace plat {

struct FolderEvent {
    enum class Kind {
        Entry,     // an entry changed: added, written, renamed to or away from name
        Overflow,  // more changed than could be told: what changed is not known
        Lost,      // the folder can no longer be watched (deleted, gone from the network)
    };
    int watch = 0;  // the id Watch gave
    Kind kind = Kind::Entry;
    std::string name;   // Entry: the entry's name
    bool gone = false;  // Entry: it was removed or renamed away
    IoResult why;       // Lost: the system's reason
};

class FolderWatch {
public:
    virtual ~FolderWatch() = default;
    // Starts watching the folder; its id (above 0), or 0 with the reason.
    virtual int Watch(const std::string& folder, IoResult& result) = 0;
    // Ends one watch: no event of it is reported after this returns.
    virtual void Unwatch(int watch) = 0;
    // Ends every watch; nothing of them is reported or waiting after it returns.
    virtual void StopAll() = 0;
    // The events reported since the last call, in order. The owner is told
    // on its own thread that some are waiting (a window message).
    virtual std::vector<FolderEvent> Take() = 0;
};

}  // namespace plat
