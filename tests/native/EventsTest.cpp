// The window's events in the Event Log (through the recording fake), and the
// catalogue of IDs against the message table both programs carry.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "commands/Events.h"
#include "commands/Protection.h"
#include "commands/QuickKill.h"
#include "commands/Restore.h"
#include "commands/Watch.h"
#include "log/Events.h"
#include "tests/native/Fixture.h"

using Lines = std::vector<std::string>;
using Event = plat::memory::MemoryEventLog::Event;

namespace {

// res/Messages.mc: each message's text by ID and language name.
std::map<std::uint32_t, std::map<std::string, std::string>> MessageTable() {
    std::ifstream in(TOVRANE_SOURCE_DIR "/res/Messages.mc");
    std::map<std::uint32_t, std::map<std::string, std::string>> table;
    std::string line, language;
    std::uint32_t id = 0;
    bool inText = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (inText) {
            if (line == ".")
                inText = false;
            else
                table[id][language] += line;
            continue;
        }
        if (line.rfind("MessageId=", 0) == 0)
            id = static_cast<std::uint32_t>(std::stoul(line.substr(10)));
        if (line.rfind("Language=", 0) == 0) {
            language = line.substr(9);
            table[id][language];
            inText = true;
        }
    }
    return table;
}

// The inserts a message uses: %1 ... %n, as a set of numbers.
std::set<int> Placeholders(const std::string& text) {
    std::set<int> used;
    static const std::regex insert("%([1-9][0-9]?)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), insert);
         it != std::sregex_iterator(); ++it)
        used.insert(std::stoi((*it)[1]));
    return used;
}

std::set<int> OneTo(int n) {
    std::set<int> s;
    for (int i = 1; i <= n; ++i) s.insert(i);
    return s;
}

// Each event as its ID followed by its inserts, after checking that it
// carries what its definition says.
std::vector<Lines> Written(const std::vector<Event>& events) {
    std::vector<Lines> out;
    for (const Event& e : events) {
        const events::Definition* d = events::Find(e.id);
        EXPECT_TRUE(d) << e.id;
        if (d) {
            EXPECT_EQ(static_cast<int>(e.inserts.size()), d->inserts) << e.id;
            EXPECT_EQ(e.type, d->type) << e.id;
        }
        Lines row{std::to_string(e.id)};
        row.insert(row.end(), e.inserts.begin(), e.inserts.end());
        out.push_back(row);
    }
    return out;
}

const std::string kSupport =
    "C:\\Users\\张工\\AppData\\Roaming\\Autodesk\\AutoCAD 2008\\R17.1\\chs\\support";
const std::string kProg = "C:\\Program Files\\AutoCAD 2008\\support";

struct WindowEvents : SessionFixture, ::testing::Test {
    WindowEvents() {
        AddProfile("R17.1", "ACAD-6001:804", "<<未命名配置>>", kSupport + "\\acad",
                   kSupport + ";" + kProg);
        fs.AddDir(kSupport);
        fs.AddDir(kProg);
    }
    std::vector<Lines> Taken() {
        std::vector<Lines> out = Written(events.events);
        events.events.clear();
        return out;
    }
};

}  // namespace

TEST(EventCatalogue, EveryIdHasItsMessageInBothLanguagesWithItsInserts) {
    const auto table = MessageTable();
    ASSERT_FALSE(table.empty());
    std::set<std::uint32_t> ids;
    for (const events::Definition& d : events::kEvents) {
        EXPECT_TRUE(ids.insert(d.id).second) << "twice: " << d.id;
        const auto it = table.find(d.id);
        ASSERT_NE(it, table.end()) << d.id;
        ASSERT_EQ(it->second.size(), 2u) << d.id;
        for (const char* language : {"English", "Chinese"}) {
            const std::string& text = it->second.at(language);
            EXPECT_FALSE(text.empty()) << d.id << " " << language;
            EXPECT_EQ(Placeholders(text), OneTo(d.inserts))
                << d.id << " " << language << ": " << text;
        }
        // The Chinese text is Chinese (UTF-8 beyond ASCII), not a copy of the English.
        EXPECT_NE(it->second.at("Chinese"), it->second.at("English")) << d.id;
    }
    for (const auto& [id, texts] : table) EXPECT_TRUE(ids.count(id)) << "no definition: " << id;
}

TEST(EventCatalogue, PathListsStopAtTheCap) {
    Lines paths;
    for (int i = 0; i < 150; ++i) paths.push_back("C:\\d\\" + std::to_string(i));
    const std::string list = events::PathList(paths);
    EXPECT_EQ(text::SplitLines(list).size(), events::kListCap);
    EXPECT_EQ(list.substr(0, 9), "C:\\d\\0\r\nC");
    EXPECT_EQ(list.substr(list.size() - 7), "C:\\d\\99");
    EXPECT_EQ(events::PathList({}), "");
}

