/*
 * Judges the files the sweep reads. JudgeBytes feeds what was read, whole or as head and tail, to
 * a ContentAnalyzer, notes CRC-32s of a whole file slice by slice, and keeps the bytes only of an
 * infected file read whole. ReadAndJudge first reads a single file and then hands it to
 * JudgeBytes.
 */
#include "scan/SweptFile.h"

#include <algorithm>

#include "scan/ContentAnalyzer.h"
#include "scan/Manifest.h"

namespace scan {

namespace {

// Verdicts from these rules mark compiled or protected code, which Infected accepts only under a
// start-up name.
bool IsCompiledRule(const std::string& rule) {
    return rule == "fas-header" || rule == "vlx-header" || rule == "protected-lisp";
}

}  // namespace

// A read error or no finding is never infected; a finding under the logo name counts even when the
// file was not judged; a judged finding from any other rule counts under any name.
bool SweptFile::Infected() const {
    if (!error.empty() || !judgement.finding) return false;
    if (IsLogoName(name)) return true;
    if (!judgement.judged) return false;
    return !IsCompiledRule(judgement.rule) || IsStartupName(name);
}

std::uint32_t SweptFile::CrcAfterCut(const std::string& cut,
                                     const std::vector<FormSpan>& forms) const {
    // The bytes before the first form are the same before and after the cut.
    const std::size_t whole =
        forms.empty() || sliceCrcs.empty()
            ? 0
            : std::min<std::size_t>(static_cast<std::size_t>(forms.front().start / kHeadBytes),
                                    sliceCrcs.size());
    const std::uint32_t before = whole ? sliceCrcs[whole - 1] : 0;
    const std::size_t from = whole * kHeadBytes;
    // When the cut is shorter than the unchanged prefix, the whole cut is summed from zero
    // instead.
    return from <= cut.size() ? Crc32(cut.data() + from, cut.size() - from, before) : Crc32(cut);
}

void JudgeBytes(SweptFile& s, FileBytes&& read) {
    if (!read.result.Ok()) {
        s.error = plat::Describe(read.result);
        return;
    }
    s.size = read.size;
    const std::string& head = read.head;
    ContentAnalyzer analyzer(s.name, read.size);
    analyzer.Feed(head.data(), head.size());
    s.headCrc = Crc32(head.data(), std::min<std::size_t>(head.size(), kHeadBytes), 0);
    // Whole means there is no tail and the head holds every byte; only then are crc and sliceCrcs
    // filled, so crc stays zero for a file read as head and tail.
    const bool whole = read.tail.empty() && head.size() == read.size;
    if (!read.tail.empty()) {
        // SkipTo moves the analyzer past the unread gap, to where the tail starts.
        analyzer.SkipTo(read.size - read.tail.size());
        analyzer.Feed(read.tail.data(), read.tail.size());
    }
    s.crc = 0;
    if (whole)
        for (std::size_t at = 0; at < head.size(); at += kHeadBytes) {
            s.crc = Crc32(head.data() + at, std::min(kHeadBytes, head.size() - at), s.crc);
            s.sliceCrcs.push_back(s.crc);
        }
    s.judgement = analyzer.Finish();
    // Only what is to be repaired is kept.
    if (whole && s.Infected()) s.bytes = std::move(read.head);
}

void NoteWriteTime(plat::Files& files, SweptFile& s) {
    plat::FileInfo info;
    if (files.Info(s.path, info).Ok()) s.writeTime = info.writeTime;
}

void ReadAndJudge(plat::Files& files, SweptFile& s) {
    FileBytes read;
    read.path = s.path;
    std::unique_ptr<plat::FileReader> file = files.OpenRead(s.path, plat::Share::All, read.result);
    if (file) {
        read.size = file->Size();
        // Up to kJudgeBound the file is read whole; beyond that, its first and last kHeadBytes are
        // read, the tail only when the head was read without error.
        if (read.size <= kJudgeBound) {
            read.result = file->Read(0, static_cast<std::size_t>(read.size), read.head);
        } else {
            read.result = file->Read(0, kHeadBytes, read.head);
            if (read.result.Ok())
                read.result = file->Read(read.size - kHeadBytes, kHeadBytes, read.tail);
        }
    }
    JudgeBytes(s, std::move(read));
    if (!s.bytes.empty()) NoteWriteTime(files, s);
}

}  // namespace scan
