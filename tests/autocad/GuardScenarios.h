// The guard files as the program writes them, loaded by the start-up model:
// one table of scenarios and the runner that plays one on a machine (the
// in-memory platform natively, the real Win32 API under Wine).
//
// Folders are written as aliases: {SUPPORT} the profile's support folder,
// {PROGRAM} AutoCAD's program folder, {STARTIN} the current folder, {D1} and
// {D2} two drawing folders.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "session/Session.h"

namespace guards {

using Lines = std::vector<std::string>;

struct PlantedFile {
    std::string path;  // with a folder alias
    std::string text;
    bool readOnlyHidden = false;
};

struct Scenario {
    std::string name;
    int year = 2008;
    bool autoKill = false;
    int acadLspAsDoc = 0;
    bool stopFirst = false;  // protection is stopped again before AutoCAD starts
    std::vector<PlantedFile> planted;
    Lines drawings;              // the folder of each drawing opened, in order
    std::vector<Lines> screens;  // expected: the command line of each drawing
    Lines deleted;               // expected: the files AutoLISP deleted
};

// What a scenario needs of the machine the program runs on.
class Machine {
public:
    virtual ~Machine() = default;
    virtual ::Session& Program() = 0;
    virtual plat::Files& Files() = 0;
    // The folder under which the scenario lays out its folders ("C:" natively).
    virtual std::string Base() = 0;
    virtual void MakeDir(const std::string& path) = 0;
    virtual void Plant(const std::string& path, const std::string& text, bool readOnlyHidden) = 0;
    virtual void SeedProfile(const std::string& profileKey, const std::string& menuFile,
                             const std::string& acad) = 0;
};

struct Outcome {
    std::vector<Lines> screens;  // with folder aliases
    Lines deleted;
    bool anyHung = false;
    std::string transcript;  // every drawing with the files it loaded, for failure output
};

Outcome Play(Machine& machine, const Scenario& scenario);

const std::vector<Scenario>& Table();

// Screens as one text, one block per drawing, for a readable difference.
std::string Render(const std::vector<Lines>& screens);
// A test name made of the scenario's letters and digits.
std::string TestName(const Scenario& scenario, size_t index);
void PrintTo(const Scenario& scenario, std::ostream* os);

}  // namespace guards
