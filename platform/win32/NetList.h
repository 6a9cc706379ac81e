#pragma once
// The network list manager: the machine's network connections with their
// connectivity, answered from the system provider.
#include "SystemProvider.h"
#include "Types.h"

#include <vector>

struct QnNetworkConnection {
    GUID adapterId;     // the adapter the connection runs over
    DWORD connectivity; // NLM_CONNECTIVITY_* bits
};

// Every network connection, adapter by adapter in the system's order. An
// adapter whose GUID text does not parse has none.
std::vector<QnNetworkConnection> QnGetNetworkConnections();

// TRUE when any connection has IPv4 or IPv6 Internet connectivity, or the
// provider says the machine reaches the Internet.
BOOL QnIsConnectedToInternet();

// The GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case. Returns the
// characters written with the zero (39), or 0 when size is below 39.
int StringFromGUID2A(const GUID &guid, char *buffer, int size);
// Reads that form back (letter case free); FALSE for anything else.
BOOL GUIDFromStringA(const char *text, GUID *guid);
