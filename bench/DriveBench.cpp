// A USB stick of 20,000 files plugged in: the time from the arrival message
// to the real Tovrane.exe's report of it, against TovraneScan.exe run alone
// on the same drive as the program runs it, rounds interleaved in one run
// (medians compared); and the window's answer to clicks while such a scan
// runs (median and worst).
// The stick is the test prefix's removable drive R:.
#include <windows.h>
#include <dbt.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"

using plat::win32::KernelHandle;
using plat::win32::Widen;
using Clock = std::chrono::steady_clock;

namespace {

const int kFolders = 100, kFilesEach = 200, kViruses = 5, kRounds = 15;
const char* const kSummary = "U盘 R: 发现 ";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double At(std::vector<double> v, double fraction) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(fraction * static_cast<double>(v.size())))];
}

// Drawings and, in every tenth slot, an AutoLISP file; a few viruses. Made
// from the Unix side, which is much faster than through Wine.
bool MakeStick() {
    const std::string script =
        "rm -rf ./p[0-9]* && for d in $(seq 1 " + std::to_string(kFolders) +
        "); do mkdir p$d && for f in $(seq 1 " + std::to_string(kFilesEach) +
        "); do if [ $((f % 10)) = 0 ]; then echo '(defun c:t () (princ))' > p$d/t$f.lsp;"
        " else echo AC1024 > p$d/d$f.dwg; fi; done; done; for v in $(seq 1 " +
        std::to_string(kViruses) +
        "); do printf '(vl-file-copy (findfile \"acaddoc.lsp\") (strcat (getvar \"dwgprefix\")"
        " \"acaddoc.lsp\"))' > p$v/acaddoc.lsp; done";
    return e2e::RunShellIn("R:\\", script, std::chrono::seconds(120));
}

// The scanner as the window starts it: no console, its output in a file.
double ScannerAlone(const std::string& json) {
    const std::wstring out = Widen(json + ".txt");
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    const plat::win32::FileHandle file(CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                   &inherit, CREATE_ALWAYS,
                                                   FILE_ATTRIBUTE_TEMPORARY, nullptr));
    std::wstring cmd =
        Widen("\"" + e2e::BinDir() + "TovraneScan.exe\" R:\\ --json \"" + json + "\" --lang zh");
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = file.Get();
    PROCESS_INFORMATION pi = {};
    const auto start = Clock::now();
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                        nullptr, &si, &pi))
        return -1;
    const KernelHandle process(pi.hProcess), thread(pi.hThread);
    WaitForSingleObject(process.Get(), INFINITE);
    const double ms = Ms(Clock::now() - start);
    DeleteFileW(Widen(json).c_str());
    DeleteFileW(out.c_str());
    return ms;
}

void PlugIn(HWND window) {
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << ('R' - 'A');
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                        reinterpret_cast<LPARAM>(&volume), SMTO_NORMAL, 5000, &result);
}

size_t Summaries(e2e::App& app) {
    size_t n = 0;
    for (const std::string& line : app.Messages()) n += line.rfind(kSummary, 0) == 0;
    return n;
}

// From the arrival message to the drive's summary line (the notification is
// shown with it). With clicks, a button is clicked every 20 ms meanwhile and
// each click's time until the window has handled it kept.
double Arrival(e2e::App& app, std::vector<double>* clicks) {
    const size_t before = Summaries(app);
    const HWND button = e2e::FindChild(app.Window(), "显示 CAD信息");
    const auto start = Clock::now();
    PlugIn(app.Window());
    for (;;) {
        if (clicks) {
            const auto t = Clock::now();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &result);
            clicks->push_back(Ms(Clock::now() - t));
            Sleep(20);
        } else {
            Sleep(5);
        }
        if (Summaries(app) > before) return Ms(Clock::now() - start);
        if (Clock::now() - start > std::chrono::minutes(5)) return -1;
    }
}

}  // namespace

int main() {
    if (GetDriveTypeW(L"R:\\") != DRIVE_REMOVABLE) {
        std::printf("no removable drive R: (the prefix of scripts/wine-env.sh has one)\n");
        return 1;
    }
    if (!MakeStick()) {
        std::printf("could not make the stick\n");
        return 1;
    }
    const std::string work = e2e::TempFolder("tovrane-drive-bench");
    e2e::ClearStoredOptions();
    e2e::App::Options options;
    options.workDir = work;
    e2e::App app(options);
    app.Window();

    std::vector<double> alone, arrival, withClicks, clicks;
    for (int round = 0; round < kRounds; ++round) {
        alone.push_back(ScannerAlone(work + "\\alone.json"));
        arrival.push_back(Arrival(app, nullptr));
        withClicks.push_back(Arrival(app, &clicks));
    }
    const double a = At(alone, 0.5), b = At(arrival, 0.5);
    std::printf("stick of %d files, %d rounds, medians\n", kFolders * kFilesEach + kViruses,
                kRounds);
    std::printf("  scanner alone            %8.0f ms\n", a);
    std::printf("  arrival to notification  %8.0f ms   ratio %.2fx (aim <= 1.2x) %s\n", b, b / a,
                b / a <= 1.2 ? "ok" : "OVER");
    std::printf("  the same, clicked        %8.0f ms   ratio %.2fx\n", At(withClicks, 0.5),
                At(withClicks, 0.5) / a);
    const double median = At(clicks, 0.5), worst = At(clicks, 1.0);
    std::printf("  clicks during the scan   %zu, median %.1f ms, worst %.1f ms (aim < 100 ms) %s\n",
                clicks.size(), median, worst, worst < 100 ? "ok" : "OVER");
    e2e::RemoveTree(work);
    return 0;
}
