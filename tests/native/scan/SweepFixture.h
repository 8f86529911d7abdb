// The sweep on the in-memory platform: the machine of tests/common/SweepSamples.h
// laid out in memory files and registries.
#pragma once

#include "tests/common/SweepSamples.h"
#include "tests/native/scan/ScannerFixture.h"

// SweepFixture adds the sweep's machine to the scanner's in-memory services. The constructor only
// sets the working folder and the environment; LayOut has to be called before any file, profile or
// suite value exists.
struct SweepFixture : ScannerFixture {
    // Every planted path, registry key and the temporary folder come from this one Layout, so
    // tests can build the paths they expect from the same calls.
    sweep::Layout layout{"C:"};

    SweepFixture() {
        // Relative names such as "m.txt" resolve against this folder, which is why the tests
        // expect C:\work\m.txt. The folder is also added so that it exists.
        fs.currentDir = "C:\\work";
        fs.AddDir("C:\\work");
        // The user folder name is outside ASCII, so every path built from it carries non-ASCII
        // characters.
        env.vars["USERPROFILE"] = "C:\\Users\\张工";
        // TEMP points at the layout's temporary folder, so a suite entry under layout.Temp() is
        // reported as being in a temporary folder.
        env.vars["TEMP"] = layout.Temp();
        env.vars["ProgramFiles"] = "C:\\Program Files";
        env.vars["ProgramData"] = "C:\\ProgramData";
    }
    // Every file, both profiles, the install folders and the Startup Suite.
    void LayOut() {
        using plat::memory::ValueType;
        for (const sweep::PlantedFile& f : sweep::Files(layout)) fs.AddFile(f.path, f.bytes);
        const std::string p = sweep::Layout::kProfile, lt = sweep::Layout::kLtProfile;
        // Each profile gets its menu file and its ACAD search path as expandable strings. The full
        // profile and the LT profile are set the same way.
        reg.SetValue(p + "\\General Configuration", "MenuFile", ValueType::ExpandSz,
                     layout.UserSupport() + "\\acad");
        reg.SetValue(p + "\\General", "ACAD", ValueType::ExpandSz, layout.SupportPath());
        reg.SetValue(lt + "\\General Configuration", "MenuFile", ValueType::ExpandSz,
                     layout.LtSupport() + "\\acadlt");
        reg.SetValue(lt + "\\General", "ACAD", ValueType::ExpandSz, layout.LtSupportPath());
        // Only the full profile gets these two variables at 0; the report lists them as weakened.
        reg.SetText(p + "\\Variables", "SECURELOAD", "0");
        reg.SetText(p + "\\Variables", "SECUREREMOTEACCESS", "0");
        // The full product's install folder is read from Location, the LT one from AcadLocation.
        machine.SetText(sweep::Layout::kMachineKey, "Location", layout.Program());
        machine.SetText(sweep::Layout::kLtMachineKey, "AcadLocation", layout.LtProgram());
        const std::vector<std::string> entries = sweep::SuiteEntries(layout);
        // Entries are numbered from 1. For example, two entries become 1Startup and 2Startup, and
        // NumStartup is "2".
        reg.SetText(layout.SuiteKey(), "NumStartup", std::to_string(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i)
            reg.SetText(layout.SuiteKey(), std::to_string(i + 1) + "Startup", entries[i]);
    }
};
