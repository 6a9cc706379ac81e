#pragma once
// The scenario file of a test's simulated world, built section by section,
// and the home network most tests connect to.
//
//     const std::string scenario = testsupport::ScenarioBuilder()
//                                      .Set("World", "WinOS", "51")
//                                      .HomeNetwork()
//                                      .Set("AP.Home", "Subnet", "192.168.10")
//                                      .HomeProfile()
//                                      .Text();
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The home network: a WPA2-PSK access point with AES on channel 6, and the
// stored profile that connects to it.
inline constexpr const char *kHomeSsid = "QuenorHome";
inline constexpr const char *kHomeBssid = "00:11:22:33:44:55";
inline constexpr const char *kHomeKey = "home-secret-1";

class ScenarioBuilder {
public:
    // Sets a key of a section; the section comes after those named before it,
    // a key set again keeps its place and takes the new value.
    ScenarioBuilder &Set(const std::string &section, const std::string &key, const std::string &value);
    // Adds a key that may be given more than once (EapUser=).
    ScenarioBuilder &Add(const std::string &section, const std::string &key, const std::string &value);
    // Text a test spells itself, after the sections.
    ScenarioBuilder &Append(const std::string &text);

    // A newer system's world (WinOS and WinType 51) with short scan and join
    // steps, and the simulated adapter.
    ScenarioBuilder &FastWorld();
    // [AP.Home]: kHomeSsid at kHomeBssid, channel 6, -45 dBm, WPA2-PSK with AES and `key`.
    ScenarioBuilder &HomeNetwork(const std::string &key = kHomeKey);
    // [Profile.Home]: the stored profile of the home network.
    ScenarioBuilder &HomeProfile(const std::string &key = kHomeKey);

    std::string Text() const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;
    };
    Section &At(const std::string &name);
    std::vector<Section> m_sections;
    std::string m_tail;
};

} // namespace testsupport
