// Drives the real Tovrane.exe through its windows, as a user would: find the
// window, press buttons by caption, read the message area, answer dialogs.
// With the file and registry helpers, what the end-to-end and Wine tests, the
// benchmarks and the screenshot tool share.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/Files.h"
#include "tests/common/Registry.h"

namespace e2e {

using namespace std::chrono_literals;

// Polls until the condition holds or the time runs out; returns its last value.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s);

std::string WindowText(HWND hwnd);
// The first descendant of parent whose text is exactly caption, or null.
HWND FindChild(HWND parent, const std::string& caption);
// Posts a click (never sent: a button that opens a modal dialog would block).
void Click(HWND button);
// Posts a key press and release to the window, as the keyboard gives them.
void PostKey(HWND target, WPARAM key);

// One running copy of the program.
class App {
public:
    struct Options {
        std::string workDir;                                    // the current folder
        std::map<std::string, std::optional<std::string>> env;  // nullopt unsets
        std::string exe = ExePath();
    };
    explicit App(const Options& options);
    ~App();  // ends the process if it still runs
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    static std::string ExePath();  // Tovrane.exe next to the test program

    // The main window (class TForm1, title "Tovrane") of this process, waiting for it
    // until it is made in full.
    HWND Window(std::chrono::milliseconds timeout = 15s);
    // Presses the button or check box of this caption in the main window.
    void Press(const std::string& caption);

    // The message area, cut into lines.
    std::vector<std::string> Messages();
    // Waits until the message area holds this line after the first `from` lines.
    bool WaitForMessage(const std::string& line, size_t from = 0,
                        std::chrono::milliseconds timeout = 10s);

    // A top-level window of this process with this title other than the main
    // window (a message box or dialog), waiting for it.
    HWND WaitForDialog(const std::string& title, std::chrono::milliseconds timeout = 10s);
    // All the static texts of a dialog, joined by line breaks.
    static std::string DialogText(HWND dialog);

    // Waits until the main window holds a control of this caption.
    bool WaitForCaption(const std::string& caption, std::chrono::milliseconds timeout = 10s);

    // The main window's state as the harness sees it.
    bool Visible() { return IsWindowVisible(Window()) != 0; }
    int Width();
    // A click on the program's icon in the shell's notification area, as a
    // user makes it; false when no icon of the program answered.
    bool ClickTrayIcon();
    // A right click on the icon; the tray menu that opened, or null.
    HWND OpenTrayMenu();
    // Whether the shell holds the program's tray icon.
    bool TrayIconShown();
    // The shell forgets the icon, as a restarted Explorer knows none.
    bool DropTrayIcon();
    // The command of a tray menu item (an IDM_Menu_ id), as choosing it gives.
    void ChooseTrayMenu(int item);

    bool WaitForExit(std::chrono::milliseconds timeout = 10s);
    DWORD ExitCode();
    DWORD Pid() const { return pi_.dwProcessId; }

private:
    PROCESS_INFORMATION pi_ = {};
    HWND window_ = nullptr;
    bool ready_ = false;  // the window is made in full
};

// The folder of the test programs (with a trailing backslash).
std::string BinDir();
// Runs a program to its end; its exit code, or -1 when it could not start and
// -2 when it did not end in time (it is then ended).
DWORD RunAndWait(const std::string& commandLine, std::chrono::milliseconds timeout = 60s);

// Runs a program to its end with its standard output and error in a pipe,
// without a console; its exit code (as RunAndWait gives it) and the bytes
// it wrote.
struct Captured {
    DWORD code = static_cast<DWORD>(-1);
    std::string output;
};
Captured RunCapturing(const std::string& commandLine, const std::string& workDir,
                      std::chrono::milliseconds timeout = 60s);

// Top-level windows of the process, of any visibility.
std::vector<HWND> ProcessWindows(DWORD pid);
// The control that has the keyboard focus in the process, or null.
HWND FocusedWindow(DWORD pid);

}  // namespace e2e
