// Files read ahead on a thread of their own while the caller judges the ones
// read: a sweep then takes about as long as its reads alone (what any reader
// of the files pays) or as its judging, whichever is longer, not both. Until
// every file is handed out (or the reader is gone), only its thread touches
// the files, so the caller must not use the file services meanwhile.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"

namespace scan {

// What was read of one file: the whole up to bound, else its first and last
// slice bytes.
struct FileBytes {
    std::string path;
    std::uint64_t size = 0;
    std::string head;  // the whole file when size <= bound
    std::string tail;  // the last slice, when the file is larger
    plat::IoResult result;
};

class ReadAhead {
public:
    // At most this much is held read and not yet taken.
    static constexpr std::size_t kHeld = 32u * 1024 * 1024;

    ReadAhead(plat::Files& files, std::vector<std::string> paths, std::uint64_t bound,
              std::size_t slice);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next file, in the order given; false after the last.
    bool Next(FileBytes& out);

private:
    void Run();
    FileBytes Read(const std::string& path);

    plat::Files& files_;
    const std::vector<std::string> paths_;
    const std::uint64_t bound_;
    const std::size_t slice_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<FileBytes> ready_;
    std::size_t held_ = 0;
    std::size_t taken_ = 0;
    bool stop_ = false;
    std::thread thread_;  // last: it starts once everything else is made
};

}  // namespace scan
