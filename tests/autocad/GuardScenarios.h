// The guard files as the program writes them, loaded by the start-up model:
// one table of scenarios and the runner that plays one on a machine (the
// in-memory platform natively, the real Win32 API under Wine).
//
// Folders are written as aliases: {SUPPORT} the profile's support folder,
// {PROGRAM} AutoCAD's program folder, {STARTIN} the current folder, {D1} and
// {D2} two drawing folders.
#pragma once

#include <optional>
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
    // Stamped a day after protection starts (a time stamp in the future);
    // otherwise planted files are stamped a minute apart in their order.
    bool ahead = false;
};

struct Scenario {
    std::string name;
    int year = 2008;
    bool autoKill = false;
    int acadLspAsDoc = 0;
    bool stopFirst = false;            // protection is stopped again before AutoCAD starts
    bool watch = true;                 // false: protection without its watch, as it was before it
    std::vector<PlantedFile> planted;  // before protection starts, a day earlier
    std::vector<PlantedFile> plantedLater;  // while it is on, newer than the guards
    Lines drawings;                         // the folder of each drawing opened, in order
    std::vector<Lines> screens;             // expected: the command line of each drawing
    std::vector<Lines> runs;  // expected: the compiled files each drawing ran (none when absent)
    Lines deleted;            // expected: the files AutoLISP deleted
    Lines said;               // expected: the program's lines that begin with "发现"
    // Expected when given: what the scanner finds in the drawings' folders
    // before AutoCAD starts.
    std::optional<Lines> scannerFinds;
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
    // The program's message area.
    virtual const Lines& ProgramLines() = 0;
    // Lets the program's watch act on the files just planted in a guarded
    // folder, until they are handled.
    virtual void Settle(const Lines& planted) = 0;
};

struct Outcome {
    std::vector<Lines> screens;  // with folder aliases
    std::vector<Lines> runs;
    Lines deleted;
    Lines said;
    Lines scannerFinds;
    bool anyHung = false;
    std::string transcript;  // every drawing with the files it loaded, for failure output
};

Outcome Play(Machine& machine, const Scenario& scenario);

const std::vector<Scenario>& Table();

// Screens and the compiled files run, as one text, one block per drawing,
// for a readable difference.
std::string Render(const std::vector<Lines>& screens, const std::vector<Lines>& runs);
// A test name made of the scenario's letters and digits.
std::string TestName(const Scenario& scenario, size_t index);
void PrintTo(const Scenario& scenario, std::ostream* os);

}  // namespace guards
