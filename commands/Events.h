// The window's events in the Event Log (log/Events.h holds the IDs), beside
// its message area and Log.txt, whose lines and records stay as they are.
#pragma once

#include <string>

#include "session/Session.h"

// Adds a message-area line that reports a failure, and the error event that
// carries it.
void AddFailure(Session& s, const std::string& line);

// The folder watch moved a suspect file aside: an event for administrators.
void ReportWatchMoved(Session& s, const std::string& file, const std::string& backup);

// An unexpected error ended a command (the error box shows the same text).
void ReportCommandError(Session& s, const std::string& text);
