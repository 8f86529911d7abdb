// The Windows Event Log as the programs write to it: one event source,
// "Tovrane", in the Application log. The texts of the events live in the
// message table both programs carry (res/Messages.mc); an event names its
// message by a stable ID and fills the message's %1, %2, ... with its inserts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class EventType { Information, Warning, Error };

class EventLog {
public:
    virtual ~EventLog() = default;
    // Best effort: an event that cannot be written is dropped without a word,
    // as the command that reports it goes on either way.
    virtual void Report(EventType type, std::uint32_t id,
                        const std::vector<std::string>& inserts) = 0;
};

// Writes nothing: where what is measured or tested is not the Event Log.
class NullEventLog : public EventLog {
public:
    void Report(EventType, std::uint32_t, const std::vector<std::string>&) override {}
};

}  // namespace plat
