// A main-window view that records what the commands do to it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/MainState.h"

struct RecordingView : MainView {
    std::vector<std::string> lines;
    std::string buttonCaption, menuCaption;
    int autoHideArmed = 0;
    void AddMessage(const std::string& line) override { lines.push_back(line); }
    void SetProtectionCaptions(const std::string& button, const std::string& menu) override {
        buttonCaption = button;
        menuCaption = menu;
    }
    void StartAutoHideTimer() override { ++autoHideArmed; }
    bool confirm = true;
    int confirmations = 0;
    std::function<void()> onConfirm;  // what happens while the dialog waits
    bool ConfirmQuickKill() override {
        ++confirmations;
        if (onConfirm) onConfirm();
        return confirm;
    }
    TOptions panel;
    TOptions PanelOptions() override { return panel; }
    void SetPanelOptions(const TOptions& options) override { panel = options; }
    void SetPanelAutoStart(bool ticked) override { panel.AutoStart = ticked; }
    // The lines added since the mark, and a new mark.
    std::vector<std::string> Since(size_t& mark) {
        std::vector<std::string> out(lines.begin() + static_cast<long>(mark), lines.end());
        mark = lines.size();
        return out;
    }
};
