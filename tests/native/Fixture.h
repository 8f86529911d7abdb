// A session on the in-memory platform with a view that records its lines.
#pragma once

#include <string>
#include <vector>

#include "discovery/RegistryWalk.h"
#include "platform/memory/MemoryFolderWatch.h"
#include "platform/memory/MemoryPlatform.h"
#include "session/Session.h"
#include "tests/common/LogRecords.h"
#include "tests/common/RecordingView.h"

struct SessionFixture {
    plat::memory::MemoryRegistry reg;  // HKEY_CURRENT_USER
    plat::memory::MemoryRegistry machine;
    plat::memory::MemoryFiles fs;
    plat::memory::MemoryEnvironment env;
    plat::memory::MemoryShell shell{&fs};
    plat::memory::MemoryClock clock;
    plat::memory::MemoryEventLog events;
    plat::memory::MemoryFolderWatch watch;
    RecordingView view;
    // One view of HKEY_LOCAL_MACHINE holds the policies too.
    Session session{Services{reg, machine, machine, fs, env, shell, clock, events, &watch}, view};

    SessionFixture() {
        session.Log.SetLogFileName("Log.txt");
        session.Proc.UserProfileDir = "C:\\Users\\张工";
    }

    // The log's records, one "event->\"detail\"" text each, in order, from
    // the file and the buffer together.
    std::vector<std::string> LogEvents() {
        return LogRecords(fs.Bytes(session.Log.LogFileName()).value_or("") +
                          session.Log.LogBuffer());
    }

    // Adds one profile: MenuFile and ACAD values under the AutoCAD key.
    void AddProfile(const std::string& release, const std::string& product,
                    const std::string& profile, const std::string& menuFile,
                    const std::string& acad) {
        const std::string p =
            std::string(kAutoCadKey) + "\\" + release + "\\" + product + "\\Profiles\\" + profile;
        reg.SetValue(p + "\\General Configuration", "MenuFile", plat::memory::ValueType::ExpandSz,
                     menuFile);
        reg.SetValue(p + "\\General", "ACAD", plat::memory::ValueType::ExpandSz, acad);
    }
};
