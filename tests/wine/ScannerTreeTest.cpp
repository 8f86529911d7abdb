// Folder walking on real folders under Wine: attributes, long paths, a Unix
// symbolic link loop as Wine shows it, a file another process holds open.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>

#include "platform/win32/Wide.h"
#include "platform/win32/Win32Files.h"
#include "scan/Walk.h"
#include "tests/common/Harness.h"
#include "tests/common/WineOnly.h"

using plat::win32::Narrow;
using plat::win32::Widen;
using Lines = std::vector<std::string>;

namespace {

// Another process that holds a file open, sharing nothing, until released.
class Holder {
public:
    explicit Holder(const std::string& path) {
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        HANDLE inRead, outWrite;
        CreatePipe(&inRead, &inWrite_, &sa, 0);
        CreatePipe(&outRead_, &outWrite, &sa, 0);
        SetHandleInformation(inWrite_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(outRead_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = inRead;
        si.hStdOutput = si.hStdError = outWrite;
        std::wstring cmd = Widen("\"" + e2e::BinDir() + "hold_file.exe\" \"" + path + "\"");
        started_ = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &si, &pi_);
        CloseHandle(inRead);
        CloseHandle(outWrite);
        char buf[8] = {};
        DWORD got = 0;
        held_ = started_ && ReadFile(outRead_, buf, 5, &got, nullptr) &&
                std::string(buf, got) == "held\n";
    }
    ~Holder() { Release(); }
    bool Held() const { return held_; }
    void Release() {
        if (inWrite_) CloseHandle(inWrite_);
        inWrite_ = nullptr;
        if (started_) {
            WaitForSingleObject(pi_.hProcess, 10000);
            CloseHandle(pi_.hThread);
            CloseHandle(pi_.hProcess);
            started_ = false;
        }
        if (outRead_) CloseHandle(outRead_);
        outRead_ = nullptr;
    }

private:
    HANDLE inWrite_ = nullptr, outRead_ = nullptr;
    PROCESS_INFORMATION pi_ = {};
    bool started_ = false, held_ = false;
};

struct ScannerTree : ::testing::Test {
    void SetUp() override { dir = e2e::TempFolder("tovrane-scan-tree"); }
    void TearDown() override {
        // rm does not follow the links a loop test leaves, as RemoveTree would.
        const std::string unix = e2e::UnixPath(dir);
        if (!unix.empty() && e2e::RunUnix("/bin/rm -rf " + unix))
            e2e::WaitFor(
                [&] { return GetFileAttributesW(Widen(dir).c_str()) == INVALID_FILE_ATTRIBUTES; });
        e2e::RemoveTree(dir);
    }
    std::string In(const std::string& name) { return dir + "\\" + name; }

    struct Seen {
        std::uint32_t attributes;
        std::uint64_t size;
    };
    std::map<std::string, Seen> List(const std::string& folder) {
        std::map<std::string, Seen> seen;
        plat::IoResult r;
        auto listing = tree.List(folder, r);
        EXPECT_TRUE(listing) << r.text;
        if (!listing) return seen;
        plat::DirEntry e;
        while (listing->Next(e)) seen[e.name] = {e.attributes, e.size};
        EXPECT_TRUE(listing->Status().Ok()) << listing->Status().text;
        return seen;
    }

    plat::win32::Win32Files tree{plat::PathRule::Exact};
    plat::NullConsole console;
    std::string dir;
};

}  // namespace

TEST_F(ScannerTree, ListingGivesLongNamesAttributesAndSizes) {
    const DWORD hss = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
    e2e::WriteBytes(In("acad.lsp"), "(princ)");
    SetFileAttributesW(Widen(In("acad.lsp")).c_str(), hss);
    e2e::WriteBytes(In("Acaddoc.LSP"), "abc");
    e2e::WriteBytes(In("acaddoc.lsp_backup"), "x");  // its 8.3 alias may read ACADDO~1.LSP
    CreateDirectoryW(Widen(In("sub")).c_str(), nullptr);
    SetFileAttributesW(Widen(In("sub")).c_str(), FILE_ATTRIBUTE_HIDDEN);

    const auto seen = List(dir);
    ASSERT_EQ(seen.size(), 4u);  // no "." and ".."
    EXPECT_EQ(seen.at("acad.lsp").attributes & (hss | FILE_ATTRIBUTE_DIRECTORY), hss);
    EXPECT_EQ(seen.at("acad.lsp").size, 7u);
    EXPECT_EQ(seen.at("Acaddoc.LSP").size, 3u);
    EXPECT_TRUE(seen.count("acaddoc.lsp_backup"));
    EXPECT_EQ(seen.at("sub").attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY),
              FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);

