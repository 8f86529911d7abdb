#include "scan/Walk.h"

#include <algorithm>

#include "platform/Text.h"
#include "scan/ContentAnalyzer.h"
#include "scan/Manifest.h"

namespace scan {

namespace {

std::uint64_t Mix(const plat::FileId& id) {
    // splitmix64 of the index, with the volume folded in.
    std::uint64_t x = id.index ^ (static_cast<std::uint64_t>(id.volume) << 32 | id.volume);
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

bool FileIdSet::Insert(const plat::FileId& id) {
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Mix(id) & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (!s.used) {
            s = Slot{id.volume, 1, id.index};
            ++size_;
            return true;
        }
        if (s.volume == id.volume && s.index == id.index) return false;
    }
}

void FileIdSet::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{0, 0, 0});
    size_ = 0;
    for (const Slot& s : old)
        if (s.used) Insert(plat::FileId{s.volume, s.index});
}

bool Walker::StopAsked() {
    if (!stopped_ && console_.Interrupted()) stopped_ = true;
    return stopped_;
}

void Walker::Error(const std::string& path, const std::string& problem) {
    ++counts_.errors;
    if (events_.error) events_.error(path, problem);
}

void Walker::SetRoots(const std::vector<std::string>& roots) {
    roots_.clear();
    for (const std::string& root : roots) {
        std::string final;
        if (files_.FinalPath(root, final).Ok()) roots_.push_back(text::UpperAscii(final));
    }
}

bool Walker::Follow(const std::string& path, std::uint32_t volume) {
    std::string target;
    plat::FileId id;
    plat::IoResult r = files_.FinalPath(path, target);
    if (r.Ok()) r = files_.Identity(path, id);
    if (!r.Ok()) {
        Error(path, "cannot read the folder: " + Describe(r));
        return false;
    }
    const std::string upper = text::UpperAscii(target);
    bool inside = false;
    for (const std::string& root : roots_) {
        const std::string prefix = !root.empty() && root.back() == '\\' ? root : root + "\\";
        inside = inside || upper == root || upper.compare(0, prefix.size(), prefix) == 0;
    }
    if (inside && id.volume == volume) return true;
    if (events_.notFollowed) events_.notFollowed(path, target);
    return false;
}

bool Walker::Walk(const std::string& root) {
    if (StopAsked()) return true;
    std::string final;
    if (files_.FinalPath(root, final).Ok() &&
        std::find(roots_.begin(), roots_.end(), text::UpperAscii(final)) == roots_.end())
        roots_.push_back(text::UpperAscii(final));
    switch (files_.Kind(root)) {
        case plat::PathKind::None:
            Error(root, "not found");
            return false;
        case plat::PathKind::File:
            Error(root, "a file, not a folder");
            return false;
        case plat::PathKind::Folder:
            break;
    }
    std::vector<Frame> stack(1);
    const std::uint64_t errorsBefore = counts_.errors;
    // Not entered: unreadable (an error), given twice, or stopped.
    if (!Enter(root, nullptr, stack[0])) return counts_.errors == errorsBefore || stopped_;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.folders.size()) {
            stack.pop_back();
            continue;
        }
        const SubFolder& sub = top.folders[top.next++];
        const std::string child = ChildPath(top.path, sub.name);
        // A folder that is no link lies on its parent's volume.
        const plat::FileId id{top.volume, sub.index};
        if (StopAsked()) break;
        if (sub.link && !Follow(child, top.volume)) continue;
        Frame frame;
        const std::uint64_t errors = counts_.errors;
        if (Enter(child, sub.known ? &id : nullptr, frame)) stack.push_back(std::move(frame));
        // A folder that cannot be read where the whole root has gone (a
        // drive pulled out, a share lost): the rest cannot be walked either.
        if (counts_.errors > errors && files_.Kind(root) == plat::PathKind::None) {
            Error(root, "gone during the walk");
            return false;
        }
    }
    if (events_.tick) events_.tick(counts_);
    return true;
}

