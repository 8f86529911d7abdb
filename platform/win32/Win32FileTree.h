// Folder walking, console output and the clock on the real Win32 API.
#pragma once

#include <windows.h>

#include <string>

#include "platform/Console.h"
#include "platform/FileTree.h"
#include "platform/win32/Wide.h"

namespace plat::win32 {

class Win32FileTree : public FileTree {
public:
    std::string FullPath(const std::string& path) override;
    PathKind Kind(const std::string& path) override;
    std::unique_ptr<DirListing> List(const std::string& folder, IoResult& result) override;
    IoResult Identity(const std::string& path, FileId& id) override;
    IoResult ReadHead(const std::string& path, std::size_t max, std::string& bytes) override;
    IoResult Info(const std::string& path, std::uint32_t& attributes, std::uint64_t& size) override;
    IoResult SetAttributes(const std::string& path, std::uint32_t attributes) override;
    IoResult Move(const std::string& from, const std::string& to, bool replace) override;
    IoResult WriteFile(const std::string& path, const std::string& bytes, bool replace) override;
    std::vector<std::string> RemovableDrives() override;
    // The listing through FindFirstFileExW (basic information, large fetches):
    // the same entries without their file indexes.
    std::unique_ptr<DirListing> ListByName(const std::string& folder, IoResult& result);
};

// Standard output. On a console the text goes through WriteConsoleW, so any
// character shows as the console's font allows; redirected, it is encoded in
// the console's output code page (GetConsoleOutputCP), or in code page 936
// when the process has no console, with CR LF line ends. Ctrl+C, Ctrl+Break
// and the console closing ask the program to stop.
class Win32Console : public Console {
public:
    Win32Console();
    ~Win32Console() override;
    bool Interactive() override { return interactive_; }
    void Write(const std::string& text) override;
    void Progress(const std::string& line) override;
    bool Interrupted() override;
    // The program has done what it does after a stop: a closing console may go.
    void Finished();

private:
    void WriteWide(const std::wstring& text);
    HANDLE out_;
    bool interactive_ = false;
    UINT codePage_ = 936;
    size_t progressWidth_ = 0;  // characters of the progress line shown
};

class Win32Timer : public Timer {
public:
    Win32Timer();
    std::uint64_t Milliseconds() override;
    std::string FileStamp() override;

private:
    LARGE_INTEGER frequency_;
};

}  // namespace plat::win32
