#pragma once

struct TOptions {
    bool AutoStart = false;
    bool AutoProtect = false;
    bool AutoKill = false;
    bool AutoHide = false;
};
