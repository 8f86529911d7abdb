// The events both programs write to the Windows Event Log (source "Tovrane",
// Application log), beside the records of Log.txt. Each ID is stable: the
// message table res/Messages.mc holds its text in English and Chinese, and
// administrators filter on it (the README's table, deploy/). A message's
// inserts %1, %2, ... are the strings an event carries, in this order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/EventLog.h"

namespace events {

enum Id : std::uint32_t {
    // The window.
    kProtectionStarted = 1000,  // profiles, guard files written, files locked
    kProtectionStopped = 1001,  // profiles, guard files removed
    kForeignGuardName = 1002,   // a file of a guard's name that Tovrane did not write
    kWatchMoved = 1003,         // the folder watch moved a file aside: file, backup
    kQuickKillMoved = 1010,     // count, paths listed, how many listed
    kQuickKillNothing = 1011,
    kRestored = 1020,  // count, paths listed, how many listed
    kRestoreNothing = 1021,
    // The scanner: one summary a run, then one event per finding, capped.
    kScanClean = 1100,          // the summary's eight inserts (ScanSummary)
    kScanFindings = 1101,       // the same
    kScanFailed = 1102,         // the same
    kScanFinding = 1110,        // path, verdict, rule, size
    kScanMoved = 1111,          // path, backup, verdict, rule
    kScanNotMoved = 1112,       // path, reason
    kScanRepaired = 1120,       // file, what was done, where the original is kept
    kScanRepairFailed = 1121,   // file or Startup Suite, reason
    kScanSuiteRepaired = 1122,  // Startup Suite, the entries taken out, manifest
    // Failures.
    kFailure = 1900,       // the message-area line that reports it
    kCommandError = 1901,  // an unexpected error that ended a command: its text
};

struct Definition {
    Id id;
    plat::EventType type;
    int inserts;  // how many the message uses: %1 to %inserts
};

inline constexpr Definition kEvents[] = {
    {kProtectionStarted, plat::EventType::Information, 3},
    {kProtectionStopped, plat::EventType::Information, 2},
    {kForeignGuardName, plat::EventType::Warning, 1},
    {kWatchMoved, plat::EventType::Warning, 2},
    {kQuickKillMoved, plat::EventType::Warning, 3},
    {kQuickKillNothing, plat::EventType::Information, 0},
    {kRestored, plat::EventType::Information, 3},
    {kRestoreNothing, plat::EventType::Information, 0},
    {kScanClean, plat::EventType::Information, 8},
    {kScanFindings, plat::EventType::Warning, 8},
    {kScanFailed, plat::EventType::Error, 8},
    {kScanFinding, plat::EventType::Warning, 4},
    {kScanMoved, plat::EventType::Warning, 4},
    {kScanNotMoved, plat::EventType::Error, 2},
    {kScanRepaired, plat::EventType::Warning, 3},
    {kScanRepairFailed, plat::EventType::Error, 2},
    {kScanSuiteRepaired, plat::EventType::Warning, 3},
    {kFailure, plat::EventType::Error, 1},
    {kCommandError, plat::EventType::Error, 1},
};

// The definition of an ID; nullptr for one that is not in the table.
const Definition* Find(std::uint32_t id);

// Writes the event with the type of its definition.
void Report(plat::EventLog& log, Id id, const std::vector<std::string>& inserts);

// At most this many paths go into one event, and at most this many findings
// of a scan get an event of their own: the Event Log keeps a message to
// about 32,000 characters, and a run with thousands of findings would push
// everything else out of the Application log.
constexpr std::size_t kListCap = 100;

// The first kListCap paths, one a line (CR LF between them).
std::string PathList(const std::vector<std::string>& paths);

}  // namespace events
