// A session on the real Win32 platform with a recording view.
#pragma once

#include "platform/win32/Win32Platform.h"
#include "session/Session.h"
#include "tests/common/RecordingView.h"

struct Win32Session {
    plat::win32::Win32Services sys;
    RecordingView view;
    Session session{Services{sys.CurrentUser, sys.LocalMachine, sys.MachinePolicies, sys.Files,
                             sys.Env, sys.Shell, sys.Clock, sys.Events},
                    view};
};
