// Walking folder trees: listing with attributes and sizes, identities for
// loop detection, bounded reads, attributes and moves. Paths are absolute
// Windows paths (drive or UNC) in UTF-8, without the \\?\ prefix; the win32
// implementation adds it, so length is not limited to MAX_PATH.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// FILE_ATTRIBUTE_* bits as Windows reports them.
constexpr std::uint32_t kAttrReadOnly = 0x1;
constexpr std::uint32_t kAttrHidden = 0x2;
constexpr std::uint32_t kAttrSystem = 0x4;
constexpr std::uint32_t kAttrDirectory = 0x10;
constexpr std::uint32_t kAttrArchive = 0x20;
constexpr std::uint32_t kAttrNormal = 0x80;
constexpr std::uint32_t kAttrReparsePoint = 0x400;

enum class IoStatus {
    Ok,
    NotFound,      // the file or folder is not (or no longer) there
    AccessDenied,  // no rights, or a read-only target
    Locked,        // another program holds it without sharing
    NotAFolder,    // a folder was asked for and a file is there
    Exists,        // the target name is taken
    Failed,        // anything else
};

struct IoResult {
    IoStatus status = IoStatus::Ok;
    std::string text;  // the system's message when not Ok
    bool Ok() const { return status == IoStatus::Ok; }
    static IoResult Fail(IoStatus s, std::string t) { return {s, std::move(t)}; }
};

struct DirEntry {
    std::string name;  // the long name, never the 8.3 short one
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    // The entry's file index on the listed folder's volume, where the listing
    // gives it (for a link: the link's own, not its target's).
    bool hasIndex = false;
    std::uint64_t index = 0;
    bool IsFolder() const { return (attributes & kAttrDirectory) != 0; }
};

// What makes a folder the same folder whatever the path it is reached by.
struct FileId {
    std::uint32_t volume = 0;  // volume serial number
    std::uint64_t index = 0;   // file index on that volume
    bool operator==(const FileId& o) const { return volume == o.volume && index == o.index; }
};

// The entries of one folder, read as they are asked for.
class DirListing {
public:
    virtual ~DirListing() = default;
    // The next entry ("." and ".." are skipped); false at the end or on an error.
    virtual bool Next(DirEntry& entry) = 0;
    // After Next returned false: Ok at the end, else why the listing stopped.
    virtual IoResult Status() const = 0;
};

enum class PathKind { None, File, Folder };

class FileTree {
public:
    virtual ~FileTree() = default;
    // An absolute path for a path given by the user (relative to the current
    // folder, with "." and "..", with / for \); no trailing backslash except
    // for a drive root.
    virtual std::string FullPath(const std::string& path) = 0;
    virtual PathKind Kind(const std::string& path) = 0;
    // nullptr with the reason in result when the folder cannot be listed.
    virtual std::unique_ptr<DirListing> List(const std::string& folder, IoResult& result) = 0;
    // The identity of what the path leads to (through links).
    virtual IoResult Identity(const std::string& path, FileId& id) = 0;
    // At most max bytes from the start of the file, opened sharing read,
    // write and delete so as to disturb no other program.
    virtual IoResult ReadHead(const std::string& path, std::size_t max, std::string& bytes) = 0;
    // Attributes and size of a file or folder.
    virtual IoResult Info(const std::string& path, std::uint32_t& attributes,
                          std::uint64_t& size) = 0;
    virtual IoResult SetAttributes(const std::string& path, std::uint32_t attributes) = 0;
    // Renames a file, attributes kept. Without replace, a taken target fails
    // with Exists; with it, a file at the target is replaced in one step.
    virtual IoResult Move(const std::string& from, const std::string& to, bool replace) = 0;
    // Writes the whole file. Without replace a taken name fails with Exists.
    virtual IoResult WriteFile(const std::string& path, const std::string& bytes, bool replace) = 0;
    // Roots ("E:\") of the removable drives that hold a medium.
    virtual std::vector<std::string> RemovableDrives() = 0;
};

}  // namespace plat
