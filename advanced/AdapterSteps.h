#pragma once
// Library steps the advanced pages share: handing the CCX word to the
// adapter and joining the current network again.
#include "sdk/QnWLAPI.h"

// Hands the CCX word to the adapter: with an active profile bound to a BSSID
// QNWL_SetCCXInfo gets flag 0, otherwise (or with no active profile) 1.
void HandOverCCXWord(CCX2_CONTROL word);

// The link status with the selector the pages use (its second word 1).
WLAN_STATUS QueryLinkStatus();

// Leaves and joins the status's network again through the wireless service:
// QNWL_WlanDisconnect, then QNWL_WlanConnect with the status's profile,
// SSID and connect mode and its converted network type, authentication and
// encryption.
void ReconnectThroughService(const WLAN_STATUS &status);
