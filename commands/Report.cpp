#include "commands/Report.h"

#include "discovery/RegistryWalk.h"
#include "platform/Text.h"

void InstallReport(Session& s) {
    // While protection is active the records hold the locks and marks that
    // the stop needs: list them as they are.
    if (!s.State.ProtectionActive)
        ScanInstalls({s.Sys.CurrentUser, s.Proc.UserProfileDir, s.Proc.Options}, s.State.Installs,
                     s.State.InstallCount);
    s.View.AddMessage("本机的AutoCAD配置如下:");
    if (s.State.InstallCount == 0) {
        s.View.AddMessage("尚未安装AutoCAD.");
        return;
    }
    s.View.AddMessage("AutoCAD版本\t配置名称");
    for (std::int32_t i = 0; i < s.State.InstallCount; ++i) {
        const TCADInstallInf& r = s.State.Installs[static_cast<size_t>(i)];
        s.View.AddMessage(r.VersionName + "\t" + r.ProfileName);
        if (!r.VersionName.empty() && r.VersionYear.empty())
            s.View.AddMessage(r.VersionName + ":" + r.ProfileName +
                              "的版本号不能用于文件名,按无版本号处理.");
        for (const std::string& folder : r.Rejected)
            s.View.AddMessage(r.VersionName + ":" + r.ProfileName + "的路径\"" + folder +
                              "\"不是本机或网络文件夹,已跳过.");
    }
    s.View.AddMessage("");
}
