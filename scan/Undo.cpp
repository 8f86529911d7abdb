#include "scan/Undo.h"

#include "scan/ActionLog.h"
#include "scan/Report.h"
#include "scan/Rules.h"
#include "scan/Walk.h"

namespace scan {

namespace {

// A manifest is small; anything this large is not one.
constexpr std::size_t kManifestMax = 64u * 1024 * 1024;

bool Matches(plat::Files& files, const std::string& path, const ManifestEntry& e) {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    return files.Kind(path) == plat::PathKind::File && Fingerprint(files, path, size, crc) &&
           size == e.size && crc == e.crc;
}

}  // namespace

bool Fingerprint(plat::Files& files, const std::string& path, std::uint64_t& size,
                 std::uint32_t& crc) {
    plat::FileInfo info;
    std::string head;
    if (!files.Info(path, info).Ok() || !files.ReadHead(path, kHeadBytes, head).Ok()) return false;
    size = info.size;
    crc = Crc32(head);
    return true;
}

int RunUndo(ScanServices& sys, const std::string& manifestPath) {
    std::string bytes;
    const plat::IoResult read = sys.Files.ReadHead(manifestPath, kManifestMax + 1, bytes);
    if (!read.Ok()) {
        sys.Say("error: cannot read the manifest " + manifestPath + ": " + Describe(read),
                "错误: 无法读取清单文件" + manifestPath + ": " + Describe(read));
        return kExitFailed;
    }
    Manifest manifest;
    std::string why;
    if (bytes.size() > kManifestMax) why = "it is far too large for a manifest";
    if (!why.empty() || !ParseManifest(bytes, manifest, why)) {
        sys.Say(
            "error: the manifest " + manifestPath + " is refused: " + why + ". Nothing was moved.",
            "错误: 清单文件" + manifestPath + "不可用(" + why + "). 未移动任何文件.");
        return kExitFailed;
    }

    ActivityLog log = OpenActionLog(sys);
    log.AddLog("Recover file begin.", "");
    int back = 0, refused = 0;
    bool interrupted = false;
    // Newest first: a finding goes back before the older backup it made room for.
    for (auto it = manifest.entries.rbegin(); it != manifest.entries.rend(); ++it) {
        if (sys.Console.Interrupted()) {
            interrupted = true;
            break;
        }
        const ManifestEntry& e = *it;
        auto refuse = [&](const std::string& reason, const std::string& chinese) {
            sys.Say("refused: " + e.from + ": " + reason, "未恢复: " + e.from + ": " + chinese);
            ++refused;
        };
        if (!Matches(sys.Files, e.to, e)) {
            if (Matches(sys.Files, e.from, e)) {
                sys.Say("already back: " + e.from, "已在原处: " + e.from);
                ++back;
            } else {
                refuse(e.to + " is not the file that was moved aside (gone or changed since)",
                       e.to + "已不是当初移开的文件(已删除或已改变)");
                log.AddLog("File Recover Fail", e.from);
            }
            continue;
        }
        // A name taken since is never replaced: whatever stands there stays.
        if (sys.Files.Kind(e.from) != plat::PathKind::None) {
            refuse("the name is taken by another file or folder", "该名称已被其他文件或文件夹占用");
            log.AddLog("FileExists, Can't Recover", e.from);
            continue;
        }
        const plat::IoResult moved = sys.Files.Move(e.to, e.from, false);
        if (moved.status == plat::IoStatus::Exists) {
            refuse("the name was taken meanwhile", "该名称刚被占用");
            log.AddLog("FileExists, Can't Recover", e.from);
            continue;
        }
        if (!moved.Ok()) {
            refuse("cannot move " + e.to + " back: " + Describe(moved),
                   "无法移回" + e.to + ": " + Describe(moved));
            log.AddLog("File Recover Fail", e.from);
            continue;
        }
        sys.Say("moved back: " + e.to + " -> " + e.from, "已恢复: " + e.to + " -> " + e.from);
        log.AddLog("File Recover Successful", e.from);
        ++back;
    }
    if (back > 0)
        log.AddLog(std::to_string(back) + " files of bakup found.", "");
    else
        log.AddLog("Files of bakup not found.", "");
    if (interrupted) {
        sys.Say("interrupted", "已中止");
        log.AddLog("Recover file interrupted.", "");
    }
    log.AddLog("Recover file finish.", "");
    const size_t left = manifest.entries.size() - static_cast<size_t>(back + refused);
    sys.Say("Undo: " + Count(static_cast<std::uint64_t>(back), "file", "files") + " back, " +
                std::to_string(refused) + " refused" +
                (interrupted ? ", " + std::to_string(left) + " not tried" : std::string()) + ".",
            "恢复: " + std::to_string(back) + "个文件已恢复, " + std::to_string(refused) +
                "个未恢复" +
                (interrupted ? ", " + std::to_string(left) + "个未处理" : std::string()) + ".");
    FlushActionLog(sys, log);
    return refused > 0 || interrupted ? kExitFailed : kExitNothingFound;
}

}  // namespace scan
