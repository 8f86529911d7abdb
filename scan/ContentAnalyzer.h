// The judgement of one start-up file, fed its content in slices: compiled
// formats by their header, text by what its AutoLISP does. Memory stays
// flat whatever the size fed (see LispReader and LispActs for the bounds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scan/ImageCheck.h"
#include "scan/LispActs.h"
#include "scan/LispReader.h"
#include "scan/Rules.h"

namespace scan {

class ContentAnalyzer {
public:
    // size: the file's size, to tell what part of it the judgement saw.
    ContentAnalyzer(const std::string& name, std::uint64_t size);

    void Feed(const char* data, std::size_t n);
    // The next bytes fed start at offset: the bytes before it are not fed
    // (a large file's middle, between its head and its tail).
    void SkipTo(std::uint64_t offset);
    Judgement Finish();

private:
    enum class Mode { Start, Text, Compiled, Image };
    void Decide();

    std::string name_;
    std::uint64_t size_;
    std::uint64_t fed_ = 0;      // bytes fed
    std::uint64_t offset_ = 0;   // where the next byte fed lies in the file
    std::uint64_t headFed_ = 0;  // bytes fed before the first skip
    bool skipped_ = false;
    Mode mode_ = Mode::Start;
    std::string start_;  // the first bytes, until the format is known
    RuleHit compiled_;
    ImageCheck image_;
    LispActs acts_;
    LispReader reader_{acts_};
};

}  // namespace scan
