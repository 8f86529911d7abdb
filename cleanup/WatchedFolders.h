// What protection's watch does with the changes of its folders, apart from
// doing it: which names are to be moved aside, when a folder is listed again
// or looked for, when a file held by another program is tried again. Files
// there when protection started (the guards among them) are never moved.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/FolderWatch.h"

// A file that was in the folder when its watch began.
struct PresentFile {
    std::string name;  // as listed
    std::uint64_t size = 0;
    std::uint64_t writeTime = 0;
    bool hasIndex = false;
    std::uint64_t index = 0;
};

struct WatchedFolder {
    std::string path;                            // as the record gives it
    int watch = 0;                               // the watch's id; 0 once the folder is lost
    std::vector<std::string> guards;             // the guard names of its records
    std::vector<std::string> compiled;           // name.fas and name.vlx of each .lsp guard
    std::map<std::string, PresentFile> present;  // by upper-cased name
    bool listed = false;                         // present was filled
    bool lost = false;
};

// What one batch of events asks of a folder.
struct WatchWork {
    size_t folder = 0;
    std::vector<std::string> check;  // names to move aside when they hold anything, each once
    bool relist = false;             // too much changed: list the folder again
    bool lookForFolder = false;      // files it held went: is the folder itself still there?
    bool lost = false;               // the watch itself says the folder is gone
    plat::IoResult why;              // of lost
};

class WatchedFolders {
public:
    // How often and how long a file held by another program is tried.
    static constexpr std::uint64_t kFirstRetryMs = 100;
    static constexpr std::uint64_t kLongestRetryMs = 2000;
    static constexpr std::uint64_t kGiveUpMs = 60000;
    // After files went, the folder is looked for this often (its own removal
    // may come after theirs and not be told: Wine, Samba).
    static constexpr std::uint64_t kLookForFolderMs = 500;
    static constexpr int kLooksForFolder = 6;

    // The folder's index, made (with no watch yet) when it is new; folders
    // compare upper-cased (ASCII), as the processed-folder set compares them.
    size_t Add(const std::string& path);
    std::optional<size_t> Find(const std::string& path) const;
    WatchedFolder& operator[](size_t i) { return folders_[i]; }
    const std::vector<WatchedFolder>& Folders() const { return folders_; }
    // A record's five guard names: never moved; their .lsp ones give the
    // compiled names. Returns the compiled names that are new to the folder.
    std::vector<std::string> AddGuards(size_t folder, const std::vector<std::string>& guardNames);
    // The files there at the start, from the listing taken then, after the
    // guards were added. Only those a change could concern are kept (start-up
    // names, compiled files, the guards): a support folder may hold hundreds
    // of others, in each of twenty folders.
    void SetPresent(size_t folder, const std::vector<plat::DirEntry>& listing);
    const PresentFile* Present(size_t folder, const std::string& name) const;

    // Whether a new file of this name in the folder is to be moved aside: a
    // start-up name of the shared list (logo.gif aside: AutoCAD does not load
    // it, and pictures of that name are common) or a compiled guard name, and
    // not a guard.
    bool Targets(size_t folder, const std::string& name) const;

    // The work a batch of events asks for, per folder in the order first met.
    std::vector<WatchWork> Plan(const std::vector<plat::FolderEvent>& events);
    // After a new listing (overflow): present files no longer there are
    // forgotten, one replaced by another file (another index) too; the names
    // to check.
    std::vector<std::string> Relisted(size_t folder, const std::vector<plat::DirEntry>& listing);
    // The folder is gone: nothing of it is done any more.
    void Lose(size_t folder);

    // Tries to come: a held file, or a look for a folder.
    struct Retry {
        size_t folder = 0;
        std::string name;  // empty: look for the folder
        std::uint64_t first = 0, due = 0, delay = 0;
        int looks = 0;  // of the folder
    };
    // The file is held: try it again later, each time twice as late up to
    // kLongestRetryMs. A file tried again before its time stays as late.
    void Hold(size_t folder, const std::string& name, std::uint64_t now);
    void Hold(Retry retry, std::uint64_t now);
    // The file needs no more tries (moved, gone, or failed for good).
    void Done(size_t folder, const std::string& name);
    // The folder may be gone: look for it again later, kLooksForFolder times.
    void LookLater(size_t folder, std::uint64_t now);
    void LookAgain(Retry look, std::uint64_t now);
    // A file that was tried as long as it may be.
    bool GivenUp(const Retry& r, std::uint64_t now) const { return now - r.first >= kGiveUpMs; }
    // The tries that are due, taken out of the queue: each goes back through
    // Hold or LookAgain, or is done.
    std::vector<Retry> TakeDue(std::uint64_t now);
    // Milliseconds to the next try; nullopt when none waits.
    std::optional<std::uint64_t> NextDue(std::uint64_t now) const;
    size_t Waiting() const { return retries_.size(); }

    void Clear();

private:
    std::optional<size_t> ByWatch(int watch) const;
    bool Keeps(size_t folder, const std::string& name) const;
    std::vector<WatchedFolder> folders_;
    std::vector<Retry> retries_;
};
