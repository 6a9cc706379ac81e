#pragma once
// Wi-Fi Display needs its protocol and screen-capture libraries beside the
// executable; without them the feature is switched off at start.
#include "platform/win32/Types.h"

#include <string_view>

inline constexpr const char *kWDPAPILibraryName = "QnWDPAPI.dll";
inline constexpr const char *kWFDSourceLibraryName = "WFDSource.dll";

// 1 when both libraries can be opened for reading in the executable's folder.
BOOL IsWiFiDisplayLibraryPresent();
// The same test in a given folder.
BOOL IsWiFiDisplayLibraryPresentIn(std::string_view folder);
