// Protection's watch: while protection is on, a file of a start-up name that
// appears in a guarded folder is moved aside at once, as the quick kill moves
// it, so that no file but a guard takes effect under a guarded name there.
// Everything here runs on the window thread; the platform's watch only tells
// what changed.
#pragma once

#include <vector>

#include "session/Session.h"

// Starts watching the record's support folder, once per folder, before its
// files are listed: a file that comes after the listing is told.
void BeginWatch(Session& s, const TCADInstallInf& record);
// With the listing the locks were taken from (null when the folder is
// missing): the files there at the start are left alone; a compiled variant
// of a guard's name that holds anything is reported ("发现\"...\",请留意.");
// each guard written is made the newest file of its name.
void WatchInstall(Session& s, TCADInstallInf& record, const std::vector<plat::DirEntry>* listing);
// The platform's watch has events waiting.
void WatchChanged(Session& s);
// The retry timer ticked.
void WatchTimer(Session& s);
// Ends every watch; the stop calls it before it releases any lock.
void StopWatch(Session& s);
