#include "cleanup/WatchedFolders.h"

#include <algorithm>
#include <set>

#include "cleanup/PlantedNames.h"
#include "platform/Text.h"

namespace {

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && text::UpperAscii(a) == text::UpperAscii(b);
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return SameName(n, name); });
}

}  // namespace

size_t WatchedFolders::Add(const std::string& path) {
    if (std::optional<size_t> known = Find(path)) return *known;
    WatchedFolder folder;
    folder.path = path;
    folders_.push_back(std::move(folder));
    return folders_.size() - 1;
}

std::optional<size_t> WatchedFolders::Find(const std::string& path) const {
    const std::string key = text::UpperAscii(path);
    for (size_t i = 0; i < folders_.size(); ++i)
        if (text::UpperAscii(folders_[i].path) == key) return i;
    return std::nullopt;
}

std::optional<size_t> WatchedFolders::ByWatch(int watch) const {
    for (size_t i = 0; i < folders_.size(); ++i)
        if (folders_[i].watch == watch && watch != 0 && !folders_[i].lost) return i;
    return std::nullopt;
}

std::vector<std::string> WatchedFolders::AddGuards(size_t folder,
                                                   const std::vector<std::string>& guardNames) {
    WatchedFolder& f = folders_[folder];
    std::vector<std::string> added;
    for (const std::string& guard : guardNames) {
        if (!Holds(f.guards, guard)) f.guards.push_back(guard);
        if (guard.size() < 4 || text::UpperAscii(guard.substr(guard.size() - 4)) != ".LSP")
            continue;
        const std::string base = guard.substr(0, guard.size() - 4);
        for (const char* ext : {".fas", ".vlx"}) {
            const std::string name = base + ext;
            if (Holds(f.compiled, name)) continue;
            f.compiled.push_back(name);
            added.push_back(name);
        }
    }
    return added;
}

bool WatchedFolders::Keeps(size_t folder, const std::string& name) const {
    const auto ends = [&](const char* ext) {
        return name.size() > 4 && text::UpperAscii(name.substr(name.size() - 4)) == ext;
    };
    return IsStartupName(name) || ends(".FAS") || ends(".VLX") ||
           Holds(folders_[folder].guards, name);
}

void WatchedFolders::SetPresent(size_t folder, const std::vector<plat::DirEntry>& listing) {
    WatchedFolder& f = folders_[folder];
    f.present.clear();
    f.listed = true;
    for (const plat::DirEntry& e : listing) {
        if (e.IsFolder() || !Keeps(folder, e.name)) continue;
        f.present[text::UpperAscii(e.name)] = {e.name, e.size, e.writeTime, e.hasIndex, e.index};
    }
}

const PresentFile* WatchedFolders::Present(size_t folder, const std::string& name) const {
    const auto& present = folders_[folder].present;
    const auto it = present.find(text::UpperAscii(name));
    return it == present.end() ? nullptr : &it->second;
}

bool WatchedFolders::Targets(size_t folder, const std::string& name) const {
    const WatchedFolder& f = folders_[folder];
    if (Holds(f.guards, name)) return false;
    return (IsStartupName(name) && !IsLogoName(name)) || Holds(f.compiled, name);
}

std::vector<WatchWork> WatchedFolders::Plan(const std::vector<plat::FolderEvent>& events) {
    std::vector<WatchWork> work;
    auto workOf = [&work](size_t folder) -> WatchWork& {
        for (WatchWork& w : work)
            if (w.folder == folder) return w;
        work.emplace_back();
        work.back().folder = folder;
        return work.back();
    };
    for (const plat::FolderEvent& e : events) {
        const std::optional<size_t> index = ByWatch(e.watch);
        if (!index) continue;  // a watch that ended meanwhile
        WatchedFolder& folder = folders_[*index];
        WatchWork& w = workOf(*index);
        switch (e.kind) {
            case plat::FolderEvent::Kind::Lost:
                w.lost = true;
                w.why = e.why;
                break;
            case plat::FolderEvent::Kind::Overflow:
                w.relist = true;
                break;
            case plat::FolderEvent::Kind::Entry:
                if (e.gone) {
                    // The guards are held open: only the folder's own going
                    // takes them away.
                    if (folder.present.erase(text::UpperAscii(e.name)) &&
                        Holds(folder.guards, e.name))
                        w.lookForFolder = true;
                } else if (!folder.present.count(text::UpperAscii(e.name)) &&
                           !Holds(w.check, e.name) && Targets(*index, e.name)) {
                    w.check.push_back(e.name);
                }
                break;
        }
    }
    return work;
}