TEST_F(WindowEvents, ProtectionStartSaysProfilesGuardsAndLocksAndTheStopWhatWentAgain) {
    fs.AddFile(kSupport + "\\tools.lsp", "(defun c:x ())");
    fs.AddFile(kSupport + "\\acad.lsp", "(the user's own)");  // not a guard of ours
    ProtectionCommand(session);
    // Four guards written, the foreign acad.lsp kept; the five slots and the
    // six .lsp and .mnl files of the listing held.
    EXPECT_EQ(Taken(),
              (std::vector<Lines>{{"1002", kSupport + "\\acad.lsp"}, {"1000", "1", "4", "11"}}));
    ProtectionCommand(session);
    EXPECT_EQ(Taken(), (std::vector<Lines>{{"1001", "1", "4"}}));
}

TEST_F(WindowEvents, TheWatchReportsEachMoveWithItsBackupAndAFolderItLost) {
    ProtectionCommand(session);
    Taken();
    const std::string planted = kSupport + "\\acaddoc.fas";
    fs.AddFile(planted, "(virus)");
    watch.Changed(planted);
    WatchChanged(session);
    EXPECT_EQ(Taken(), (std::vector<Lines>{{"1003", planted, planted + "_"}}));
    watch.Lose(kSupport, plat::IoResult::Fail(plat::IoStatus::AccessDenied, "Access is denied."));
    WatchChanged(session);
    EXPECT_EQ(Taken(), (std::vector<Lines>{{"1900", "路径已失效,停止监视:\"" + kSupport + "\"."}}));
}

TEST_F(WindowEvents, FailuresCarryTheirMessageAreaLine) {
    reg.DeleteKey(kAutoCadKey);
    ProtectionCommand(session);
    EXPECT_EQ(Taken(), (std::vector<Lines>{{"1900", "没有找到AUTOCAD程序.无法执行保护."}}));

    AddProfile("R17.1", "ACAD-6001:804", "<<未命名配置>>", "C:\\gone\\acad", "C:\\gone");
    ProtectionCommand(session);
    const std::vector<Lines> got = Taken();
    ASSERT_FALSE(got.empty());
    // Each slot's missing folder and failed lock, then the start itself.
    EXPECT_EQ(got.front(), (Lines{"1900", "没有发现路径:\"C:\\gone\"."}));
    EXPECT_EQ(std::count(got.begin(), got.end(), Lines{"1900", "没有发现路径:\"C:\\gone\"."}), 5);
    // No year in "C:\gone": the slots are acad.lsp, acad.lsp, acaddoc.lsp, acaddoc.lsp, acad.mnl.
    EXPECT_EQ(std::count(got.begin(), got.end(), Lines{"1900", "C:\\gone\\acad.lsp被占用!"}), 2);
    EXPECT_EQ(std::count(got.begin(), got.end(), Lines{"1900", "C:\\gone\\acad.mnl被占用!"}), 1);
    EXPECT_EQ(got.back(), (Lines{"1000", "1", "0", "0"}));
    // The message area has each of these lines too.
    EXPECT_EQ(std::count(view.lines.begin(), view.lines.end(), "没有发现路径:\"C:\\gone\"."), 5);
}

TEST_F(WindowEvents, QuickKillAndRestoreNameTheFilesTheyMoved) {
    fs.AddFile(kSupport + "\\acad.lsp", "(virus)");
    fs.AddFile(kProg + "\\acaddoc.lsp", "(virus)");
    fs.AddFile(kProg + "\\cad.fas", "(x)");
    fs.FailRename(kProg + "\\cad.fas");
    QuickKillCommand(session);
    // The last folder of the search path first, as the kill goes.
    EXPECT_EQ(Taken(),
              (std::vector<Lines>{
                  {"1900", "处理文件失败:" + kProg + "\\cad.fas"},
                  {"1010", "2", kProg + "\\acaddoc.lsp\r\n" + kSupport + "\\acad.lsp", "2"}}));
    // Log.txt's records are those of the kill alone.
    EXPECT_EQ(LogEvents(),
              (Lines{"Kill virus begin->\"\"", "KillFile->\"" + kProg + "\\acaddoc.lsp\"",
                     "KillFile Faile->\"" + kProg + "\\cad.fas\"",
                     "KillFile->\"" + kSupport + "\\acad.lsp\"", "2 virus found.->\"\"",
                     "Kill virus finish.->\"\""}));

    RestoreCommand(session);
    EXPECT_EQ(Taken(),
              (std::vector<Lines>{
                  {"1020", "2", kSupport + "\\acad.lsp\r\n" + kProg + "\\acaddoc.lsp", "2"}}));
    QuickKillCommand(session);
    QuickKillCommand(session);  // nothing left the second time
    std::vector<Lines> got = Taken();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3], (Lines{"1011"}));
    RestoreCommand(session);
    RestoreCommand(session);
    got = Taken();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0][0], "1020");
    EXPECT_EQ(got[1], (Lines{"1021"}));
}

TEST_F(WindowEvents, TheFolderWatchAndAnErrorBoxHaveTheirOwn) {
    ReportWatchMoved(session, kSupport + "\\acaddoc.lsp", kSupport + "\\acaddoc.lsp_");
    ReportCommandError(session, "Cannot create file \"x\". Access is denied.");
    EXPECT_EQ(Taken(),
              (std::vector<Lines>{{"1003", kSupport + "\\acaddoc.lsp", kSupport + "\\acaddoc.lsp_"},
                                  {"1901", "Cannot create file \"x\". Access is denied."}}));
}
