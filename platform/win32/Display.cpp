/*
 * Answers screen-size and mode queries from the system provider's mode list, fetched anew on each
 * call, with the first entry standing for the current mode.
 */
#include "Display.h"

#include "SystemProvider.h"

#include <vector>

namespace {

std::vector<QnDisplayMode> Modes()
{
    if (ISystemProvider *provider = QnGetSystemProvider())
        return provider->DisplayModes();
    // With no provider installed, a plain ISystemProvider supplies the list.
    ISystemProvider none;
    return none.DisplayModes();
}

} // namespace

int GetSystemMetrics(int index)
{
    const std::vector<QnDisplayMode> modes = Modes();
    if (modes.empty())
        return 0;
    switch (index) {
    case SM_CXSCREEN: return static_cast<int>(modes.front().width);
    case SM_CYSCREEN: return static_cast<int>(modes.front().height);
    default: return 0;
    }
}

BOOL EnumDisplaySettingsA(const char *deviceName, DWORD modeNum, DEVMODEA *devMode)
{
    if (deviceName || !devMode)
        return FALSE;
    const std::vector<QnDisplayMode> modes = Modes();
    // ENUM_CURRENT_SETTINGS and mode number 0 both select entry 0; an empty list fails for either.
    const size_t i = modeNum == ENUM_CURRENT_SETTINGS ? 0 : modeNum;
    if (i >= modes.size())
        return FALSE;
    devMode->dmBitsPerPel = modes[i].bitsPerPixel;
    devMode->dmPelsWidth = modes[i].width;
    devMode->dmPelsHeight = modes[i].height;
    devMode->dmDisplayFrequency = modes[i].frequency;
    return TRUE;
}
