// The options group of the right-hand panel.
#pragma once

#include "session/Session.h"

// Check boxes := options (when the panel opens), and back.
void OptionsToPanel(Session& s);
void PanelToOptions(Session& s);

// "应用": makes or removes the startup shortcut, then stores the options.
void ApplyOptionsCommand(Session& s);
