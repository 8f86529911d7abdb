#include "commands/OptionsPanel.h"

#include "settings/Link.h"

namespace {
const char kLinkName[] = "Tovrane";
}

void LoadSessionOptions(Session& s) {
    ProcessValues& p = s.Proc;
    LoadOptions(s.Sys.LocalMachine, s.Sys.CurrentUser, p.StoredOptions);
    p.Policy = ReadOptionPolicy(s.Sys.MachinePolicies, s.Sys.CurrentUser);
    p.Options = WithPolicy(p.StoredOptions, p.Policy);
}

void SaveSessionOptions(Session& s) {
    SaveOptions(s.Sys.LocalMachine, s.Sys.CurrentUser, s.Proc.StoredOptions);
}

void OptionsToPanel(Session& s) {
    s.View.SetPanelOptions(s.Proc.Options);
    s.View.SetPanelPolicy(s.Proc.Policy);
}

void PanelToOptions(Session& s) {
    ProcessValues& p = s.Proc;
    p.StoredOptions = ChosenOptions(p.StoredOptions, s.View.PanelOptions(), p.Policy);
    p.Options = WithPolicy(p.StoredOptions, p.Policy);
}

void ApplyOptionsCommand(Session& s) {
    plat::Shell& shell = s.Sys.Shell;
    std::string box;
    if (s.View.PanelOptions().AutoStart) {
        const bool ok =
            CreateStartupLink(shell, s.Sys.Env.ExeFilePath(), "", s.Proc.ExeDir, kLinkName, true);
        s.View.SetPanelAutoStart(ok);
        if (ok) box = "已设为随系统启动.";
    } else if (StartupLinkExists(shell, s.Sys.Files, kLinkName) &&
               DeleteStartupLink(shell, s.Sys.Files, kLinkName)) {
        box = "已清除系统启动项.";
    }
    PanelToOptions(s);
    SaveSessionOptions(s);
    // Shown once the options are stored: the session may end, and the window
    // go, while the box is open.
    if (!box.empty()) shell.ShowMessage(box);
}
