// Files and folders on the real Win32 API (wide functions only).
#pragma once

#include <windows.h>

#include "platform/Files.h"

namespace plat::win32 {

class Win32Files : public Files {
public:
    explicit Win32Files(PathRule rule) : rule_(rule) {}

    std::string FullPath(const std::string& path) override;
    PathKind Kind(const std::string& path) override;
    IoResult Info(const std::string& path, FileInfo& info) override;
    IoResult SetAttributes(const std::string& path, std::uint32_t attributes) override;
    IoResult SetWriteTime(const std::string& path, std::uint64_t writeTime) override;
    IoResult Identity(const std::string& path, FileId& id) override;
    IoResult FinalPath(const std::string& path, std::string& final) override;
    std::unique_ptr<DirListing> List(const std::string& folder, IoResult& result) override;
    std::vector<std::string> RemovableDrives() override;
    std::unique_ptr<FileReader> OpenRead(const std::string& path, Share share,
                                         IoResult& result) override;
    IoResult WriteFile(const std::string& path, const std::string& bytes, bool replace) override;
    IoResult AppendLine(const std::string& path, const std::string& bytes) override;
    bool CanAppend(const std::string& path) override;
    IoResult CreateDirs(const std::string& path) override;
    IoResult Delete(const std::string& path) override;
    IoResult Move(const std::string& from, const std::string& to, bool replace) override;
    IoResult Replace(const std::string& target, const std::string& replacement,
                     const std::string& backup) override;
    FileLock OpenDenyWrite(const std::string& path) override;
    std::string EncodeText(const std::string& utf8) override;
    std::string DecodeText(const std::string& bytes) override;

    // The listing through FindFirstFileExW (basic information, large fetches):
    // the same entries without their file indexes, as some network file
    // systems list.
    std::unique_ptr<DirListing> ListByName(const std::string& folder, IoResult& result);

protected:
    bool CloseLock(std::intptr_t handle) override;

private:
    // The path as this rule passes it to the API: the exact rule passes the
    // \\?\ form wherever Windows would read the path otherwise.
    std::wstring Api(const std::string& path) const;
    PathRule rule_;
};

// The result of a failed call from its error code.
IoResult FromError(DWORD code);

}  // namespace plat::win32
