// A console program's output and its interruption (Ctrl+C).
#pragma once

#include <string>

namespace plat {

class Console {
public:
    virtual ~Console() = default;
    // True when the output is a console window (not redirected to a file or pipe).
    virtual bool Interactive() = 0;
    // Writes UTF-8 text (lines end in "\n"), shown in the console's code page.
    virtual void Write(const std::string& text) = 0;
    // Replaces the progress line at the bottom of an interactive console;
    // an empty text clears it. Does nothing when redirected.
    virtual void Progress(const std::string& line) = 0;
    // True once the user asked the program to stop (Ctrl+C, Ctrl+Break, the
    // console closing), or the program that started it did (StopOn).
    virtual bool Interrupted() = 0;
    // A named event that the starting program sets to ask for the same stop;
    // false when no such event exists.
    virtual bool StopOn(const std::string& eventName) = 0;
    // On a console: waits until the user presses a key (a console window a
    // program was started in closes when it ends).
    virtual void WaitForKey() = 0;
};

// A console that shows nothing and is never stopped: for a walk whose
// findings are taken from its events.
class NullConsole : public Console {
public:
    bool Interactive() override { return false; }
    void Write(const std::string&) override {}
    void Progress(const std::string&) override {}
    bool Interrupted() override { return false; }
    bool StopOn(const std::string&) override { return false; }
    void WaitForKey() override {}
};

}  // namespace plat