bool Walker::Enter(const std::string& folder, const plat::FileId* known, Frame& frame) {
    plat::FileId id;
    plat::IoResult r;
    if (known)
        id = *known;
    else
        r = files_.Identity(folder, id);  // a root, a link, or a listing without indexes
    if (!r.Ok()) {
        Error(folder, "cannot read the folder: " + Describe(r));
        return false;
    }
    if (!seen_.Insert(id)) {
        if (events_.revisit) events_.revisit(folder);
        return false;
    }
    std::unique_ptr<plat::DirListing> listing = files_.List(folder, r);
    if (!listing) {
        Error(folder, "cannot read the folder: " + Describe(r));
        return false;
    }
    ++counts_.folders;
    frame.path = folder;
    frame.volume = id.volume;
    std::vector<Finding> found;
    plat::DirEntry entry;
    bool stop = false;
    while (listing->Next(entry)) {
        if ((++ticks_ & 63) == 0 && events_.tick) events_.tick(counts_);
        if (entry.IsFolder()) {
            const bool link = (entry.attributes & plat::kAttrReparsePoint) != 0;
            frame.folders.push_back(
                SubFolder{entry.name, entry.hasIndex && !link, entry.index, link});
            continue;
        }
        if (StopAsked()) {
            stop = true;
            break;
        }
        ++counts_.files;
        if (!IsStartupName(entry.name)) continue;
        Finding f;
        if (CheckFile(ChildPath(folder, entry.name), entry, f)) found.push_back(std::move(f));
    }
    if (!stop && !listing->Status().Ok())
        Error(folder, "the listing stopped early: " + Describe(listing->Status()));
    listing.reset();
    // Acted on once the listing is closed, so that moves do not disturb it.
    for (const Finding& f : found) {
        ++counts_.findings;
        if (events_.finding) events_.finding(f);
    }
    return !stop;
}

bool Walker::CheckFile(const std::string& path, const plat::DirEntry& entry, Finding& out) {
    if (entry.size == 0) return false;  // an empty file loads nothing
    plat::IoResult r;
    std::unique_ptr<plat::FileReader> file = files_.OpenRead(path, plat::Share::All, r);
    if (r.status == plat::IoStatus::NotFound) {
        Error(path, "vanished during the walk");
        return false;
    }
    out.path = path;
    out.size = entry.size;
    out.attributes = entry.attributes;
    if (file) {
        // Up to the bound the whole file is fed, a slice at a time, so that
        // memory stays flat; a larger one is judged on its head and its tail.
        const std::uint64_t size = file->Size();
        ContentAnalyzer analyzer(entry.name, size);
        std::string slice;
        std::uint64_t at = 0;
        while (r.Ok()) {
            if (size > kJudgeBound && at == kHeadBytes && size - kHeadBytes > at) {
                at = size - kHeadBytes;
                analyzer.SkipTo(at);
            }
            r = file->Read(at, kHeadBytes, slice);
            if (!r.Ok() || slice.empty()) break;
            if (at == 0) out.headCrc = Crc32(slice);
            analyzer.Feed(slice.data(), slice.size());
            at += slice.size();
        }
        if (r.Ok()) {
            out.judgement = analyzer.Finish();
            out.note = out.judgement.coverage;
            return out.judgement.finding;
        }
    }
    Error(path, "cannot read the file: " + Describe(r));
    // An image cannot be told from a hidden copy without its content; any
    // other start-up name is reported by its name alone.
    if (IsLogoName(plat::LeafName(path))) return false;
    out.judgement = Judgement();
    out.judgement.finding = true;
    out.judgement.verdict = kVerdictStartupFile;
    out.judgement.rule = kRuleStartupName;
    out.judgement.rules = {kRuleStartupName};
    out.note = "content not read";
    return true;
}

}  // namespace scan
