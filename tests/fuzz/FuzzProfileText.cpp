// What the registry walk makes of any text: the version name, the year and
// the folder values; and the guard files the catalogue makes of that year
// read as AutoLISP in the start-up model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "discovery/InstallInf.h"
#include "discovery/RegistryWalk.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/autocad/Lisp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string value(reinterpret_cast<const char*>(data), size);
    const std::string name = ExtractVersionName(value);
    const std::string year = YearOf(name);
    if (!year.empty()) {
        if (year.size() != 4) std::abort();
        for (char c : year)
            if (c < '0' || c > '9') std::abort();
    }
    for (const std::string& folder : text::Split(value, ';')) {
        if (!plat::IsPlainFolderPath(folder)) continue;
        // A folder taken names no device and no \\?\ or \\.\ form.
        if (folder.compare(0, 4, "\\\\?\\") == 0 || folder.compare(0, 4, "\\\\.\\") == 0)
            std::abort();
    }
    for (int kind = 0; kind <= 4; ++kind) {
        for (const bool autoKill : {false, true}) {
            const TLSPfile guard = MakeGuardFile(kind, year, autoKill);
            if (!text::FileNameSafe(guard.FileName)) std::abort();
            try {
                lisp::Reader reader(guard.Content);
                int forms = 0;
                while (reader.Next()) ++forms;
                if (forms == 0) std::abort();
            } catch (const lisp::Error&) {
                std::abort();  // a guard that AutoCAD could not read
            }
        }
    }
    return 0;
}
