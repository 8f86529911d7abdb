// A main-window view that records what the commands do to it.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "session/Session.h"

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
    unsigned watchTimer = 0;  // the watch's timer as last set, 0 when stopped
    int watchTimerSets = 0;
    void SetWatchTimer(unsigned ms) override {
        watchTimer = ms;
        ++watchTimerSets;
    }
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
    OptionPolicy locked;  // the boxes policy sets, as last shown
    void SetPanelPolicy(const OptionPolicy& policy) override { locked = policy; }
    void SetPanelAutoStart(bool ticked) override { panel.AutoStart = ticked; }
    // The lines after the last installation report (its heading down to the
    // line that ends it: the empty line after the list, or "尚未安装AutoCAD."),
    // so that a line more in a report moves nothing after it.
    std::vector<std::string> AfterReport() const {
        const auto heading = std::find(lines.rbegin(), lines.rend(), "本机的AutoCAD配置如下:");
        if (heading == lines.rend()) return {};
        for (auto it = heading.base(); it != lines.end(); ++it)
            if (it->empty() || *it == "尚未安装AutoCAD.") return {it + 1, lines.end()};
        return {};
    }
    // The lines added since the mark, and a new mark.
    std::vector<std::string> Since(size_t& mark) {
        std::vector<std::string> out(lines.begin() + static_cast<long>(mark), lines.end());
        mark = lines.size();
        return out;
    }
};
