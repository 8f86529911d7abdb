// Removable drives scanned as they are plugged in, and the undo of what such
// a scan moved: TovraneScan.exe run hidden, one at a time, in a job object
// that ends it with the program. The window waits for it in its message
// loop (no thread of its own) and is told when it has ended.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/win32/Handles.h"

class DriveScans {
public:
    // What a scan tells the window.
    class Host {
    public:
        virtual ~Host() = default;
        // Lines for the message area.
        virtual void DriveScanLines(const std::vector<std::string>& lines) = 0;
        // The tray notification of a drive's result.
        virtual void DriveScanNotify(const std::string& text) = 0;
        // "插入U盘时自动处理": the judged findings are moved aside.
        virtual bool MoveOnArrival() = 0;
    };

    // scanner: TovraneScan.exe; manifests: the folder of the automatic moves'
    // manifests (made when needed).
    DriveScans(Host& host, std::wstring scanner, std::wstring manifests);
    ~DriveScans();
    DriveScans(const DriveScans&) = delete;
    DriveScans& operator=(const DriveScans&) = delete;

    // A removable drive arrived ('E'): scanned now, or after those before it.
    void Arrived(wchar_t letter);
    // Moves back what the newest automatic move recorded; false when there
    // is no such manifest.
    bool UndoLast();
    // The running scanner's process, signalled once it has ended; null when
    // none runs.
    HANDLE Running() const { return child_.process.Get(); }
    // Called once Running() is signalled: reports, then starts the next.
    void Finished();
    // Program end: asks a running scanner to stop between two files (its
    // manifest stays whole), waits up to waitMs, then ends it.
    void Stop(DWORD waitMs);

    // The manifest of the newest automatic move, empty when there is none.
    std::wstring NewestManifest() const;

private:
    struct Job {
        wchar_t drive = 0;      // a scan of this drive, or
        std::wstring manifest;  // an undo of this manifest
    };
    struct Child {
        Job job;
        plat::win32::KernelHandle process, jobObject, stop;
        std::wstring json, output, manifest;
    };
    void StartNext();
    bool Start(const Job& job);

    Host& host_;
    std::wstring scanner_, manifests_;
    std::deque<Job> queue_;
    Child child_;
    unsigned runs_ = 0;
};
