// A session on the in-memory platform with a view that records its lines.
#pragma once

#include <string>
#include <vector>

#include "discovery/RegistryWalk.h"
#include "platform/memory/MemoryPlatform.h"
#include "session/Session.h"
#include "tests/common/RecordingView.h"

struct SessionFixture {
    plat::memory::MemoryRegistry reg;  // HKEY_CURRENT_USER
    plat::memory::MemoryRegistry machine;
    plat::memory::MemoryFileSystem fs;
    plat::memory::MemoryEnvironment env;
    plat::memory::MemoryShell shell{&fs};
    plat::memory::MemoryClock clock;
    RecordingView view;
    Session session{Services{reg, machine, fs, env, shell, clock}, view};

    SessionFixture() {
        session.Log.SetLogFileName("Log.txt");
        session.Proc.UserProfileDir = "C:\\Users\\张工";
    }

    // The log's records, one "event->\"detail\"" text each, in order, from
    // the buffer and the file together.
    std::vector<std::string> LogEvents() {
        const std::string all =
            fs.Bytes(session.Log.LogFileName()).value_or("") + session.Log.LogBuffer();
        std::vector<std::string> events;
        const std::string head = "\r\n" + clock.stamp + " : ";
        for (size_t at = all.find(head); at != std::string::npos;) {
            const size_t start = at + head.size();
            const size_t next = all.find(head, start);
            std::string rec =
                all.substr(start, (next == std::string::npos ? all.size() : next) - start);
            while (!rec.empty() && (rec.back() == '\n' || rec.back() == '\r')) rec.pop_back();
            if (rec.size() >= 2 && rec.compare(rec.size() - 2, 2, "\" ") == 0)
                rec.resize(rec.size() - 2);
            events.push_back(rec + "\"");
            at = next;
        }
        return events;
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
