// The session the commands run on: what they may do to the main window, the
// platform services, the values set at start-up, the window's state and the
// activity log. Portable: the window (Unit1) fills in the view, tests fill in
// a recording one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cleanup/WatchedFolders.h"
#include "discovery/InstallInf.h"
#include "log/ActivityLog.h"
#include "platform/EventLog.h"
#include "platform/FolderWatch.h"
#include "platform/Platform.h"
#include "settings/Options.h"

// What the commands may do to the window.
class MainView {
public:
    virtual ~MainView() = default;
    // Appends one line to the message area.
    virtual void AddMessage(const std::string& line) = 0;
    // Captions of Btn_SafeLock and of the tray item Menu_StartStop.
    virtual void SetProtectionCaptions(const std::string& button, const std::string& menu) = 0;
    // Arms the one-second timer that hides the window after a protection start.
    virtual void StartAutoHideTimer() = 0;
    // The watch's retry timer: one tick after ms (replacing any earlier
    // setting); 0 stops it.
    virtual void SetWatchTimer(unsigned ms) = 0;
    // Shows the quick kill's confirmation dialog; true when the user confirmed.
    virtual bool ConfirmQuickKill() = 0;
    // The check boxes of the options group.
    virtual TOptions PanelOptions() = 0;
    virtual void SetPanelOptions(const TOptions& options) = 0;
    // Disables the check box of each option that policy sets, with the
    // tooltip "由组策略设置"; the others are enabled.
    virtual void SetPanelPolicy(const OptionPolicy& policy) = 0;
    virtual void SetPanelAutoStart(bool ticked) = 0;
};

// Folders already handled by the running command. Compared upper-cased
// (ASCII only), without any other normalisation.
class ProcessedDirSet {
public:
    void Clear() { dirs_.clear(); }
    // True when the folder was seen before; otherwise remembers it.
    bool IsProcessedDir(const std::string& folder);

private:
    std::vector<std::string> dirs_;
};

struct Services {
    plat::Registry& CurrentUser;
    plat::Registry& LocalMachine;
    // HKEY_LOCAL_MACHINE for Software\Policies (one key for both bitnesses).
    plat::Registry& MachinePolicies;
    plat::Files& Files;
    plat::Environment& Env;
    plat::Shell& Shell;
    plat::Clock& Clock;
    plat::EventLog& Events;
    // Change notifications of the guarded folders; none, no watch.
    plat::FolderWatch* Watch = nullptr;
};

// Values set during start-up and read by several commands.
struct ProcessValues {
    TOptions Options;  // in force: the stored ones with what policy sets
    TOptions StoredOptions;
    OptionPolicy Policy;
    std::string ExeDir;          // with a trailing backslash
    std::string UserProfileDir;  // empty when USERPROFILE is not set
};

struct MainState {
    TCADInstallInfList Installs;
    std::int32_t InstallCount = 0;
    bool ProtectionActive = false;
    ProcessedDirSet ProcessedDirs;
    std::vector<std::string> SuspectNames;
    // What the running quick kill or restore moved, for its event.
    std::vector<std::string> HandledFiles;
    WatchedFolders Watched;  // while protection is on
};

struct Session {
    Session(const Services& sys, MainView& view)
        : Sys(sys), View(view), Log(sys.Clock, sys.Files) {}

    Services Sys;
    MainView& View;
    ProcessValues Proc;
    MainState State;
    ActivityLog Log;  // LogBuffer and LogFileName
};
