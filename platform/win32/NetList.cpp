/*
 * Turns the system provider's adapters into one flat list of connections, falls back on that list
 * when the provider itself does not report the Internet as reachable, and converts GUIDs to and
 * from text.
 */
#include "NetList.h"

#include "SystemInternal.h"

#include <cstring>

std::vector<QnNetworkConnection> QnGetNetworkConnections()
{
    std::vector<QnNetworkConnection> out;
    for (const QnNetAdapter &a : qnw32::ProviderAdapters()) {
        GUID g{};
        if (!qnw32::ParseGuid(a.guid, g))
            continue;
        for (DWORD c : a.connections)
            out.push_back({g, c});
    }
    return out;
}

BOOL QnIsConnectedToInternet()
{
    ISystemProvider *p = QnGetSystemProvider();
    // Only a yes ends the search here; a no, or having no provider, still leaves the connections
    // to be checked.
    if (p && p->InternetReachable())
        return TRUE;
    for (const QnNetworkConnection &c : QnGetNetworkConnections())
        if (c.connectivity & (NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_INTERNET))
            return TRUE;
    return FALSE;
}

int StringFromGUID2A(const GUID &guid, char *buffer, int size)
{
    std::string text = qnw32::GuidText(guid);
    if (!buffer || size < static_cast<int>(text.size()) + 1)
        return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size()) + 1;
}

BOOL GUIDFromStringA(const char *text, GUID *guid)
{
    // Parsed into a local first, so the caller's GUID keeps its old value when FALSE is returned.
    GUID g{};
    if (!text || !guid || !qnw32::ParseGuid(text, g))
        return FALSE;
    *guid = g;
    return TRUE;
}
