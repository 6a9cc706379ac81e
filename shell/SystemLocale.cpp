#include "shell/SystemLocale.h"

#include "ui/Uistr.h"

#include <cctype>
#include <string_view>

namespace {

// Two-letter country codes of the locale and the three-letter names the help
// files use. A country missing here keeps its two letters in upper case.
constexpr std::pair<std::string_view, std::string_view> kCountries[] = {
    {"US", "USA"}, {"GB", "GBR"}, {"DE", "DEU"}, {"FR", "FRA"}, {"IT", "ITA"}, {"ES", "ESP"},
    {"NL", "NLD"}, {"JP", "JPN"}, {"CN", "CHN"}, {"TW", "TWN"}, {"KR", "KOR"}, {"HK", "HKG"},
    {"CA", "CAN"}, {"AU", "AUS"}, {"BR", "BRA"}, {"RU", "RUS"}, {"SE", "SWE"}, {"PL", "POL"},
};

} // namespace

std::string SystemCountryAbbreviation()
{
    std::string language, country;
    CUISTR::SystemLocale(language, country);
    for (char &c : country)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto &[two, three] : kCountries)
        if (country == two)
            return std::string(three);
    if (country.empty())
        return "USA";
    // The buffer the name is read into holds seven characters.
    return country.substr(0, 7);
}
