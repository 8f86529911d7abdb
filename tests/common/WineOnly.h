// Tests of what only Wine shows (its tray window, Unix symbolic links) skip
// on Windows instead of failing there.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

namespace e2e {

inline bool UnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

}  // namespace e2e

#define TOVRANE_SKIP_UNLESS_WINE(why) \
    if (!e2e::UnderWine()) GTEST_SKIP() << "needs Wine: " << why
