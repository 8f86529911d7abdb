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

// The report in Chinese, for users (the Explorer entry, the window's lines
// for a USB drive): a verdict, a finding, a problem of the walk, the summary.
std::string ChineseVerdict(const std::string& verdict);
// 发现可疑文件: PATH (VERDICT)
std::string ChineseFindingLine(const std::string& path, const std::string& verdict);
std::string ChineseFindingLine(const Finding& f);
std::string ChineseProblem(const std::string& problem);
std::string ChineseSummary(std::uint64_t folders, std::uint64_t files, std::uint64_t findings,
                           std::uint64_t errors);

// "1 file", "2 files".
std::string Count(std::uint64_t n, const std::string& one, const std::string& many);

// A JSON string literal of UTF-8 text.
std::string JsonString(const std::string& text);

}  // namespace scan
