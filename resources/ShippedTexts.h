#pragma once
// The English language file the program ships (resources/Languages/QnUI_en.ini),
// built into the program: the texts a language file lacks come from it.
// Link qnshippedtexts.
#include <string_view>

// The file's bytes as shipped.
std::string_view QnShippedEnglishFile();
