/*
 * Builds the report's text. FindingLine and FindingDetails write a finding's English line and its
 * indented detail lines. The Chinese functions map known English verdicts, and known problem
 * prefixes, to Chinese and pass any other text through unchanged. Count makes singular or plural
 * counts, and JsonString quotes text for JSON output.
 */
#include "scan/Report.h"

#include <cstdio>

namespace scan {

std::string AttributeText(std::uint32_t a) {
    std::string out;
    // A space goes only between words, so a single attribute has none.
    auto add = [&](const char* word) { out += (out.empty() ? "" : " ") + std::string(word); };
    if (a & plat::kAttrHidden) add("hidden");
    if (a & plat::kAttrSystem) add("system");
    if (a & plat::kAttrReadOnly) add("read-only");
    return out;
}

std::string FindingLine(const Finding& f) {
    const std::string attributes = AttributeText(f.attributes);
    // For example: "found: C:\x\acad.lsp  (1 byte, hidden)  spreads itself  [rule:
    // copies-to-startup]".
    std::string line = "found: " + f.path + "  (" + Count(f.size, "byte", "bytes") +
                       (attributes.empty() ? "" : ", " + attributes) + ")  " + f.judgement.verdict +
                       "  [rule: " + f.judgement.rule + "]";
    if (!f.note.empty()) line += "  " + f.note;
    return line;
}

namespace {

// Evidence listed on the line, at most.
constexpr std::size_t kEvidenceShown = 6;
// kLinesShown caps the line numbers listed under "why", and kEvidenceText caps each quoted text in
// bytes.
constexpr std::size_t kLinesShown = 8;
constexpr std::size_t kEvidenceText = 60;

std::string LineText(std::uint32_t line) { return line ? std::to_string(line) : "?"; }

std::string Shorten(const std::string& text, std::size_t max) {
    if (text.size() <= max) return text;
    std::string out = text.substr(0, max);
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    return out + "...";
}

std::string Hit(const RuleHit& h) {
    std::string out =
        h.rule + " line " + LineText(h.line) + ": " + Shorten(h.matched, kEvidenceText);
    if (!h.decoded.empty()) out += " = \"" + Shorten(h.decoded, kEvidenceText) + "\"";
    return out;
}

}  // namespace

std::vector<std::string> FindingDetails(const Finding& f) {
    const Judgement& j = f.judgement;
    std::vector<std::string> out;
    if (j.judged) {
        std::string lines;
        for (std::size_t i = 0; i < j.lines.size() && i < kLinesShown; ++i)
            lines += (i ? ", " : "") + LineText(j.lines[i]);
        if (j.lines.size() > kLinesShown) lines += ", ...";
        std::string why =
            "  why: line" + std::string(j.lines.size() > 1 ? "s " : " ") + lines + ": " + j.matched;
        if (!j.decoded.empty()) why += "  decoded: \"" + j.decoded + "\"";
        out.push_back(why);
    }
    // The other acts and the evidence.
    std::vector<std::string> items;
    std::size_t more = 0;
    for (const RuleHit& act : j.acts) {
        // The act that gave the verdict's rule is left out here because the why line already shows
        // it.
        if (act.rule == j.rule) continue;
        // Acts come first, and acts and evidence share the 6 places; 4 other acts and 5 evidence
        // items show 6 and end with "; and 3 more".
        if (items.size() < kEvidenceShown)
            items.push_back(Hit(act));
        else
            ++more;
    }
    for (const RuleHit& e : j.evidence) {
        if (items.size() < kEvidenceShown)
            items.push_back(Hit(e));
        else
            ++more;
    }
    if (items.empty()) return out;
    std::string line = j.judged ? "  evidence: " : "  evidence, not judged: ";
    for (std::size_t i = 0; i < items.size(); ++i) line += (i ? "; " : "") + items[i];
    if (more) line += "; and " + std::to_string(more) + " more";
    out.push_back(line);
    return out;
}

std::string ChineseVerdict(const std::string& verdict) {
    static const std::pair<const char*, const char*> kWords[] = {
        {"compiled AutoLISP", "编译的AutoLISP程序"},
        {"spreads itself", "会自我传播的病毒代码"},
        {kVerdictStartupFile, "启动文件(可能属于插件)"},
        {kVerdictNotAnImage, "伪装成图片的文件"},
    };
    // Only an exact match is translated, and an unknown verdict comes back in English.
    for (const auto& [english, chinese] : kWords)
        if (verdict == english) return chinese;
    return verdict;
}

std::string ChineseFindingLine(const std::string& path, const std::string& verdict) {
    return "发现可疑文件: " + path + " (" + ChineseVerdict(verdict) + ")";
}

std::string ChineseFindingLine(const Finding& f) {
    // Only a note that is exactly "content not read" adds the Chinese remark.
    return ChineseFindingLine(f.path, f.judgement.verdict) +
           (f.note == "content not read" ? " 内容无法读取" : "");
}

std::string ChineseProblem(const std::string& problem) {
    static const std::pair<const char*, const char*> kStarts[] = {
        {"cannot read the folder: ", "无法读取文件夹: "},
        {"cannot read the file: ", "无法读取文件: "},
        {"the listing stopped early: ", "文件夹列表中途中断: "},
        {"not found", "找不到"},
        {"a file, not a folder", "这是文件, 不是文件夹"},
        {"vanished during the walk", "扫描时文件已消失"},
        {"gone during the walk", "扫描时已拔出或断开"},
    };
    for (const auto& [english, chinese] : kStarts)
        if (problem.compare(0, std::char_traits<char>::length(english), english) == 0)
            return chinese + problem.substr(std::char_traits<char>::length(english));
    return problem;
}

std::string ChineseSummary(std::uint64_t folders, std::uint64_t files, std::uint64_t findings,
                           std::uint64_t errors) {
    // A zero error count leaves out the unreadable clause.
    return "共扫描" + std::to_string(folders) + "个文件夹, " + std::to_string(files) + "个文件; " +
           (findings ? "发现" + std::to_string(findings) + "个可疑文件"
                     : std::string("未发现可疑文件")) +
           (errors ? ", " + std::to_string(errors) + "处无法读取" : std::string()) + ".";
}

std::string Count(std::uint64_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace scan
