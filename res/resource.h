// Resource identifiers.
#pragma once

#define IDI_APP 1
#define IDI_TRAY 101
