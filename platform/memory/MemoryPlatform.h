// In-memory stand-ins for the platform services, for native tests. Each can be
// told to fail where the real one may fail.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Platform.h"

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

class MemoryFileTree;

class MemoryFileSystem : public FileSystem {
public:
    // Relative paths are taken from here; "\\x" from the root of its drive.
    std::string currentDir = "C:\\Tovrane";
    MemoryFileSystem() { AddDir(currentDir); }

    void AddDir(const std::string& path);
    // Creates the file (and its folders) holding these bytes.
    void AddFile(const std::string& path, const std::string& bytes);
    std::optional<std::string> Bytes(const std::string& path) const;

    // Faults.
    void FailDelete(const std::string& path) { failDelete_.insert(Key(path)); }
    void FailWrite(const std::string& path) { failWrite_.insert(Key(path)); }
    void FailRename(const std::string& path) { failRename_.insert(Key(path)); }
    // Another program holds the file open without sharing: every open,
    // read, write, delete and rename of it fails.
    void HoldByOther(const std::string& path) { held_.insert(Key(path)); }

    // Locks this file system has handed out and not yet closed.
    size_t OpenLockCount() const { return locks_.size(); }
    bool IsLocked(const std::string& path) const;

    bool DirExists(const std::string& path) override;
    bool FileExists(const std::string& path) override;
    int ReadFirstByte(const std::string& path) override;
    std::string ReadText(const std::string& path) override;
    void WriteText(const std::string& path, const std::string& text) override;
    bool CreateText(const std::string& path, const std::string& text) override;
    bool AppendLine(const std::string& path, const std::string& text) override;
    bool CanAppend(const std::string& path) override;
    bool CreateDirs(const std::string& path) override;
    bool Delete(const std::string& path) override;
    bool RenameFile(const std::string& from, const std::string& to) override;
    bool RenameReplacing(const std::string& from, const std::string& to) override;
    FileLock OpenDenyWrite(const std::string& path) override;
    std::vector<std::string> ListNames(const std::string& pattern) override;

protected:
    bool CloseLock(std::intptr_t handle) override;

private:
    friend class MemoryFileTree;
    struct Entry {
        Entry(std::string p, bool dir, std::string b)
            : path(std::move(p)), isDir(dir), bytes(std::move(b)) {}
        std::string path;  // as first written
        bool isDir = false;
        std::string bytes;
        std::uint32_t attributes = 0;  // FILE_ATTRIBUTE_* bits besides the folder bit
        std::uint64_t id = 0;          // file index
        std::string link;              // a folder link's target, taken as given
    };
    std::string Absolute(const std::string& path) const;
    std::string Key(const std::string& path) const;
    static std::string Parent(const std::string& path);
    bool Blocked(const std::string& key) const;
    std::vector<Entry> entries_;  // creation order = listing order
    Entry* Find(const std::string& path);
    const Entry* Find(const std::string& path) const;
    std::set<std::string> failDelete_, failWrite_, failRename_, held_;
    std::map<std::intptr_t, std::string> locks_;
    std::intptr_t nextHandle_ = 1;
    std::uint64_t nextId_ = 1;
};

class MemoryEnvironment : public Environment {
public:
    std::map<std::string, std::string> vars;
    std::string exePath = "C:\\Program Files\\Tovrane\\Tovrane.exe";
    std::optional<std::string> GetVar(const std::string& name) override;
    std::string ExeFilePath() override { return exePath; }
};

class MemoryShell : public Shell {
public:
    explicit MemoryShell(MemoryFileSystem* files = nullptr) : files_(files) {}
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
    MemoryFileSystem* files_;
};

class MemoryClock : public Clock {
public:
    std::string stamp = "2026-12-1608:30:00";
    std::string DateTimeStamp() override { return stamp; }
};

}  // namespace plat::memory
