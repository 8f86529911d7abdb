// What the build puts into Tovrane.exe: version, manifest, icons.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/Wide.h"
#include "tests/common/Harness.h"

using e2e::App;
using plat::win32::Narrow;
using plat::win32::Widen;

TEST(Resources, VersionManifestAndIconsAreBuiltIn) {
    const std::wstring exe = Widen(App::ExePath());
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::string data(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, data.data()));
    wchar_t* text = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\080404B0\\ProductName",
                               reinterpret_cast<void**>(&text), &len));
    EXPECT_EQ(Narrow(text), "Tovrane");
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\080404B0\\FileVersion",
                               reinterpret_cast<void**>(&text), &len));
    EXPECT_EQ(Narrow(text), TOVRANE_VERSION);

    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(module);
    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_TRUE(manifest);
    const std::string xml(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                          SizeofResource(module, manifest));
    for (const char* part : {"Microsoft.Windows.Common-Controls", "asInvoker", "<dpiAware",
                             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"})
        EXPECT_NE(xml.find(part), std::string::npos) << part;
    // The program icon and the tray's own image.
    EXPECT_TRUE(FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)));  // RT_GROUP_ICON
    EXPECT_TRUE(FindResourceW(module, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14)));
    FreeLibrary(module);
}