    plat::FileInfo info;
    ASSERT_TRUE(tree.Info(In("acad.lsp"), info).Ok());
    EXPECT_EQ(info.attributes & hss, hss);
    EXPECT_EQ(info.size, 7u);
    ASSERT_TRUE(tree.SetAttributes(In("acad.lsp"), FILE_ATTRIBUTE_ARCHIVE).Ok());
    ASSERT_TRUE(tree.Info(In("acad.lsp"), info).Ok());
    EXPECT_EQ(info.attributes & hss, 0u);
    EXPECT_EQ(tree.Info(In("none"), info).status, plat::IoStatus::NotFound);
    EXPECT_EQ(tree.Kind(In("sub")), plat::PathKind::Folder);
    EXPECT_EQ(tree.Kind(In("acad.lsp")), plat::PathKind::File);
    EXPECT_EQ(tree.Kind(In("none")), plat::PathKind::None);
}

TEST_F(ScannerTree, ListingsGiveTheIdentityOfEachSubFolder) {
    for (const char* name : {"a", "图纸", "c"}) CreateDirectoryW(Widen(In(name)).c_str(), nullptr);
    e2e::WriteBytes(In("f.dwg"), "x");
    plat::FileId top;
    ASSERT_TRUE(tree.Identity(dir, top).Ok());
    plat::IoResult r;
    auto listing = tree.List(dir, r);
    ASSERT_TRUE(listing);
    plat::DirEntry e;
    int folders = 0;
    while (listing->Next(e)) {
        ASSERT_TRUE(e.hasIndex) << e.name;
        if (!e.IsFolder()) continue;
        ++folders;
        plat::FileId own;
        ASSERT_TRUE(tree.Identity(In(e.name), own).Ok());
        EXPECT_EQ(own.index, e.index) << e.name;
        EXPECT_EQ(own.volume, top.volume);
    }
    EXPECT_EQ(folders, 3);
    // FindFirstFileExW lists the same entries, without indexes.
    auto byName = tree.ListByName(dir, r);
    ASSERT_TRUE(byName);
    int entries = 0;
    while (byName->Next(e)) {
        EXPECT_FALSE(e.hasIndex);
        ++entries;
    }
    EXPECT_EQ(entries, 4);
    EXPECT_EQ(tree.List(In("f.dwg"), r), nullptr);
    EXPECT_EQ(r.status, plat::IoStatus::NotAFolder) << r.text;
    EXPECT_EQ(tree.List(In("none"), r), nullptr);
    EXPECT_EQ(r.status, plat::IoStatus::NotFound);
}

TEST_F(ScannerTree, ReadOnlyHiddenFilesMoveWithTheirAttributesAndTakenNamesAreKept) {
    const DWORD hss = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
    e2e::WriteBytes(In("acad.fas"), "FAS");
    SetFileAttributesW(Widen(In("acad.fas")).c_str(), hss);
    ASSERT_TRUE(tree.Move(In("acad.fas"), In("acad.fas_"), false).Ok());
    EXPECT_EQ(GetFileAttributesW(Widen(In("acad.fas_")).c_str()) & hss, hss);
    e2e::WriteBytes(In("acad.fas"), "new");
    EXPECT_EQ(tree.Move(In("acad.fas"), In("acad.fas_"), false).status, plat::IoStatus::Exists);
    EXPECT_EQ(e2e::ReadBytes(In("acad.fas_")), std::optional<std::string>("FAS"));
    e2e::WriteBytes(In("empty"), "");
    ASSERT_TRUE(tree.Move(In("acad.fas"), In("empty"), true).Ok());
    EXPECT_EQ(e2e::ReadBytes(In("empty")), std::optional<std::string>("new"));

    EXPECT_EQ(tree.WriteFile(In("m.txt"), "one", false).status, plat::IoStatus::Ok);
    EXPECT_EQ(tree.WriteFile(In("m.txt"), "two", false).status, plat::IoStatus::Exists);
    EXPECT_EQ(tree.WriteFile(In("m.txt"), "three", true).status, plat::IoStatus::Ok);
    EXPECT_EQ(e2e::ReadBytes(In("m.txt")), std::optional<std::string>("three"));
}

TEST_F(ScannerTree, PathsLongerThanMaxPathInTheirExtendedForm) {
    EXPECT_EQ(plat::win32::ExtendedPath("C:\\a\\b"), L"\\\\?\\C:\\a\\b");
    EXPECT_EQ(plat::win32::ExtendedPath("\\\\srv\\share\\dwg"), L"\\\\?\\UNC\\srv\\share\\dwg");
    EXPECT_EQ(plat::win32::ExtendedPath("\\\\?\\C:\\a"), L"\\\\?\\C:\\a");
    // The file system of the main program keeps short paths as they are and
    // gives long ones, ".." resolved, in the prefixed form.
    EXPECT_EQ(plat::win32::ApiPath("C:\\a\\..\\b "), L"C:\\a\\..\\b ");
    const std::string longName(250, 'x');
    EXPECT_EQ(plat::win32::ApiPath("C:\\a\\..\\" + longName), Widen("\\\\?\\C:\\" + longName));

    std::string deep = dir;
    while (deep.size() < 420) {
        deep += "\\文件夹-folder-with-a-long-name";
        ASSERT_TRUE(CreateDirectoryW(plat::win32::ExtendedPath(deep).c_str(), nullptr));
    }
    const std::string file = deep + "\\acaddoc.lsp";
    ASSERT_TRUE(tree.WriteFile(file, "(princ)", false).Ok());
    EXPECT_EQ(tree.Kind(file), plat::PathKind::File);
    std::string head;
    ASSERT_TRUE(tree.ReadHead(file, 4, head).Ok());
    EXPECT_EQ(head, "(pri");
    EXPECT_EQ(List(deep).count("acaddoc.lsp"), 1u);
    plat::FileId id;
    EXPECT_TRUE(tree.Identity(deep, id).Ok());
    ASSERT_TRUE(tree.Move(file, file + "_", false).Ok());
    EXPECT_EQ(tree.Kind(file + "_"), plat::PathKind::File);
}

