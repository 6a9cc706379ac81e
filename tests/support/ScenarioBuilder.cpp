/*
 * Collects sections and their keys in memory and writes them out as INI-style text. Set and Add
 * reach a section through At, which finds it or makes it, and return the builder so that calls
 * chain. The ready-made worlds are plain Set calls, so a later Set on one of their keys changes
 * the value in place.
 */
#include "tests/support/ScenarioBuilder.h"

#include <algorithm>

namespace testsupport {

// The reference points into m_sections and holds only until the next new section, which may move
// the elements; Set and Add use it at once.
ScenarioBuilder::Section &ScenarioBuilder::At(const std::string &name)
{
    const auto found =
        std::find_if(m_sections.begin(), m_sections.end(), [&](const Section &s) { return s.name == name; });
    if (found != m_sections.end())
        return *found;
    m_sections.push_back({name, {}});
    return m_sections.back();
}

ScenarioBuilder &ScenarioBuilder::Set(const std::string &section, const std::string &key, const std::string &value)
{
    auto &keys = At(section).keys;
    // Finds the first entry of that name only: after two Add calls for one key, Set changes the
    // first value and leaves the second.
    const auto found = std::find_if(keys.begin(), keys.end(), [&](const auto &k) { return k.first == key; });
    if (found != keys.end())
        found->second = value;
    else
        keys.emplace_back(key, value);
    return *this;
}

ScenarioBuilder &ScenarioBuilder::Add(const std::string &section, const std::string &key, const std::string &value)
{
    At(section).keys.emplace_back(key, value);
    return *this;
}

ScenarioBuilder &ScenarioBuilder::Append(const std::string &text)
{
    m_tail += text;
    return *this;
}

ScenarioBuilder &ScenarioBuilder::FastWorld()
{
    return Set("World", "WinOS", "51")
        .Set("World", "WinType", "51")
        .Set("Timing", "ScanMs", "40")
        .Set("Timing", "AssociateMs", "20")
        .Set("Timing", "AuthMs", "20")
        .Set("Timing", "DhcpMs", "20")
        .Set("Adapter", "Description", "Simulated Wireless LAN Adapter");
}

ScenarioBuilder &ScenarioBuilder::HomeNetwork(const std::string &key)
{
    return Set("AP.Home", "SSID", kHomeSsid)
        .Set("AP.Home", "BSSID", kHomeBssid)
        .Set("AP.Home", "Channel", "6")
        .Set("AP.Home", "Signal", "-45")
        .Set("AP.Home", "Security", "WPA2PSK")
        .Set("AP.Home", "Cipher", "AES")
        .Set("AP.Home", "Key", key);
}

ScenarioBuilder &ScenarioBuilder::HomeProfile(const std::string &key)
{
    return Set("Profile.Home", "SSID", kHomeSsid)
        .Set("Profile.Home", "Security", "WPA2PSK")
        .Set("Profile.Home", "Cipher", "AES")
        .Set("Profile.Home", "Key", key);
}

std::string ScenarioBuilder::Text() const
{
    std::string text;
    for (const Section &s : m_sections) {
        text += "[" + s.name + "]\n";
        for (const auto &[key, value] : s.keys)
            text += key + "=" + value + "\n";
    }
    // The tail goes in as it stands, so its line breaks have to come with the appended text.
    return text + m_tail;
}

} // namespace testsupport
