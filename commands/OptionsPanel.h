// The options group of the right-hand panel, and the session's options.
#pragma once

#include "session/Session.h"

// Reads the stored options and what policy sets; the options in force are
// the stored ones with the policy's put over them.
void LoadSessionOptions(Session& s);
// Writes the stored options (never a value policy sets).
void SaveSessionOptions(Session& s);

// Check boxes := options (when the panel opens), and back.
void OptionsToPanel(Session& s);
void PanelToOptions(Session& s);

// "应用": makes or removes the startup shortcut, then stores the options.
void ApplyOptionsCommand(Session& s);
