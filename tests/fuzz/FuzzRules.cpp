// The content analysis on any bytes under any start-up name: no crash, no
// unbounded growth, and the same judgement whatever slices the bytes come in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scan/ContentAnalyzer.h"
#include "scan/Rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::vector<std::string>& names = scan::StartupNamePatterns();
    std::string name = names[data[0] % names.size()];
    for (char& c : name)
        if (c == '#') c = '8';
    const std::size_t slice = 1 + data[1];
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

    const scan::Judgement whole = scan::Judge(name, bytes);
    scan::ContentAnalyzer sliced(name, bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += slice)
        sliced.Feed(bytes.data() + at, std::min(slice, bytes.size() - at));
    const scan::Judgement j = sliced.Finish();
    if (j.finding != whole.finding || j.rule != whole.rule || j.judged != whole.judged ||
        j.rules != whole.rules)
        std::abort();
    for (const scan::FormSpan& form : j.forms)
        if (form.end < form.start || form.end > bytes.size()) std::abort();
    return 0;
}
