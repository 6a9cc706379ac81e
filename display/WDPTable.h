#pragma once
// The driver's Wi-Fi Display peer table: a ring of ClientNumber entries from
// Start, 30 at most. Every walk checks both counts first; a table that lies
// about them is never searched.
#include "sdk/QnWLAPI.h"

#include <functional>
#include <string>

namespace wdp {

enum class TableState { Valid, Empty, Bad };

TableState CheckTable(const WDP_TABLE &table);

// Calls fn for each valid entry in ring order until it returns true; true
// when one did. An empty or bad table visits nothing.
bool FindEntry(const WDP_TABLE &table, const std::function<bool(const WDP_TABLE_ENTRY &)> &fn);
void ForEachEntry(const WDP_TABLE &table, const std::function<void(const WDP_TABLE_ENTRY &)> &fn);

// "%02X:%02X:..." (or with '-'); lower case when asked.
std::string MacText(const UCHAR *mac, char separator = ':', bool upper = true);
std::string UpperText(std::string text);
std::string IPText(const UCHAR *ip);
// Whether the entry's address matches a MAC text written with ':' or '-',
// letter case ignored.
bool MacMatches(const UCHAR *mac, const std::string &text);

// The role names of DevInfo bits 0-1.
const char *RoleText(int role);

} // namespace wdp
