// Files as the tests see them on the real system: bytes on disk, fresh
// folders, and what another program may do to a file.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/win32/Handles.h"

namespace e2e {

// Bytes of a file as they are on disk; nullopt when it cannot be read.
std::optional<std::string> ReadBytes(const std::string& path);
// Creates or replaces the file with exactly these bytes; false when it cannot.
bool WriteBytes(const std::string& path, const std::string& bytes);
// A fresh, empty folder of this name in the temporary folder.
std::string TempFolder(const std::string& name);
void RemoveTree(const std::string& path);
// Removes the folder and all in it from the Unix side, as another system
// may, whatever Windows programs hold open there; true once it is gone.
bool RemoveFromUnix(const std::string& path);
// A shell folder (a CSIDL number such as CSIDL_STARTUP), without a trailing
// backslash; empty when the shell does not know it.
std::string ShellFolder(int csidl);

// Under Wine: the Unix path a Windows path maps to (empty on Windows), a
// Unix program run to its end (true when it could be started), and a Unix
// symbolic link at link (a Windows path) to target (as ln -s takes it), as a
// user's shell makes one; true once Wine shows it.
std::string UnixPath(const std::string& path);
bool RunUnix(const std::string& commandLine,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));
bool UnixSymlink(const std::string& target, const std::string& link);
// A shell script run in the Unix folder a Windows folder maps to (never
// elsewhere: false when the folder has none); true once it has ended well.
bool RunShellIn(const std::string& folder, const std::string& script,
                std::chrono::milliseconds timeout = std::chrono::seconds(60));

// What another program gets when it tries to change the file: the error of
// an open for writing (sharing everything) and of a rename; 0 where it may.
struct ChangeAttempts {
    DWORD write, rename;
};
ChangeAttempts TryToChange(const std::string& path);  // a rename that works is undone
DWORD OpenForWritingError(const std::string& path);
// The error of a delete; 0 when the file went.
DWORD TryToDelete(const std::string& path);
// Another program's open of the file for reading and writing, sharing
// nothing, until the handle goes.
plat::win32::FileHandle HoldExclusively(const std::string& path);

}  // namespace e2e
