// Conversions at the Win32 boundary.
#pragma once

#include <string>

namespace plat::win32 {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
// Text in a code page (characters it lacks become '?'), and back.
std::string ToCodePage(unsigned codePage, const std::wstring& wide);
std::wstring FromCodePage(unsigned codePage, const std::string& bytes);
// Code page 936 (GBK) bytes, whatever the machine's ANSI code page.
std::string ToGbk(const std::string& utf8);
std::string FromGbk(const std::string& gbk);
// The \\?\ form of an absolute path (\\?\UNC\server\share\... for a UNC path),
// which lifts the MAX_PATH limit and takes names as they are; other paths as given.
std::wstring ExtendedPath(const std::string& path);
// The path for a file API call: the \\?\ form when the path is too long to be
// passed as it is, else the path as given (so that Windows still trims what it
// trims from ordinary paths).
std::wstring ApiPath(const std::string& path);
// The system's text for an error code, without the trailing line break.
std::string ErrorText(unsigned long code);

}  // namespace plat::win32
