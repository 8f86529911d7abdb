// The installation report: the profiles found in the registry, listed in the
// message area.
#pragma once

#include "session/Session.h"

// Scans, then prints the versions and profiles found (the "显示 CAD信息" button).
// While protection is active it prints the records in hand without rescanning.
void InstallReport(Session& s);
