#include "scan/DriveReport.h"

#include "scan/Report.h"
#include "scan/Services.h"

namespace scan {

DriveReport DescribeDriveScan(const std::string& drive, const JsonValue& report, int exitCode) {
    DriveReport r;
    const std::string disk = "U盘 " + drive + " ";
    std::uint64_t found = 0, moved = 0;
    for (const JsonValue& f : report["findings"].items) {
        ++found;
        r.lines.push_back(ChineseFindingLine(f["path"].Text(), f["verdict"].Text()));
        if (!f["moved_to"].Text().empty()) {
            ++moved;
            r.lines.push_back("  已移开到: " + f["moved_to"].Text());
        } else if (!f["not_moved"].Text().empty()) {
            r.lines.push_back("  未移开: 未判定为病毒(可能属于插件)");
        } else if (!f["move_error"].Text().empty()) {
            r.lines.push_back("  未移开: " + f["move_error"].Text());
        }
    }
    // The walk of the drive itself failed: pulled out, or it cannot be read.
    bool finished =
        report.kind == JsonValue::Kind::Object && !report["summary"]["interrupted"].boolean;
    if (exitCode == kExitFailed)
        for (const JsonValue& e : report["errors"].items)
            finished = finished && e["path"].Text() != drive + "\\";
    if (!finished) {
        r.notification = disk + "扫描未完成";
        r.lines.push_back(disk + "扫描未完成(U盘已拔出或无法读取)");
    } else {
        r.notification = found ? disk + "发现 " + std::to_string(found) + " 个可疑文件"
                               : disk + "未发现可疑文件";
        r.lines.push_back(r.notification);
    }
    if (moved) {
        r.manifest = report["manifest"].Text();
        r.lines.push_back("已移开" + std::to_string(moved) + "个文件; 清单文件: " + r.manifest);
    }
    return r;
}

}  // namespace scan
