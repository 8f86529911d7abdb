// The texts of the report: one line per finding, counts, JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/Walk.h"

namespace scan {

// "hidden system read-only", the attributes that hide or guard a file.
std::string AttributeText(std::uint32_t attributes);

// found: PATH  (SIZE bytes, ATTRIBUTES)  VERDICT  [rule: RULE]
std::string FindingLine(const Finding& f);

// The indented lines under a finding's line that explain it: for a judged
// verdict, the lines of the file and the call (and what it decoded to); the
// supporting evidence, also for a start-up file that is not judged.
std::vector<std::string> FindingDetails(const Finding& f);

// "1 file", "2 files".
std::string Count(std::uint64_t n, const std::string& one, const std::string& many);

// A JSON string literal of UTF-8 text.
std::string JsonString(const std::string& text);

}  // namespace scan
