// The options group of the right-hand panel.
#pragma once

#include "app/MainState.h"

// Check boxes := options (when the panel opens), and back.
void OptionsToPanel(Session& s);
void PanelToOptions(Session& s);

// "应用": makes or removes the startup shortcut, then stores the options.
void ApplyOptionsCommand(Session& s);