std::vector<std::string> WatchedFolders::Relisted(size_t folder,
                                                  const std::vector<plat::DirEntry>& listing) {
    WatchedFolder& f = folders_[folder];
    std::set<std::string> listed;
    std::vector<std::string> check;
    for (const plat::DirEntry& e : listing) {
        if (e.IsFolder()) continue;
        const std::string key = text::UpperAscii(e.name);
        listed.insert(key);
        const auto it = f.present.find(key);
        if (it != f.present.end()) {
            const bool replaced = it->second.hasIndex && e.hasIndex && it->second.index != e.index;
            if (!replaced) continue;
            f.present.erase(it);
        }
        if (Targets(folder, e.name)) check.push_back(e.name);
    }
    for (auto it = f.present.begin(); it != f.present.end();)
        it = listed.count(it->first) ? std::next(it) : f.present.erase(it);
    return check;
}

void WatchedFolders::Lose(size_t folder) {
    folders_[folder].lost = true;
    folders_[folder].watch = 0;
    retries_.erase(std::remove_if(retries_.begin(), retries_.end(),
                                  [folder](const Retry& r) { return r.folder == folder; }),
                   retries_.end());
}

void WatchedFolders::Hold(size_t folder, const std::string& name, std::uint64_t now) {
    for (Retry& r : retries_) {
        if (r.folder == folder && SameName(r.name, name)) {
            r.due = now + r.delay;
            return;
        }
    }
    Retry r;
    r.folder = folder;
    r.name = name;
    r.first = now;
    r.delay = kFirstRetryMs;
    r.due = now + r.delay;
    retries_.push_back(r);
}

void WatchedFolders::Hold(Retry retry, std::uint64_t now) {
    Done(retry.folder, retry.name);
    retry.delay = std::min(retry.delay * 2, kLongestRetryMs);
    retry.due = now + retry.delay;
    retries_.push_back(std::move(retry));
}

void WatchedFolders::Done(size_t folder, const std::string& name) {
    retries_.erase(std::remove_if(retries_.begin(), retries_.end(),
                                  [&](const Retry& r) {
                                      return r.folder == folder && SameName(r.name, name);
                                  }),
                   retries_.end());
}

void WatchedFolders::LookLater(size_t folder, std::uint64_t now) {
    for (const Retry& r : retries_)
        if (r.folder == folder && r.name.empty()) return;
    Retry r;
    r.folder = folder;
    r.first = now;
    r.delay = kLookForFolderMs;
    r.due = now + r.delay;
    r.looks = 1;
    retries_.push_back(r);
}

void WatchedFolders::LookAgain(Retry look, std::uint64_t now) {
    if (look.looks >= kLooksForFolder || folders_[look.folder].lost) return;
    ++look.looks;
    look.due = now + look.delay;
    retries_.push_back(std::move(look));
}

std::vector<WatchedFolders::Retry> WatchedFolders::TakeDue(std::uint64_t now) {
    std::vector<Retry> due;
    std::vector<Retry> later;
    for (Retry& r : retries_) (r.due <= now ? due : later).push_back(std::move(r));
    retries_.swap(later);
    return due;
}

std::optional<std::uint64_t> WatchedFolders::NextDue(std::uint64_t now) const {
    std::optional<std::uint64_t> next;
    for (const Retry& r : retries_) {
        const std::uint64_t in = r.due > now ? r.due - now : 0;
        if (!next || in < *next) next = in;
    }
    return next;
}

void WatchedFolders::Clear() {
    folders_.clear();
    retries_.clear();
}