TEST_F(ScannerTree, FullPathsFromWhatAUserTypes) {
    CreateDirectoryW(Widen(In("sub")).c_str(), nullptr);
    wchar_t old[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, old);
    SetCurrentDirectoryW(Widen(dir).c_str());
    EXPECT_EQ(tree.FullPath("sub\\..\\x/y"), dir + "\\x\\y");
    EXPECT_EQ(tree.FullPath("."), dir);
    EXPECT_EQ(tree.FullPath("sub\\"), dir + "\\sub");
    SetCurrentDirectoryW(old);
    EXPECT_EQ(tree.FullPath("C:\\"), "C:\\");
    EXPECT_EQ(tree.FullPath("\\\\?\\" + dir + "\\sub"), dir + "\\sub");
    EXPECT_EQ(tree.FullPath("\\\\?\\UNC\\srv\\share\\dwg"), "\\\\srv\\share\\dwg");
}

TEST_F(ScannerTree, AUnixSymlinkLoopIsWalkedOnce) {
    TOVRANE_SKIP_UNLESS_WINE("a Unix symbolic link");
    CreateDirectoryW(Widen(In("a")).c_str(), nullptr);
    e2e::WriteBytes(In("a\\acad.lsp"), "(vl-file-copy \"x\" \"acad.lsp\")");
    ASSERT_TRUE(e2e::UnixSymlink("..", In("a\\up")));  // back to the top
    ASSERT_TRUE(e2e::UnixSymlink("a", In("b")));       // a sibling
    // Wine shows a link to a folder as a folder; only its identity tells.
    const auto seen = List(dir);
    ASSERT_TRUE(seen.count("b"));
    EXPECT_TRUE(seen.at("b").attributes & FILE_ATTRIBUTE_DIRECTORY);
    plat::FileId a, b, up, top;
    ASSERT_TRUE(tree.Identity(In("a"), a).Ok());
    ASSERT_TRUE(tree.Identity(In("b"), b).Ok());
    ASSERT_TRUE(tree.Identity(In("a\\up"), up).Ok());
    ASSERT_TRUE(tree.Identity(dir, top).Ok());
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(up == top);

    Lines found, revisits;
    scan::WalkEvents events;
    events.finding = [&](const scan::Finding& f) { found.push_back(f.path); };
    events.revisit = [&](const std::string& p) { revisits.push_back(p); };
    scan::Walker walker(tree, console, events);
    ASSERT_TRUE(walker.Walk(dir));
    EXPECT_EQ(walker.Counts().folders, 2u);
    ASSERT_EQ(found.size(), 1u);
    std::sort(revisits.begin(), revisits.end());
    // One of a and b is walked, the other is a revisit; so is the way back up.
    EXPECT_EQ(revisits.size(), 2u) << ::testing::PrintToString(revisits);
}

TEST_F(ScannerTree, AFileHeldOpenByAnotherProcess) {
    e2e::WriteBytes(In("acaddoc.lsp"), "(command \"undefine\" \"line\")");
    Holder holder(In("acaddoc.lsp"));
    ASSERT_TRUE(holder.Held());
    std::string head;
    EXPECT_EQ(tree.ReadHead(In("acaddoc.lsp"), 100, head).status, plat::IoStatus::Locked);
    EXPECT_EQ(tree.Move(In("acaddoc.lsp"), In("acaddoc.lsp_"), false).status,
              plat::IoStatus::Locked);

    std::vector<scan::Finding> found;
    Lines errors;
    scan::WalkEvents events;
    events.finding = [&](const scan::Finding& f) { found.push_back(f); };
    events.error = [&](const std::string& p, const std::string& e) {
        errors.push_back(p + ": " + e);
    };
    scan::Walker walker(tree, console, events);
    ASSERT_TRUE(walker.Walk(dir));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].judgement.verdict, "start-up file");
    EXPECT_EQ(found[0].note, "content not read");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(In("acaddoc.lsp") + ": cannot read the file: ", 0), 0u) << errors[0];

    holder.Release();
    ASSERT_TRUE(tree.ReadHead(In("acaddoc.lsp"), 100, head).Ok());
    EXPECT_EQ(scan::Judge("acaddoc.lsp", head).rules,
              (std::vector<std::string>{"startup-name", "undefines-commands"}));
}
