/*
 * Reads a list of files on a background thread while the caller takes them one at a time in the
 * given order. The constructor starts the thread, which runs Run: each file is read into a
 * FileBytes, pushed onto ready_, and its bytes are added to held_. Next waits for the front of
 * ready_, pops it, subtracts its bytes and counts it in taken_. One condition variable, changed_,
 * wakes both sides. The destructor sets stop_ and joins the thread.
 */
#include "scan/ReadAhead.h"

namespace scan {

ReadAhead::ReadAhead(plat::Files& files, std::vector<std::string> paths, std::uint64_t bound,
                     std::size_t slice)
    : files_(files), paths_(std::move(paths)), bound_(bound), slice_(slice), thread_([this] {
          Run();
      }) {}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

FileBytes ReadAhead::Read(const std::string& path) {
    FileBytes b;
    b.path = path;
    std::unique_ptr<plat::FileReader> file = files_.OpenRead(path, plat::Share::All, b.result);
    if (!file) return b;
    b.size = file->Size();
    if (b.size <= bound_) {
        b.result = file->Read(0, static_cast<std::size_t>(b.size), b.head);
        return b;
    }
    b.result = file->Read(0, slice_, b.head);
    // The tail is read only when the head read succeeded, so result reports the first read that
    // failed.
    if (b.result.Ok()) b.result = file->Read(b.size - slice_, slice_, b.tail);
    return b;
}

void ReadAhead::Run() {
    for (const std::string& path : paths_) {
        {
            // Wait for room, but never with nothing held: one large file goes alone.
            std::unique_lock<std::mutex> lock(mutex_);
            // Accepting an empty ready_ lets a file larger than kHeld through when nothing else is
            // waiting.
            changed_.wait(lock, [&] { return stop_ || held_ < kHeld || ready_.empty(); });
            if (stop_) return;
        }
        FileBytes b = Read(path);
        std::lock_guard<std::mutex> lock(mutex_);
        held_ += b.head.size() + b.tail.size();
        ready_.push_back(std::move(b));
        changed_.notify_all();
    }
}

bool ReadAhead::Next(FileBytes& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Once every path has been handed out, this returns false without waiting, because the reader
    // pushes one FileBytes per path.
    if (taken_ == paths_.size()) return false;
    changed_.wait(lock, [&] { return !ready_.empty(); });
    out = std::move(ready_.front());
    ready_.pop_front();
    held_ -= out.head.size() + out.tail.size();
    ++taken_;
    // This wakes the reader if it is waiting for room under kHeld.
    changed_.notify_all();
    return true;
}

}  // namespace scan
