#include "commands/CleanupRun.h"

#include <algorithm>

bool RefusedWhileProtected(Session& s) {
    if (!s.State.ProtectionActive) return false;
    s.View.AddMessage("目前处于保护状态,无法操作.");
    return true;
}

void RunOverInstalls(Session& s, const CleanupTexts& texts,
                     int (*handle)(Session&, const TCADInstallInf&)) {
    s.State.ProcessedDirs.Clear();
    s.State.HandledFiles.clear();
    s.Log.AddLog(texts.beginEvent, "");
    int total = 0;
    for (std::int32_t i = 0; i < s.State.InstallCount; ++i)
        total += handle(s, s.State.Installs[static_cast<size_t>(i)]);
    if (total > 0) {
        s.View.AddMessage(texts.totalBefore + std::to_string(total) + texts.totalAfter);
        s.Log.AddLog(std::to_string(total) + texts.totalEvent, "");
    } else {
        s.View.AddMessage(texts.noneMessage);
        s.Log.AddLog(texts.noneEvent, "");
    }
    const std::vector<std::string>& files = s.State.HandledFiles;
    if (total > 0)
        events::Report(s.Sys.Events, texts.movedId,
                       {std::to_string(total), events::PathList(files),
                        std::to_string(std::min(files.size(), events::kListCap))});
    else
        events::Report(s.Sys.Events, texts.noneId, {});
    s.Log.AddLog(texts.finishEvent, "");
    s.Log.FlushLog();
}
