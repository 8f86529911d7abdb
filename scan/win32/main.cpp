// TovraneScan.exe: the console entry of the drawing-folder scanner.
#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "platform/win32/Wide.h"
#include "platform/win32/Win32Console.h"
#include "platform/win32/Win32Hives.h"
#include "platform/win32/Win32Platform.h"
#include "scan/Scanner.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(plat::win32::Narrow(argv[i]));

    // Every operation on a file found uses the exact path its listing gave.
    plat::win32::Win32Files files(plat::PathRule::Exact);
    plat::win32::Win32Registry currentUser(HKEY_CURRENT_USER);
    // Read only, for the install folders: the 64-bit view, where a 32-bit
    // program finds a 64-bit AutoCAD, and a 32-bit install below WOW6432Node.
    plat::win32::Win32Registry localMachine(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
    plat::win32::Win32Environment env;
    plat::win32::Win32Shell shell;
    plat::win32::Win32Clock clock;
    plat::win32::Win32Console console;
    plat::win32::Win32EventLog events;
    plat::win32::Win32HiveLoader hives;
    scan::ScanServices sys{files,   currentUser, env,          shell, clock,
                           console, events,      localMachine, hives};
    int code;
    try {
        code = scan::RunScanner(args, sys);
    } catch (const std::exception& e) {
        sys.Line(std::string("error: ") + e.what());
        code = scan::kExitFailed;
    }
    console.Finished();
    return code;
}
