// In-memory stand-ins for the platform services besides files
// (MemoryFiles.h), for native tests. Each can be told to fail where the real
// one may fail.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/EventLog.h"
#include "platform/Platform.h"
#include "platform/UserHives.h"
#include "platform/memory/MemoryFiles.h"

namespace plat::memory {

enum class ValueType { Sz, ExpandSz, Dword, Binary };

class MemoryRegistry : public Registry {
public:
    // Creates the key path (and its parents) if missing.
    void AddKey(const std::string& path);
    void SetValue(const std::string& keyPath, const std::string& name, ValueType type,
                  const std::string& data);
    void SetText(const std::string& keyPath, const std::string& name, const std::string& text) {
        SetValue(keyPath, name, ValueType::Sz, text);
    }
    // Opening this key (or any key below it) fails as for lack of rights.
    void DenyOpen(const std::string& path) { denied_.insert(Upper(path)); }
    // The key can be read but not created or written, as for a standard user
    // under HKEY_LOCAL_MACHINE.
    void DenyWrite(const std::string& path) { readOnly_.insert(Upper(path)); }
    // The key opens, but listing its sub-keys and reading its values fail
    // after that, as when another program deletes it meanwhile.
    void FailAfterOpen(const std::string& path) { broken_.insert(Upper(path)); }
    std::optional<std::pair<ValueType, std::string>> Value(const std::string& keyPath,
                                                           const std::string& name);
    // Asked before each value is written or deleted: true makes that write
    // fail, as when the key is taken away meanwhile.
    std::function<bool(const std::string& key, const std::string& name)> failValueWrite;

    bool KeyExists(const std::string& path) override;
    std::unique_ptr<RegKey> OpenKey(const std::string& path, bool create) override;
    bool DeleteKey(const std::string& path) override;

    struct Node {
        std::string name;
        std::vector<Node> children;  // enumeration order = insertion order
        std::vector<std::pair<std::string, std::pair<ValueType, std::string>>> values;
    };

private:
    static std::string Upper(const std::string& s);
    Node* Find(const std::string& path, bool create);
    static bool Below(const std::string& path, const std::set<std::string>& keys);
    Node root_;
    std::set<std::string> denied_, readOnly_, broken_;
};

class MemoryEnvironment : public Environment {
public:
    std::map<std::string, std::string> vars;
    std::string exePath = "C:\\Program Files\\Tovrane\\Tovrane.exe";
    bool chineseUi = false;
    std::optional<std::string> GetVar(const std::string& name) override;
    std::string ExeFilePath() override { return exePath; }
    bool ChineseUi() override { return chineseUi; }
};

class MemoryShell : public Shell {
public:
    explicit MemoryShell(MemoryFiles* files = nullptr) : files_(files) {}
    std::vector<std::string> opened;
    std::vector<std::string> boxes;
    std::vector<std::string> errors;  // error boxes
    std::map<int, std::string> folders = {
        {kStartupFolder,
         "C:\\Users\\张工\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
        {kCommonStartupFolder,
         "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp"},
        {kLocalAppDataFolder, "C:\\Users\\张工\\AppData\\Local"}};
    struct Link {
        std::string target, arguments, workFolder;
    };
    std::map<std::string, Link> links;  // by path as given
    bool failLinks = false;

    void Open(const std::string& target) override { opened.push_back(target); }
    void ShowMessage(const std::string& text) override { boxes.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    std::string SpecialFolder(int folderId) override;
    // Also writes a file at the path when a file system was given.
    bool SaveShellLink(const std::string& target, const std::string& arguments,
                       const std::string& workFolder, const std::string& linkPath) override;

private:
    MemoryFiles* files_;
};

class MemoryClock : public Clock {
public:
    std::string stamp = "2026-12-1608:30:00";
    std::string fileStamp = "20261216-083000";
    std::uint64_t now = 0;
    std::uint64_t step = 0;  // added after every reading
    std::string DateTimeStamp() override { return stamp; }
    std::string FileStamp() override { return fileStamp; }
    std::uint64_t Milliseconds() override {
        const std::uint64_t t = now;
        now += step;
        return t;
    }
};

// Users logged on (their hive under HKEY_USERS) and hive files that can be
// loaded, or fail to load as a file in use or damaged does.
class MemoryHiveLoader : public HiveLoader {
public:
    std::map<std::string, MemoryRegistry> loggedOn;  // by SID
    std::map<std::string, MemoryRegistry> files;     // by NTUSER.DAT path, upper case
    std::map<std::string, std::string> failing;      // by NTUSER.DAT path, upper case: reason
    std::set<std::string> loaded;                    // NTUSER.DAT files loaded now
    int loads = 0;
    // Runs at each Open, before it answers (a test presses Ctrl+C or throws here).
    std::function<void(const std::string& sid)> onOpen;

    void AddLoggedOn(const std::string& sid) { loggedOn[sid]; }
    MemoryRegistry& AddHiveFile(const std::string& profileDir);
    std::unique_ptr<UserHive> Open(const std::string& sid, const std::string& profileDir,
                                   std::string& problem) override;
};

// Keeps every event written, in order.
class MemoryEventLog : public EventLog {
public:
    struct Event {
        EventType type;
        std::uint32_t id;
        std::vector<std::string> inserts;
    };
    std::vector<Event> events;
    void Report(EventType type, std::uint32_t id,
                const std::vector<std::string>& inserts) override {
        events.push_back({type, id, inserts});
    }
};

class MemoryConsole : public Console {
public:
    bool interactive = false;
    bool interrupted = false;
    std::string text;                   // everything written
    std::vector<std::string> progress;  // progress lines, in order ("" clears)
    bool Interactive() override { return interactive; }
    void Write(const std::string& t) override { text += t; }
    void Progress(const std::string& line) override {
        if (interactive) progress.push_back(line);
    }
    bool Interrupted() override { return interrupted; }
    std::set<std::string> events;  // the named events that exist
    std::string stopEvent;         // the one watched
    bool StopOn(const std::string& name) override {
        stopEvent = name;
        return events.count(name) > 0;
    }
    int keysWaited = 0;
    void WaitForKey() override { ++keysWaited; }
};

}  // namespace plat::memory
