// The activity log: records gathered in LogBuffer while a command runs and
// appended to Log.txt at its end.
#pragma once

#include <string>

#include "app/MainState.h"

// Appends one record: CR LF, date and time, " : ", event, "->\"", detail, "\" ".
void AddLog(Session& s, const std::string& event, const std::string& detail);

// Appends the buffered records to the file as one group followed by CR LF.
// When the file cannot be written the records stay buffered for the next
// flush; the caller goes on either way. True when written.
bool FlushLog(Session& s, const std::string& path);
