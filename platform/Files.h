// Files and folders: the one interface through which every program reaches
// them. The win32 implementation lives in platform/win32, an in-memory one
// for tests in platform/memory. Paths are Windows paths in UTF-8; what a path
// names depends on the rule the implementation was made with (PathRule).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// How a path names a file, stated once by each program when it makes its
// file services.
enum class PathRule {
    // As Windows reads a path it is given: "." and ".." are resolved, "/"
    // stands for "\", a name loses a trailing dot, the last one its trailing
    // dots and spaces. This is how AutoCAD finds its files, so guards and
    // suspects are named this way.
    Windows,
    // Every name exactly as written (Windows' \\?\ form): a path made of the
    // names a listing gave reaches that very entry, whatever its name ends in
    // and however long the path is.
    Exact,
};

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

// The outcome of an operation: Ok, or why it failed in the system's words.
struct IoResult {
    IoStatus status = IoStatus::Ok;
    std::string text;  // the system's message when not Ok
    bool Ok() const { return status == IoStatus::Ok; }
    static IoResult Fail(IoStatus s, std::string t) { return {s, std::move(t)}; }
};

// The reason of a failure as a report shows it: the system's text, or a
// plain word for the status when there is none.
std::string Describe(const IoResult& result);

struct DirEntry {
    std::string name;  // the long name, never the 8.3 short one
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    std::uint64_t writeTime = 0;  // last write, as FileInfo::writeTime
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

struct FileInfo {
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    std::uint64_t writeTime = 0;  // last write, in 100 ns units since 1601 (FILETIME)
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

// A file open for reading.
class FileReader {
public:
    virtual ~FileReader() = default;
    virtual std::uint64_t Size() const = 0;
    // Up to max bytes from offset (fewer at the end of the file, as far as
    // it reached when it was opened).
    virtual IoResult Read(std::uint64_t offset, std::size_t max, std::string& bytes) = 0;
};

// What an open for reading lets others do meanwhile.
enum class Share {
    // Others may read, write, rename and delete: a reader that disturbs no
    // other program (the scanner).
    All,
    // Others may only read: the reader sees a stable file, and fails on one
    // that another program holds open for writing.
    ReadOnly,
};

enum class PathKind { None, File, Folder };

class Files;

// A file held open for reading that denies others write, delete and rename.
// Move-only; the destructor closes it.
class FileLock {
public:
    FileLock() = default;
    FileLock(Files* owner, std::intptr_t handle) : owner_(owner), handle_(handle) {}
    FileLock(FileLock&& other) noexcept { *this = std::move(other); }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { Close(); }

    bool Valid() const { return owner_ != nullptr; }
    // Closing a lock that holds nothing does nothing and reports false.
    bool Close();

private:
    Files* owner_ = nullptr;
    std::intptr_t handle_ = 0;
};

class Files {
public:
    virtual ~Files() = default;

    // An absolute path for a path given by the user (relative to the current
    // folder, with "." and "..", with / for \); no trailing backslash except
    // for a drive root.
    virtual std::string FullPath(const std::string& path) = 0;
    virtual PathKind Kind(const std::string& path) = 0;
    bool FileExists(const std::string& path) { return Kind(path) == PathKind::File; }
    bool DirExists(const std::string& path) { return Kind(path) == PathKind::Folder; }
    virtual IoResult Info(const std::string& path, FileInfo& info) = 0;
    virtual IoResult SetAttributes(const std::string& path, std::uint32_t attributes) = 0;
    // Sets the file's last write time (FileInfo::writeTime units). Changing
    // it is not writing: a file others hold open deny-write takes it too.
    virtual IoResult SetWriteTime(const std::string& path, std::uint64_t writeTime) = 0;
    // The identity of what the path leads to (through links).
    virtual IoResult Identity(const std::string& path, FileId& id) = 0;
    // The absolute path of what the path leads to, every link along it
    // resolved (drive or UNC form, no \\?\ prefix).
    virtual IoResult FinalPath(const std::string& path, std::string& final) = 0;
    // nullptr with the reason in result when the folder cannot be listed.
    virtual std::unique_ptr<DirListing> List(const std::string& folder, IoResult& result) = 0;
    // Roots ("E:\") of the removable drives that hold a medium.
    virtual std::vector<std::string> RemovableDrives() = 0;

    // nullptr with the reason in result when the file cannot be opened.
    virtual std::unique_ptr<FileReader> OpenRead(const std::string& path, Share share,
                                                 IoResult& result) = 0;
    // At most max bytes from the start of the file, shared with everyone.
    IoResult ReadHead(const std::string& path, std::size_t max, std::string& bytes);
    // The first byte of the file, -1 when it is empty; opened sharing read
    // only, so that a file held open for writing fails.
    IoResult ReadFirstByte(const std::string& path, int& byte);

    // Writes the whole file. Without replace a name that is taken fails with
    // Exists and changes nothing.
    virtual IoResult WriteFile(const std::string& path, const std::string& bytes, bool replace) = 0;
    // Appends the bytes, creating the file when missing. A file that does not
    // end in a line break gets CR LF first, so that the bytes start a line.
    // Either all of it is written or the file is left as it was.
    virtual IoResult AppendLine(const std::string& path, const std::string& bytes) = 0;
    // True when the file could be appended to: it exists and opens for
    // writing, or it is missing and could be created (nothing is left behind).
    virtual bool CanAppend(const std::string& path) = 0;
    // Creates the folder and any missing parents; Ok when it exists after.
    virtual IoResult CreateDirs(const std::string& path) = 0;
    virtual IoResult Delete(const std::string& path) = 0;
    // Renames a file, attributes kept. Without replace, a taken target fails
    // with Exists; with it, a file at the target is replaced in one step.
    virtual IoResult Move(const std::string& from, const std::string& to, bool replace) = 0;
    // Puts the file replacement (in target's folder) in target's place in one
    // step: target then holds replacement's bytes with target's attributes
    // (read-only included), and target's old file is at backup (a free name
    // in the same folder) with its attributes. On failure both files are
    // where they were: Locked when another program holds target open.
    virtual IoResult Replace(const std::string& target, const std::string& replacement,
                             const std::string& backup) = 0;
    // Opens an existing file for reading, sharing read access only. Returns
    // an invalid lock when the open fails.
    virtual FileLock OpenDenyWrite(const std::string& path) = 0;

    // Text files hold code page 936 (GBK): text is UTF-8 here and encoded on
    // its way to the disk, in this one place.
    virtual std::string EncodeText(const std::string& utf8) = 0;
    virtual std::string DecodeText(const std::string& bytes) = 0;
    // The whole file as text, read as ReadFirstByte opens it.
    IoResult ReadText(const std::string& path, std::string& text);
    IoResult WriteText(const std::string& path, const std::string& text, bool replace) {
        return WriteFile(path, EncodeText(text), replace);
    }
    IoResult AppendText(const std::string& path, const std::string& text) {
        return AppendLine(path, EncodeText(text));
    }

protected:
    friend class FileLock;
    virtual bool CloseLock(std::intptr_t handle) = 0;
};

}  // namespace plat
