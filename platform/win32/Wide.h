// Conversions at the Win32 boundary.
#pragma once

#include <string>

namespace plat::win32 {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
// Code page 936 (GBK) bytes, whatever the machine's ANSI code page.
std::string ToGbk(const std::string& utf8);
std::string FromGbk(const std::string& gbk);
// The system's text for an error code, without the trailing line break.
std::string ErrorText(unsigned long code);

}  // namespace plat::win32
