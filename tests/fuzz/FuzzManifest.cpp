// Manifests as anyone can write them, parsed and undone on the in-memory
// platform: no crash, a manifest that parses formats back to the same one,
// and undo renames only inside the manifest's roots, never onto a file but
// the very file a repair entry says the repair wrote.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Text.h"
#include "platform/memory/MemoryPlatform.h"
#include "scan/Manifest.h"
#include "scan/Scanner.h"

namespace {

bool Inside(const std::string& path, const std::vector<std::string>& roots) {
    const std::string p = text::UpperAscii(path);
    for (std::string r : roots) {
        r = text::UpperAscii(r);
        if (r.back() != '\\') r += '\\';
        if (p.compare(0, r.size(), r) == 0) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Inputs are mostly edits of a real manifest: give them a right checksum
    // where they end in "end\t<n>\t" so that the parser gets past it.
    std::string text = bytes;
    const size_t end = text.rfind("end\t");
    if (end != std::string::npos && text.compare(text.size() - 1, 1, "\t") == 0) {
        char crc[16];
        std::snprintf(crc, sizeof crc, "%08x\r\n",
                      static_cast<unsigned>(scan::Crc32(text.substr(0, end))));
        text += crc;
    }
    scan::Manifest m;
    std::string why;
    if (!scan::ParseManifest(text, m, why)) return 0;
    scan::Manifest again;
    if (!scan::ParseManifest(scan::FormatManifest(m), again, why) ||
        !(again.entries == m.entries) || again.roots != m.roots)
        std::abort();

    // Undo it on a tree that holds each moved file, and for every other
    // entry a file at the name it would go back to.
    plat::memory::MemoryFiles files(plat::PathRule::Exact);
    std::vector<std::string> taken;
    for (size_t i = 0; i < m.entries.size(); ++i) {
        files.AddFile(m.entries[i].to, "moved");
        if (i % 2) taken.push_back(m.entries[i].from);
    }
    for (const std::string& path : taken) files.AddFile(path, "taken");
    files.AddFile("C:\\m.txt", text);
    files.onMove = [&](const std::string& from, const std::string& to) {
        if (!Inside(from, m.roots) || !Inside(to, m.roots)) std::abort();
    };
    plat::memory::MemoryRegistry registry;
    plat::memory::MemoryEnvironment env;
    plat::memory::MemoryShell shell(&files);
    plat::memory::MemoryClock clock;
    plat::memory::MemoryConsole console;
    plat::memory::MemoryEventLog events;
    plat::memory::MemoryRegistry machine;
    plat::memory::MemoryHiveLoader hives;
    scan::ScanServices sys{files, registry, env, shell, clock, console, events, machine, hives};
    scan::RunScanner({"--undo", "C:\\m.txt"}, sys);
    const std::string kTaken = "taken";
    for (const std::string& path : taken) {
        bool repairedThere = false;
        for (const scan::ManifestEntry& e : m.entries)
            repairedThere =
                repairedThere || (e.kind == scan::ManifestEntry::Kind::Repaired && e.from == path &&
                                  e.newSize == kTaken.size() && e.newCrc == scan::Crc32(kTaken));
        if (!repairedThere && files.Bytes(path).value_or("") != kTaken) std::abort();
    }
    return 0;
}
