/*
 * Turns dotted address text into a sockaddr_in and admits nothing outside loopback. Bind and peer
 * addresses pass the same parse and range check, but only a bind has a default to fall back on.
 */
#include "Sockets.h"

#include "Debug.h"
#include "SystemProvider.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <string>

std::string QnAnyLocalAddress()
{
    std::string address = "127.0.0.1";
    if (ISystemProvider *provider = QnGetSystemProvider()) {
        std::string own = provider->LocalAddress();
        in_addr a{};
        if (inet_pton(AF_INET, own.c_str(), &a) == 1 && QnIsLoopback(a.s_addr))
            address = own;
    }
    return address;
}

bool QnIsLoopback(ULONG addressNetworkOrder)
{
    return (ntohl(addressNetworkOrder) >> 24) == 127;
}

bool QnBindAddress(const char *address, sockaddr_in &out, USHORT port)
{
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    std::string text = address ? address : "";
    if (text.empty() || text == "0.0.0.0")
        text = QnAnyLocalAddress();
    // The substituted default is checked too.
    if (inet_pton(AF_INET, text.c_str(), &out.sin_addr) != 1 || !QnIsLoopback(out.sin_addr.s_addr)) {
        OutputDebugStringA(("[win32] bind refused: " + text + " is not a loopback address\n").c_str());
        return false;
    }
    return true;
}

bool QnPeerAddress(const char *address, sockaddr_in &out, USHORT port)
{
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    if (!address || inet_pton(AF_INET, address, &out.sin_addr) != 1 || !QnIsLoopback(out.sin_addr.s_addr)) {
        OutputDebugStringA(
            ("[win32] connection refused: \"" + std::string(address ? address : "") + "\" is outside 127.0.0.0/8\n")
                .c_str());
        return false;
    }
    return true;
}
