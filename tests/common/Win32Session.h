// A session on the real Win32 platform with a recording view.
#pragma once

#include <windows.h>

#include "session/Session.h"
#include "platform/win32/Win32Platform.h"
#include "tests/common/RecordingView.h"

struct Win32Session {
    plat::win32::Win32Registry registry{HKEY_CURRENT_USER};
    plat::win32::Win32Registry machine{HKEY_LOCAL_MACHINE};
    plat::win32::Win32FileSystem files;
    plat::win32::Win32Environment env;
    plat::win32::Win32Shell shell;
    plat::win32::Win32Clock clock;
    RecordingView view;
    Session session{Services{registry, machine, files, env, shell, clock}, view};
};
