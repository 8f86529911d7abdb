// A session on the in-memory platform with a view that records its lines.
#pragma once

#include <string>
#include <vector>

#include "app/MainState.h"
#include "platform/memory/MemoryPlatform.h"

struct RecordingView : MainView {
    std::vector<std::string> lines;
    void AddMessage(const std::string& line) override { lines.push_back(line); }
};

struct SessionFixture {
    plat::memory::MemoryRegistry reg;
    plat::memory::MemoryFileSystem fs;
    plat::memory::MemoryEnvironment env;
    plat::memory::MemoryShell shell;
    plat::memory::MemoryClock clock;
    RecordingView view;
    Session session{Services{reg, fs, env, shell, clock}, view, {}, {}};

    SessionFixture() {
        session.Proc.LogFileName = "Log.txt";
        session.Proc.UserProfileDir = "C:\\Users\\张工";
    }

    // Adds one profile: MenuFile and ACAD values under the AutoCAD key.
    void AddProfile(const std::string& release, const std::string& product,
                    const std::string& profile, const std::string& menuFile,
                    const std::string& acad) {
        const std::string p =
            "Software\\Autodesk\\AutoCAD\\" + release + "\\" + product + "\\Profiles\\" + profile;
        reg.SetValue(p + "\\General Configuration", "MenuFile", plat::memory::ValueType::ExpandSz,
                     menuFile);
        reg.SetValue(p + "\\General", "ACAD", plat::memory::ValueType::ExpandSz, acad);
    }
};
