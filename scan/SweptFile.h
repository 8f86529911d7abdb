// One file the sweep reads, judged as the walk judges a start-up file: whole
// up to kJudgeBound, its head and tail beyond, a slice at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "scan/ReadAhead.h"
#include "scan/Rules.h"

namespace scan {

struct SweptFile {
    std::string path, name;
    std::uint64_t size = 0;
    std::uint32_t attributes = 0;
    std::uint32_t headCrc = 0;  // CRC-32 of the first kHeadBytes
    std::uint32_t crc = 0;      // of the whole file, when it was read whole
    // Of its first kHeadBytes * (i + 1) bytes, when it was read whole: what
    // a cut leaves before its first form needs no second reading.
    std::vector<std::uint32_t> sliceCrcs;
    std::uint64_t writeTime = 0;  // an infected file's, when it was read
    Judgement judgement;
    std::string bytes;  // what was read, kept only while the file may be repaired
    std::string error;  // why it could not be read

    // A finding: a judged act in text of any name; compiled code only under
    // a name the family plants (anywhere else it is an add-on's protected
    // code); a logo.gif that is no picture.
    bool Infected() const;
    // The CRC-32 of the file with the forms cut out, given the bytes after
    // the cut (from the CRC-32 of its slices before the first form).
    std::uint32_t CrcAfterCut(const std::string& cut, const std::vector<FormSpan>& forms) const;
};

// Judges what was read of the file (s.name its name); keeps its bytes when it
// is infected and was read whole.
void JudgeBytes(SweptFile& s, FileBytes&& read);

// Reads and judges the file at s.path; for an infected file read whole also
// notes the time of its last write.
void ReadAndJudge(plat::Files& files, SweptFile& s);

// Notes the time of its last write, as the repair expects to find it.
void NoteWriteTime(plat::Files& files, SweptFile& s);

}  // namespace scan
