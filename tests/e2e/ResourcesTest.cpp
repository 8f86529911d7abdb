// What the build puts into Tovrane.exe: version, manifest, icons, the events' messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "log/Events.h"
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

// The events' message table: every ID of the catalogue formats in English
// and Chinese from both programs, as Event Viewer formats it from the file
// the installer registers, with each insert in its place.
TEST(Resources, EveryEventIdFormatsInBothLanguagesFromBothPrograms) {
    for (const std::string& exe : {App::ExePath(), e2e::BinDir() + "TovraneScan.exe"}) {
        HMODULE module = LoadLibraryExW(Widen(exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_TRUE(module) << exe;
        for (const events::Definition& d : events::kEvents) {
            std::vector<std::wstring> inserts;
            for (int i = 1; i <= d.inserts; ++i)
                inserts.push_back(L"<" + std::to_wstring(i) + L">");
            std::vector<DWORD_PTR> args;
            for (const std::wstring& s : inserts)
                args.push_back(reinterpret_cast<DWORD_PTR>(s.c_str()));
            for (const WORD language : {WORD{0x409}, WORD{0x804}}) {
                wchar_t* buffer = nullptr;
                const DWORD n = FormatMessageW(
                    FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                        FORMAT_MESSAGE_ARGUMENT_ARRAY,
                    module, d.id, language, reinterpret_cast<LPWSTR>(&buffer), 0,
                    reinterpret_cast<va_list*>(args.empty() ? nullptr : args.data()));
                ASSERT_GT(n, 0u) << exe << " " << d.id << " " << language << " " << GetLastError();
                const std::wstring text(buffer, n);
                LocalFree(buffer);
                const std::string what = exe + " " + std::to_string(d.id) + " " +
                                         std::to_string(language) + ": " + Narrow(text);
                for (const std::wstring& s : inserts)
                    EXPECT_NE(text.find(s), std::wstring::npos) << what;
                EXPECT_EQ(text.find(L'%'), std::wstring::npos) << what;
                const bool ascii =
                    std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; });
                EXPECT_EQ(ascii, language == 0x409) << what;
                if (d.id == events::kProtectionStarted) {
                    EXPECT_EQ(Narrow(text.substr(0, 13)),
                              language == 0x409 ? "Protection st" : "已开启ACADDOC保护：")
                        << what;
                }
            }
        }
        FreeLibrary(module);
    }
}
