/*
 * Holds one registered pointer for each of the two windows, null until a window sets it; neither
 * window is owned here.
 */
#include "ui/PeerWindows.h"

namespace {

IWiFiDisplayWindow *s_display = nullptr;
IWiFiDirectWindow *s_direct = nullptr;

} // namespace

IWiFiDisplayWindow *WiFiDisplayWindow()
{
    return s_display;
}

void SetWiFiDisplayWindow(IWiFiDisplayWindow *window)
{
    s_display = window;
}

IWiFiDirectWindow *WiFiDirectWindow()
{
    return s_direct;
}

void SetWiFiDirectWindow(IWiFiDirectWindow *window)
{
    s_direct = window;
}
