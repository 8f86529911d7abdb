// Test helper: runs the Unix program of its command line (under Wine) to its
// end and returns its exit code. The tests start Unix programs through it:
// under Wine, a Unix program started by a process that has set up its
// display leaves that process without one (no screen size, no monitors).
#include <windows.h>

#include <cstdlib>

int wmain() {
    // The command line after this program's own name.
    const wchar_t* rest = GetCommandLineW();
    const bool quoted = *rest == L'"';
    for (++rest; *rest && (quoted ? *rest != L'"' : *rest != L' '); ++rest) {
    }
    if (*rest == L'"') ++rest;
    while (*rest == L' ') ++rest;
    if (!*rest) return 2;
    wchar_t* cmd = _wcsdup(rest);  // CreateProcessW may write into it
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, cmd, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 3;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::free(cmd);
    return static_cast<int>(code);
}
