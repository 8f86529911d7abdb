// The texts of the report: one line per finding, counts, JSON.
#pragma once

#include <cstdint>
#include <string>

#include "scan/Walk.h"

namespace scan {

// "hidden system read-only", the attributes that hide or guard a file.
std::string AttributeText(std::uint32_t attributes);

// found: PATH  (SIZE bytes, ATTRIBUTES)  VERDICT  [rule: RULE]
std::string FindingLine(const Finding& f);

// "1 file", "2 files".
std::string Count(std::uint64_t n, const std::string& one, const std::string& many);

// A JSON string literal of UTF-8 text.
std::string JsonString(const std::string& text);

}  // namespace scan
