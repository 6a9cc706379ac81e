#pragma once
// Helpers shared by the units that answer from the system provider; not part
// of this library's interface.
#include "Registry.h"
#include "SystemProvider.h"

#include <string>
#include <string_view>
#include <vector>

namespace qnw32 {

// The registered provider's answers, or those of a machine without one.
std::vector<QnNetAdapter> ProviderAdapters();
std::vector<QnServiceConf> ProviderServices();

// Services.cpp: writes the keys of installed services that have none yet.
void SeedServiceKeys(const std::vector<QnServiceConf> &services);

// Registry helpers over the public calls.
bool RegSetString(HKEY key, const char *name, std::string_view value);
bool RegSetDword(HKEY key, const char *name, DWORD value);
bool RegGetString(HKEY key, const char *name, std::string &value);
bool RegGetDword(HKEY key, const char *name, DWORD &value);
std::vector<std::string> RegSubKeyNames(HKEY key);
// Deletes a key with everything below it.
LONG RegDeleteTree(HKEY parent, const std::string &subKey);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", case-blind, braces required.
bool ParseGuid(std::string_view text, GUID &out);
// Upper case, with braces.
std::string GuidText(const GUID &guid);

} // namespace qnw32
