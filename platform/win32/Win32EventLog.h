// The Event Log on the real Win32 API: the event source "Tovrane" of the
// Application log.
#pragma once

#include "platform/EventLog.h"
#include "platform/win32/Handles.h"

namespace plat::win32 {

class Win32EventLog : public EventLog {
public:
    void Report(EventType type, std::uint32_t id, const std::vector<std::string>& inserts) override;

private:
    // Opened at the first event, so that a start writes nothing and waits
    // for no service; a source that cannot be opened is tried again at the
    // next event.
    EventSourceHandle source_;
};

}  // namespace plat::win32
