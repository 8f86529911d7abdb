// File services on the real Win32 API: code page 936 text, reads, deny-write
// locks, listing, and the two path rules.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "commands/Protection.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Platform.h"
#include "tests/common/Harness.h"
#include "tests/common/Win32Session.h"

using plat::win32::Widen;

namespace {

// A marker string stands in for a failed read, so an unreadable file cannot pass a comparison with
// "", as an empty result would.
std::string RawBytes(const std::string& path) {
    return e2e::ReadBytes(path).value_or("<unreadable>");
}

// Each test gets a fresh folder whose name carries Chinese characters and the process id, so every
// path goes through the wide-character conversion. TearDown removes the whole tree.
struct RealFiles : ::testing::Test {
    void SetUp() override {
        dir = e2e::TempFolder("tovrane-files-测试-" + std::to_string(GetCurrentProcessId()));
    }
    void TearDown() override { e2e::RemoveTree(dir); }
    std::string Path(const std::string& name) { return dir + "\\" + name; }

    // fs follows the Windows path rule. The last file test builds a second Win32Files with the
    // Exact rule to compare against it.
    plat::win32::Win32Files fs{plat::PathRule::Windows};
    std::string dir;
};

}  // namespace

TEST_F(RealFiles, TextIsWrittenAndReadAsCodePage936) {
    ASSERT_TRUE(fs.WriteText(Path("acad.mnl"), "(princ \"acad.lsp 保护中\")\r\n", true).Ok());
    // The bytes on disk are not the UTF-8 source text, and ReadText below turns them back into the
    // same UTF-8 string.
    EXPECT_EQ(RawBytes(Path("acad.mnl")), "(princ \"acad.lsp \xB1\xA3\xBB\xA4\xD6\xD0\")\r\n");
    std::string text;
    ASSERT_TRUE(fs.ReadText(Path("acad.mnl"), text).Ok());
    EXPECT_EQ(text, "(princ \"acad.lsp 保护中\")\r\n");
    int first = 0;
    ASSERT_TRUE(fs.ReadFirstByte(Path("acad.mnl"), first).Ok());
    EXPECT_EQ(first, '(');

    ASSERT_TRUE(fs.WriteText(Path("empty.lsp"), "", true).Ok());
    EXPECT_EQ(RawBytes(Path("empty.lsp")), "");
    ASSERT_TRUE(fs.ReadFirstByte(Path("empty.lsp"), first).Ok());
    // An empty file still reads Ok, with -1 as the first byte. So an empty file is told apart from
    // a failure by the status, not by the value.
    EXPECT_EQ(first, -1);
    EXPECT_TRUE(fs.FileExists(Path("empty.lsp")));
    EXPECT_FALSE(fs.DirExists(Path("empty.lsp")));
    // FileExists and DirExists each answer only for their own kind: a folder is not a file, and a
    // file is not a folder.
    EXPECT_TRUE(fs.DirExists(dir));
    EXPECT_FALSE(fs.FileExists(dir));
}

