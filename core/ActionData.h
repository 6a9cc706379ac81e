#pragma once
// One request of the main window's connection queue. The site survey keeps
// its pending connection in this form; the queue keeps copies.
#include "platform/win32/Types.h"

#include <cstdint>

struct ACTION_DATA {
    ULONG nType = 0; // 0 rescan, 1 profile, 2 SSID, 3 BSSID, 5 Wi-Fi Direct WPS credential
    // Address of the request's data: widened from 32 bits to hold a pointer.
    uintptr_t ulData = 0;
};

constexpr ULONG ACTION_RESCAN = 0;
constexpr ULONG ACTION_PROFILE = 1;
constexpr ULONG ACTION_SSID = 2;
constexpr ULONG ACTION_BSSID = 3;
constexpr ULONG ACTION_WIFIDIRECT_CREDENTIAL = 5;
