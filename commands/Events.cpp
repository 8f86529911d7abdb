#include "commands/Events.h"

#include "log/Events.h"

void AddFailure(Session& s, const std::string& line) {
    s.View.AddMessage(line);
    events::Report(s.Sys.Events, events::kFailure, {line});
}

void ReportWatchMoved(Session& s, const std::string& file, const std::string& backup) {
    events::Report(s.Sys.Events, events::kWatchMoved, {file, backup});
}

void ReportCommandError(Session& s, const std::string& text) {
    events::Report(s.Sys.Events, events::kCommandError, {text});
}