TEST_F(RealFiles, CreateWritesOnlyWhereNothingIsYet) {
    // With the last argument false, WriteText only creates a file. The first write succeeds
    // because nothing of that name is there yet.
    EXPECT_TRUE(fs.WriteText(Path("acad.mnl"), "(princ \"保护中\")\r\n", false).Ok());
    EXPECT_EQ(RawBytes(Path("acad.mnl")), "(princ \"\xB1\xA3\xBB\xA4\xD6\xD0\")\r\n");
    // A file of the name, read-only or hidden too, or a folder, stays as it is.
    ASSERT_TRUE(e2e::WriteBytes(Path("acad.lsp"), "(virus)"));
    SetFileAttributesW(Widen(Path("acad.lsp")).c_str(),
                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(CreateDirectoryW(Widen(Path("acaddoc.lsp")).c_str(), nullptr));
    for (const char* name : {"acad.mnl", "acad.lsp", "acaddoc.lsp"})
        EXPECT_EQ(fs.WriteText(Path(name), "guard", false).status, plat::IoStatus::Exists) << name;
    EXPECT_EQ(RawBytes(Path("acad.mnl")), "(princ \"\xB1\xA3\xBB\xA4\xD6\xD0\")\r\n");
    EXPECT_EQ(RawBytes(Path("acad.lsp")), "(virus)");
    EXPECT_TRUE(fs.DirExists(Path("acaddoc.lsp")));
    // The attributes are reset so that TearDown can remove the file.
    SetFileAttributesW(Widen(Path("acad.lsp")).c_str(), FILE_ATTRIBUTE_NORMAL);
    // Any other failure says why, in the system's words.
    const plat::IoResult missing = fs.WriteText(Path("no\\such.lsp"), "x", false);
    // A missing parent folder maps to NotFound, and the result's text is not empty.
    EXPECT_EQ(missing.status, plat::IoStatus::NotFound);
    EXPECT_FALSE(missing.text.empty());
}

TEST_F(RealFiles, ReadsAnyPartOfAFile) {
    // The head and tail markers let reads at both ends of the 200000 bytes be checked separately.
    std::string bytes(200000, 'x');
    bytes.replace(0, 4, "head");
    bytes.replace(bytes.size() - 4, 4, "tail");
    ASSERT_TRUE(e2e::WriteBytes(Path("big.lsp"), bytes));
    plat::IoResult r;
    auto file = fs.OpenRead(Path("big.lsp"), plat::Share::All, r);
    ASSERT_TRUE(file) << r.text;
    EXPECT_EQ(file->Size(), bytes.size());
    std::string part;
    ASSERT_TRUE(file->Read(0, 4, part).Ok());
    EXPECT_EQ(part, "head");
    // Asking for 100 bytes four from the end returns only the 4 that exist, and the status is
    // still Ok.
    ASSERT_TRUE(file->Read(bytes.size() - 4, 100, part).Ok());  // fewer at the end
    EXPECT_EQ(part, "tail");
    // An offset past the end is not an error: the read is Ok and part is empty.
    ASSERT_TRUE(file->Read(bytes.size() + 10, 100, part).Ok());
    EXPECT_EQ(part, "");
    ASSERT_TRUE(file->Read(0, bytes.size(), part).Ok());
    EXPECT_EQ(part, bytes);
    // A failed open returns nullptr and reports the reason through r.
    EXPECT_EQ(fs.OpenRead(Path("none.lsp"), plat::Share::All, r), nullptr);
    EXPECT_EQ(r.status, plat::IoStatus::NotFound);
}

TEST_F(RealFiles, LockDeniesOthersWriteDeleteAndRenameUntilClosed) {
    ASSERT_TRUE(e2e::WriteBytes(Path("acaddoc.lsp"), "(virus)"));
    {
        plat::FileLock lock = fs.OpenDenyWrite(Path("acaddoc.lsp"));
        ASSERT_TRUE(lock.Valid());

        const e2e::ChangeAttempts a = e2e::TryToChange(Path("acaddoc.lsp"));
        // Another opener's write and rename both get ERROR_SHARING_VIOLATION. Through fs, the same
        // denial on Delete shows up as Locked.
        EXPECT_EQ(a.write, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(a.rename, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(e2e::TryToDelete(Path("acaddoc.lsp")),
                  static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(fs.Delete(Path("acaddoc.lsp")).status, plat::IoStatus::Locked);

        // Readers still get in, and a second lock shares the same way.
        std::string text;
        ASSERT_TRUE(fs.ReadText(Path("acaddoc.lsp"), text).Ok());
        EXPECT_EQ(text, "(virus)");
        // A second deny-write lock still opens beside the first. Its Close returns true once and
        // false when called again.
        plat::FileLock second = fs.OpenDenyWrite(Path("acaddoc.lsp"));
        EXPECT_TRUE(second.Valid());
        EXPECT_TRUE(second.Close());
        EXPECT_FALSE(second.Close());
    }
    // Once the block ends the locks no longer hold, and the move and delete go through.
    EXPECT_TRUE(fs.Move(Path("acaddoc.lsp"), Path("moved.lsp"), false).Ok());
    EXPECT_TRUE(fs.Delete(Path("moved.lsp")).Ok());
}

TEST_F(RealFiles, FileHeldForWritingByAnotherCannotBeReadOrLocked) {
    ASSERT_TRUE(e2e::WriteBytes(Path("held.lsp"), "x"));
    plat::win32::FileHandle other = e2e::HoldExclusively(Path("held.lsp"));
    ASSERT_TRUE(other.Valid());
    int first = 0;
    std::string text;
    // With the file held exclusively, both reads map to Locked, not NotFound.
    EXPECT_EQ(fs.ReadFirstByte(Path("held.lsp"), first).status, plat::IoStatus::Locked);
    EXPECT_EQ(fs.ReadText(Path("held.lsp"), text).status, plat::IoStatus::Locked);
    EXPECT_FALSE(fs.OpenDenyWrite(Path("held.lsp")).Valid());
    // OpenDenyWrite returns an invalid lock both for a held file and for a missing one.
    EXPECT_FALSE(fs.OpenDenyWrite(Path("missing.lsp")).Valid());
}

TEST_F(RealFiles, ListingForProtectionTakesEveryAttributeButOnlyLongNameMatches) {
    ASSERT_TRUE(e2e::WriteBytes(Path("a.lsp"), "1"));
    ASSERT_TRUE(e2e::WriteBytes(Path("hidden.lsp"), "1"));
    SetFileAttributesW(Widen(Path("hidden.lsp")).c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
    CreateDirectoryW(Widen(Path("folder.lsp")).c_str(), nullptr);
    ASSERT_TRUE(e2e::WriteBytes(Path("acad.lsp_"), "1"));
    ASSERT_TRUE(e2e::WriteBytes(Path("b.lspx"), "1"));
    ASSERT_TRUE(e2e::WriteBytes(Path("中文.LSP"), "1"));

    Win32Session real;
    std::vector<std::string> names = ListFilesByExtensions(real.session, dir, {"lsp"});
    std::sort(names.begin(), names.end());
    // A folder named folder.lsp and a file with hidden, system and read-only attributes are
    // listed. The extension match ignores case, as 中文.LSP shows. acad.lsp_ and b.lspx, whose
    // extensions only begin with lsp, are left out.
    EXPECT_EQ(names, (std::vector<std::string>{Path("a.lsp"), Path("folder.lsp"),
                                               Path("hidden.lsp"), Path("中文.LSP")}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ListFilesByExtensions(real.session, Path("none"), {"lsp"}).empty());
}

TEST_F(RealFiles, AppendTrialLeavesNothingBehindAndSeesWhatBlocksAWrite) {
    EXPECT_TRUE(fs.CanAppend(Path("Log.txt")));
    EXPECT_FALSE(fs.FileExists(Path("Log.txt")));  // the trial file went with its handle
    ASSERT_TRUE(e2e::WriteBytes(Path("old.txt"), "old"));
    // An existing file passes the trial and keeps its content unchanged.
    EXPECT_TRUE(fs.CanAppend(Path("old.txt")));
    EXPECT_EQ(RawBytes(Path("old.txt")), "old");
    {
        // This handle shares read only, so it denies others write access, and CanAppend reports
        // false while it is open.
        plat::win32::FileHandle other(CreateFileW(Widen(Path("old.txt")).c_str(), GENERIC_READ,
                                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                                  nullptr));
        ASSERT_TRUE(other.Valid());
        EXPECT_FALSE(fs.CanAppend(Path("old.txt")));
    }
    // A missing parent folder makes the trial fail.
    EXPECT_FALSE(fs.CanAppend(Path("no\\Log.txt")));

    EXPECT_TRUE(fs.CreateDirs(Path("a\\b")).Ok());
    EXPECT_TRUE(fs.DirExists(Path("a\\b")));
    // CreateDirs makes nested folders and succeeds again when they already exist.
    EXPECT_TRUE(fs.CreateDirs(Path("a\\b")).Ok());  // already there
    // Only b is removed here. Folder a is left for TearDown.
    RemoveDirectoryW(Widen(Path("a\\b")).c_str());
}

// A name that ends in a dot or a space can be made (an attacker's tool uses
// the \\?\ form). Windows reads a path given as it is without a name's
// trailing dot, and without the last name's trailing spaces: only the exact
// rule reaches such an entry, the Windows rule reaches the neighbour without
// them, as AutoCAD would.
TEST_F(RealFiles, EachPathRuleNamesItsOwnEntry) {
    plat::win32::Win32Files exact(plat::PathRule::Exact);
    // Returns the listed size of acad.lsp in the folder, or -1 if the listing fails or has no such
    // entry.
    auto sizeOfAcadLsp = [](plat::Files& files, const std::string& folder) {
        plat::IoResult r;
        auto listing = files.List(folder, r);
        plat::DirEntry e;
        while (listing && listing->Next(e))
            if (e.name == "acad.lsp") return static_cast<int>(e.size);
        return -1;
    };
    for (const char* odd : {"a.", "b "}) {
        const std::string folder = Path(odd);
        // plain drops the trailing dot or space, so "a." pairs with "a" and "b " pairs with "b".
        const std::string plain = folder.substr(0, folder.size() - 1);
        // The odd-named folder is made through ExtendedPath, because the plain path would lose its
        // trailing character and make the neighbour instead.
        ASSERT_TRUE(CreateDirectoryW(plat::win32::ExtendedPath(folder).c_str(), nullptr)) << odd;
        ASSERT_TRUE(CreateDirectoryW(Widen(plain).c_str(), nullptr));
        ASSERT_TRUE(e2e::WriteBytes("\\\\?\\" + folder + "\\acad.lsp", "(virus)"));
        ASSERT_TRUE(e2e::WriteBytes(plain + "\\acad.lsp", ""));

        EXPECT_EQ(exact.FullPath(folder), folder);
        EXPECT_EQ(fs.FullPath(folder), plain);
        // 7 is the length of "(virus)" in the odd folder. The neighbour's acad.lsp is empty, hence
        // the 0 on the next line.
        EXPECT_EQ(sizeOfAcadLsp(exact, folder), 7) << odd;
        EXPECT_EQ(sizeOfAcadLsp(fs, folder), 0) << odd << ": the Windows rule lists " << plain;
    }
    // Inside a folder whose name ends in a dot, the Windows rule reaches the
    // neighbour's file: a move by it would rename the wrong one.
    const std::string inDot = Path("a.") + "\\acad.lsp";
    plat::FileInfo info;
    ASSERT_TRUE(fs.Info(inDot, info).Ok());
    EXPECT_EQ(info.size, 0u);
    ASSERT_TRUE(exact.Info(inDot, info).Ok());
    EXPECT_EQ(info.size, 7u);
    // The Exact rule moves the 7-byte file inside "a.", which the checks below confirm.
    ASSERT_TRUE(exact.Move(inDot, inDot + "_", false).Ok());
    EXPECT_TRUE(exact.FileExists(inDot + "_"));
    EXPECT_TRUE(fs.FileExists(Path("a") + "\\acad.lsp"));  // the neighbour is untouched
    EXPECT_FALSE(fs.FileExists(Path("a") + "\\acad.lsp_"));
    for (const char* odd : {"a.", "b "}) {
        // Cleanup goes through the Exact rule, since the Windows rule would reach the neighbours.
        // The plain folders are left for TearDown.
        for (const char* name : {"\\acad.lsp", "\\acad.lsp_"}) exact.Delete(Path(odd) + name);
        RemoveDirectoryW(plat::win32::ExtendedPath(Path(odd)).c_str());
    }
}

TEST(RealEnvironment, ReadsVariablesAndProgramPath) {
    plat::win32::Win32Environment env;
    SetEnvironmentVariableW(L"TOVRANE_TEST_VAR", Widen("值").c_str());
    EXPECT_EQ(env.GetVar("TOVRANE_TEST_VAR"), std::optional<std::string>("值"));
    // A variable set to an empty value reads as "", which is distinct from an unset one. Passing
    // nullptr removes the variable, and GetVar then returns nullopt.
    SetEnvironmentVariableW(L"TOVRANE_TEST_VAR", L"");
    EXPECT_EQ(env.GetVar("TOVRANE_TEST_VAR"), std::optional<std::string>(""));
    SetEnvironmentVariableW(L"TOVRANE_TEST_VAR", nullptr);
    EXPECT_EQ(env.GetVar("TOVRANE_TEST_VAR"), std::nullopt);
    const std::string exe = env.ExeFilePath();
    // The last 14 characters are compared, which is exactly the length of "wine_tests.exe".
    EXPECT_EQ(exe.substr(exe.size() - 14), "wine_tests.exe");
}
