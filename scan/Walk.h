// The walk through folder trees: each folder once, depth first, the files of
// a folder before its sub-folders, both in the order the listing gives them.
// It holds the path being walked and the identities of the folders seen, not
// the tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "scan/Rules.h"

namespace scan {

// Folder identities seen so far, in an open-addressing table of 16 bytes a slot.
class FileIdSet {
public:
    // False when the identity was there already.
    bool Insert(const plat::FileId& id);
    std::size_t Size() const { return size_; }

private:
    struct Slot {
        std::uint32_t volume;
        std::uint32_t used;
        std::uint64_t index;
    };
    void Grow();
    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

struct Finding {
    std::string path;
    std::uint64_t size = 0;
    std::uint32_t attributes = 0;
    Judgement judgement;
    std::uint32_t headCrc = 0;  // CRC-32 of the first kHeadBytes
    std::string note;           // why the content was not judged, or not all of it
};

struct WalkCounts {
    std::uint64_t folders = 0;  // folders listed
    std::uint64_t files = 0;
    std::uint64_t findings = 0;
    std::uint64_t errors = 0;
};

// What the walk tells its caller, as it happens.
struct WalkEvents {
    // A finding, once the listing of its folder is closed.
    std::function<void(const Finding&)> finding;
    // A folder or file that could not be read; the walk goes on.
    std::function<void(const std::string& path, const std::string& problem)> error;
    // A folder reached again (through a link): not walked twice.
    std::function<void(const std::string& path)> revisit;
    // A link (symbolic link, junction, mount point) that leads out of the
    // roots of the run or onto another volume: not followed.
    std::function<void(const std::string& path, const std::string& target)> notFollowed;
    // Called every few entries, to show progress.
    std::function<void(const WalkCounts&)> tick;
};

class Walker {
public:
    Walker(plat::Files& files, plat::Console& console, WalkEvents events)
        : files_(files), console_(console), events_(std::move(events)) {}

    // The roots of the run: a link inside them is followed only when it
    // leads to a folder inside one of them, on the link's own volume.
    void SetRoots(const std::vector<std::string>& roots);
    // Walks the tree of a folder. False when the path cannot be walked at all.
    bool Walk(const std::string& root);
    bool Interrupted() const { return stopped_; }
    const WalkCounts& Counts() const { return counts_; }

private:
    struct SubFolder {
        std::string name;
        bool known;  // index is its identity on the folder's volume
        std::uint64_t index;
        bool link;
    };
    struct Frame {
        std::string path;
        std::uint32_t volume = 0;
        std::vector<SubFolder> folders;  // still to visit
        std::size_t next = 0;
    };
    // Lists the folder and checks its files; false when it is not to be
    // descended. known is its identity when its parent's listing gave it.
    bool Enter(const std::string& folder, const plat::FileId* known, Frame& frame);
    bool CheckFile(const std::string& path, const plat::DirEntry& entry, Finding& out);
    // Whether the link at path stays inside the roots and on this volume.
    bool Follow(const std::string& path, std::uint32_t volume);
    void Error(const std::string& path, const std::string& problem);
    bool StopAsked();

    plat::Files& files_;
    plat::Console& console_;
    WalkEvents events_;
    FileIdSet seen_;
    std::vector<std::string> roots_;  // where the roots lead, upper-cased
    WalkCounts counts_;
    bool stopped_ = false;
    unsigned ticks_ = 0;
};

using plat::ChildPath;
using plat::Describe;

}  // namespace scan
