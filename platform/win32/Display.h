#pragma once
// The primary display's size and modes, answered by the system provider
// (the simulated machine), so format choices are repeatable.
#include "Types.h"

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);

constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;

// The fields of the display-mode record the program reads.
struct DEVMODEA {
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFrequency;
};

// Mode number modeNum of the primary display (deviceName null), or the
// current mode; FALSE past the last mode.
BOOL EnumDisplaySettingsA(const char *deviceName, DWORD modeNum, DEVMODEA *devMode);
