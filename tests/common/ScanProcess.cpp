#include "tests/common/ScanProcess.h"

#include "platform/Text.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"

namespace e2e {

using plat::win32::Widen;

ScanResult RunScan(const std::string& args, const std::string& workDir) {
    ScanResult r;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE readPipe = nullptr, writePipe = nullptr;
    if (!CreatePipe(&readPipe, &writePipe, &sa, 0)) return r;
    plat::win32::KernelHandle readEnd(readPipe), writeEnd(writePipe);
    SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = writeEnd.Get();
    std::wstring cmd = L"\"" + Widen(BinDir() + "TovraneScan.exe") + L"\" " + Widen(args);
    PROCESS_INFORMATION pi = {};
    const std::wstring dir = Widen(workDir);
    const BOOL started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE,
                                        DETACHED_PROCESS, nullptr, dir.c_str(), &si, &pi);
    writeEnd.Close();
    if (started) {
        const plat::win32::KernelHandle process(pi.hProcess), thread(pi.hThread);
        char buf[4096];
        DWORD got = 0;
        while (ReadFile(readEnd.Get(), buf, sizeof buf, &got, nullptr) && got > 0)
            r.raw.append(buf, got);
        WaitForSingleObject(process.Get(), 60000);
        GetExitCodeProcess(process.Get(), &r.code);
    }
    r.lines = text::SplitLines(plat::win32::FromGbk(r.raw));
    return r;
}

}  // namespace e2e
