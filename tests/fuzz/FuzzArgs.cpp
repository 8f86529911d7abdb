// The command line: any arguments are parsed without a crash, and what is
// accepted is consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scan/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    scan::ScanOptions o;
    std::string error;
    if (!scan::ParseArgs(args, o, error)) {
        if (error.empty()) std::abort();  // a refusal says why
        return 0;
    }
    if (o.help) return 0;
    if (!o.undo.empty() && (!o.paths.empty() || o.moveAside)) std::abort();
    if (!o.manifest.empty() && !o.moveAside && !o.repair) std::abort();
    if (o.undo.empty() && o.paths.empty() && !o.removable && !o.profiles && !o.sweep) std::abort();
    if (o.repair && !o.sweep) std::abort();
    if (o.sweep &&
        (!o.paths.empty() || o.removable || o.moveAside || !o.json.empty() || !o.undo.empty()))
        std::abort();
    return 0;
}
