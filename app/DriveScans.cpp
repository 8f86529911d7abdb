#include "app/DriveScans.h"

#include <cstdio>

#include "platform/Text.h"
#include "platform/win32/Wide.h"
#include "scan/DriveReport.h"
#include "scan/JsonValue.h"
#include "scan/Services.h"

using plat::win32::FileHandle;
using plat::win32::KernelHandle;
using plat::win32::Narrow;
using plat::win32::Widen;

namespace {

std::string ReadAll(const std::wstring& path) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string bytes;
    if (!file.Valid()) return bytes;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(file.Get(), buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
    return bytes;
}

std::wstring TempFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    return n ? std::wstring(buf, n) : std::wstring(L".\\");
}

std::wstring Stamp() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t buf[32];
    std::swprintf(buf, 32, L"%04u%02u%02u-%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    return buf;
}

}  // namespace

DriveScans::DriveScans(Host& host, std::wstring scanner, std::wstring manifests)
    : host_(host), scanner_(std::move(scanner)), manifests_(std::move(manifests)) {}

DriveScans::~DriveScans() { Stop(5000); }

void DriveScans::Arrived(wchar_t letter) {
    // One scan of a drive at a time: a drive already waiting is not queued
    // twice (a letter that comes back while its scan runs is scanned after).
    for (const Job& j : queue_)
        if (j.drive == letter) return;
    queue_.push_back(Job{letter, {}});
    if (!Running()) StartNext();
}

bool DriveScans::UndoLast() {
    const std::wstring manifest = NewestManifest();
    if (manifest.empty()) return false;
    queue_.push_back(Job{0, manifest});
    if (!Running()) StartNext();
    return true;
}

std::wstring DriveScans::NewestManifest() const {
    WIN32_FIND_DATAW data;
    plat::win32::FindHandle find(FindFirstFileW((manifests_ + L"\\USB-*.txt").c_str(), &data));
    if (!find.Valid()) return std::wstring();
    std::wstring newest;
    ULARGE_INTEGER best = {};
    do {
        // "*.txt" may also match by a short name; undone manifests end
        // ".undone".
        const std::wstring name = data.cFileName;
        if (name.size() < 4 || _wcsicmp(name.c_str() + name.size() - 4, L".txt") != 0) continue;
        const ULARGE_INTEGER t{
            {data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime}};
        if (newest.empty() || t.QuadPart >= best.QuadPart) {
            best = t;
            newest = manifests_ + L"\\" + data.cFileName;
        }
    } while (FindNextFileW(find.Get(), &data));
    return newest;
}

void DriveScans::StartNext() {
    while (!queue_.empty() && !Running()) {
        const Job job = queue_.front();
        queue_.pop_front();
        if (!Start(job)) {
            const std::string what =
                job.drive ? "U盘 " + Narrow(std::wstring(1, job.drive)) + ": " : std::string();
            host_.DriveScanLines({what + "无法启动扫描程序TovraneScan.exe"});
        }
    }
}

bool DriveScans::Start(const Job& job) {
    ++runs_;
    const std::wstring tag =
        L"Tovrane-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(runs_);
    child_ = Child();
    child_.job = job;
    child_.output = TempFolder() + tag + L".txt";
    // The scanner stops, as on Ctrl+C, once this is set.
    child_.stop = KernelHandle(CreateEventW(nullptr, TRUE, FALSE, (tag + L"-stop").c_str()));
    std::wstring cmd = L"\"" + scanner_ + L"\" ";
    if (job.drive) {
        child_.json = TempFolder() + tag + L".json";
        cmd += std::wstring(1, job.drive) + L":\\ --json \"" + child_.json + L"\"";
        if (host_.MoveOnArrival()) {
            CreateDirectoryW(manifests_.substr(0, manifests_.rfind(L'\\')).c_str(), nullptr);
            CreateDirectoryW(manifests_.c_str(), nullptr);
            child_.manifest = manifests_ + L"\\USB-" + std::wstring(1, job.drive) + L"-" + Stamp() +
                              L"-" + std::to_wstring(runs_) + L".txt";
            cmd += L" --move-aside --judged-only --manifest \"" + child_.manifest + L"\"";
        }
    } else {
        cmd += L"--undo \"" + job.manifest + L"\"";
    }
    cmd += L" --lang zh --stop-event " + tag + L"-stop";

    // Its output goes to a file (read for an undo's lines). No console: one
    // would set the code page of what it writes.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    FileHandle out(CreateFileW(child_.output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    // The scanner never outlives the program: its job ends it when the last
    // handle to the job closes.
    child_.jobObject = KernelHandle(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (child_.jobObject.Valid())
        SetInformationJobObject(child_.jobObject.Get(), JobObjectExtendedLimitInformation, &limits,
                                sizeof limits);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    si.hStdOutput = si.hStdError = out.Get();
    PROCESS_INFORMATION pi = {};
    if (!out.Valid() || !child_.stop.Valid() ||
        !CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE,
                        DETACHED_PROCESS | CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
        child_ = Child();
        return false;
    }
    child_.process = KernelHandle(pi.hProcess);
    const KernelHandle thread(pi.hThread);
    if (child_.jobObject.Valid()) AssignProcessToJobObject(child_.jobObject.Get(), pi.hProcess);
    ResumeThread(thread.Get());
    return true;
}

void DriveScans::Finished() {
    if (!Running()) return;
    DWORD code = 2;
    GetExitCodeProcess(child_.process.Get(), &code);
    const Job job = child_.job;
    if (job.drive) {
        scan::JsonValue report;
        std::string why;
        if (!scan::ParseJson(ReadAll(child_.json), report, why)) report = scan::JsonValue();
        const scan::DriveReport r = scan::DescribeDriveScan(
            Narrow(std::wstring(1, job.drive)) + ":", report, static_cast<int>(code));
        host_.DriveScanLines(r.lines);
        host_.DriveScanNotify(r.notification);
        // A manifest of no move is no use to the undo: it goes. Without a
        // report (the scanner ended before writing it) it stays for the undo.
        if (r.manifest.empty() && !child_.manifest.empty() &&
            report.kind == scan::JsonValue::Kind::Object)
            DeleteFileW(child_.manifest.c_str());
        DeleteFileW(child_.json.c_str());
    } else {
        // The undo's own lines, in Chinese; without a console it wrote code
        // page 936.
        std::vector<std::string> lines =
            text::SplitLines(plat::win32::FromGbk(ReadAll(child_.output)));
        lines.insert(lines.begin(), "撤销上次U盘处理: " + Narrow(job.manifest));
        host_.DriveScanLines(lines);
        // Every file back: the manifest is kept, as undone, and the undo
        // goes on to the one before it.
        if (code == scan::kExitNothingFound)
            MoveFileExW(job.manifest.c_str(), (job.manifest + L".undone").c_str(),
                        MOVEFILE_REPLACE_EXISTING);
    }
    DeleteFileW(child_.output.c_str());
    child_ = Child();
    StartNext();
}

void DriveScans::Stop(DWORD waitMs) {
    queue_.clear();
    if (!Running()) return;
    SetEvent(child_.stop.Get());
    if (WaitForSingleObject(child_.process.Get(), waitMs) != WAIT_OBJECT_0 &&
        child_.jobObject.Valid())
        TerminateJobObject(child_.jobObject.Get(), 2);
    DeleteFileW(child_.json.c_str());
    DeleteFileW(child_.output.c_str());
    child_ = Child();
}
