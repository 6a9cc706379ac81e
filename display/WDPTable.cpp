/*
 * Walks the driver's peer table and turns its raw bytes into text. FindEntry holds the one ring
 * walk, guarded by CheckTable, and ForEachEntry reuses it with a callback that never asks to stop.
 * The text helpers bring addresses into one form, so that they can be compared as strings.
 */
#include "display/WDPTable.h"

#include <cctype>
#include <cstdio>

namespace wdp {

TableState CheckTable(const WDP_TABLE &table)
{
    // A count equal to the maximum is a full ring. A Start equal to it passes too, and the modulo
    // in FindEntry takes it to entry 0.
    if (table.ClientNumber > MAX_WDP_TABLE_SIZE || table.Start > MAX_WDP_TABLE_SIZE)
        return TableState::Bad;
    return table.ClientNumber == 0 ? TableState::Empty : TableState::Valid;
}

bool FindEntry(const WDP_TABLE &table, const std::function<bool(const WDP_TABLE_ENTRY &)> &fn)
{
    if (CheckTable(table) != TableState::Valid)
        return false;
    // With 30 places, Start 28 and ClientNumber 4 visit entries 28, 29, 0 and 1.
    for (unsigned k = 0; k < table.ClientNumber; ++k)
        if (fn(table.Entry[(table.Start + k) % MAX_WDP_TABLE_SIZE]))
            return true;
    return false;
}

void ForEachEntry(const WDP_TABLE &table, const std::function<void(const WDP_TABLE_ENTRY &)> &fn)
{
    FindEntry(table, [&](const WDP_TABLE_ENTRY &e) {
        fn(e);
        return false;
    });
}

std::string MacText(const UCHAR *mac, char separator, bool upper)
{
    // Twelve hex digits, five separators and the terminator make 18.
    char text[18];
    const char *format = upper ? "%02X%c%02X%c%02X%c%02X%c%02X%c%02X" : "%02x%c%02x%c%02x%c%02x%c%02x%c%02x";
    std::snprintf(text, sizeof text, format, mac[0], separator, mac[1], separator, mac[2], separator, mac[3], separator,
                  mac[4], separator, mac[5]);
    return text;
}

std::string UpperText(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string IPText(const UCHAR *ip)
{
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

bool MacMatches(const UCHAR *mac, const std::string &text)
{
    // MacText gives upper case by default, so the wanted text is raised to match. A text that
    // mixes both separators matches neither form.
    const std::string wanted = UpperText(text);
    return MacText(mac, '-') == wanted || MacText(mac, ':') == wanted;
}

const char *RoleText(int role)
{
    // Just the low two bits count, so a caller may pass a value with higher bits set.
    switch (role & 3) {
    case ROLE_SOURCE: return "Source";
    case ROLE_PRIMARY_SINK: return "P-Sink";
    case ROLE_SECONDARY_SINK: return "S-Sink";
    default: return "Source/P-Sink";
    }
}

} // namespace wdp
