// The frame the quick kill and the restore share.
#pragma once

#include "log/Events.h"
#include "session/Session.h"

// Says "目前处于保护状态,无法操作." when protection is active; true then.
bool RefusedWhileProtected(Session& s);

// What one run says and records.
struct CleanupTexts {
    const char* beginEvent;
    const char* totalBefore;  // the message: totalBefore, the count, totalAfter
    const char* totalAfter;
    const char* totalEvent;   // the record: the count, then this
    const char* noneMessage;  // when nothing was handled
    const char* noneEvent;
    const char* finishEvent;
    events::Id movedId;  // the Event Log's: count, the files moved, how many listed
    events::Id noneId;
};

// Empties the processed-folder set, records the begin, hands each record of
// the last scan to handle (which returns how many files it handled), says and
// records the total, records the end and writes the log; the event says the
// total and names the files the handler put in State.HandledFiles.
void RunOverInstalls(Session& s, const CleanupTexts& texts,
                     int (*handle)(Session&, const TCADInstallInf&));
