// Windows path text, portable: absolute paths as each path rule reads them.
#pragma once

#include <string>
#include <vector>

#include "platform/Files.h"

namespace plat {

// folder + "\" + name, for a folder with or without its trailing backslash.
std::string ChildPath(const std::string& folder, const std::string& name);

// The last name of a path (all of it when it has no backslash).
std::string LeafName(const std::string& path);

// True for a name Windows reads as a device wherever it stands in a path
// given as it is: CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, also with
// an extension or trailing dots and spaces ("nul.txt", "CON ").
bool IsDeviceName(const std::string& name);

// True for a folder named as a program may take it from the registry: a
// drive path ("C:\...") or a share ("\\server\share\..."); false for a
// relative path, the \\?\ and \\.\ forms, a device name anywhere in it,
// control characters.
bool IsPlainFolderPath(const std::string& path);

// True for a drive path that Windows reads exactly as written even without the
// \\?\ prefix, which costs time on every open: short, of names that lose
// nothing (no "." or "..", no trailing dot or space, no character a name
// cannot hold) and name no device.
bool ReadsTheSameUnprefixed(const std::string& path);

// The root of an absolute path ("C:\" or "\\server\share"), and the names
// after it, as written (empty names dropped).
struct PathParts {
    std::string root;  // empty for a relative path
    std::vector<std::string> names;
};
PathParts SplitPath(const std::string& path);
std::string JoinPath(const PathParts& parts);

// The absolute path for a path given relative to currentDir (an absolute
// path itself), with "/" read as "\", "." and ".." resolved (never above the
// root) and no trailing backslash but for a drive root. With the Windows rule
// a name also loses one trailing dot and the last name its trailing dots and
// spaces, as Windows reads a path; with the Exact rule every name stays as
// written. A \\?\ prefix is dropped (the path is taken exactly then).
std::string FullPathFrom(const std::string& currentDir, const std::string& path, PathRule rule);

}  // namespace plat
