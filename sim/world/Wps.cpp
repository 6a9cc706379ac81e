// The station's WPS runs as enrollee (the sequence is described in World.h).
#include "sim/world/World.h"

#include "platform/win32/Time.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

constexpr ULONGLONG kWalkTimeMs = 120000;

// The protocol after the AP is found, in order; the PIN is checked when M4
// arrives.
constexpr ULONG kSequence[] = {
    STATUS_WPS_START_ASSOC,
    STATUS_WPS_LINK_UP,
    STATUS_WPS_EAPOL_START_SENT,
    STATUS_WPS_EAP_RSP_ID_SENT,
    STATUS_WPS_EAP_REQ_START_RECEIVED,
    STATUS_WPS_EAP_M1_SENT,
    STATUS_WPS_EAP_M2_RECEIVED,
    STATUS_WPS_EAP_M3_SENT,
    STATUS_WPS_EAP_M4_RECEIVED,
    STATUS_WPS_EAP_M5_SENT,
    STATUS_WPS_EAP_M6_RECEIVED,
    STATUS_WPS_EAP_M7_SENT,
    STATUS_WPS_EAP_M8_RECEIVED,
    STATUS_WPS_EAP_RSP_DONE_SENT,
    STATUS_WPS_EAP_CONFIGURED,
};
constexpr size_t kSequenceLength = sizeof kSequence / sizeof kSequence[0];

WPS_CREDENTIAL Credential(const AccessPointConf &ap)
{
    WPS_CREDENTIAL c{};
    c.SsidLength = static_cast<ULONG>(std::min<size_t>(ap.ssid.size(), 32));
    std::memcpy(c.SSID, ap.ssid.data(), c.SsidLength);
    ULONG auth = 0;
    if (ap.Offers(ApAuth::Open) || ap.Offers(ApAuth::WepOpen))
        auth |= WPS_AUTHTYPE_OPEN;
    if (ap.Offers(ApAuth::WepShared))
        auth |= WPS_AUTHTYPE_SHARED;
    if (ap.Offers(ApAuth::WpaPsk))
        auth |= WPS_AUTHTYPE_WPAPSK;
    if (ap.Offers(ApAuth::Wpa2Psk))
        auth |= WPS_AUTHTYPE_WPA2PSK;
    if (ap.Offers(ApAuth::Wpa))
        auth |= WPS_AUTHTYPE_WPA;
    if (ap.Offers(ApAuth::Wpa2))
        auth |= WPS_AUTHTYPE_WPA2;
    c.AuthType = auth;
    ULONG encr = 0;
    if (ap.HasCipher(Cipher::None))
        encr |= WPS_ENCRTYPE_NONE;
    if (ap.HasCipher(Cipher::Wep))
        encr |= WPS_ENCRTYPE_WEP;
    if (ap.HasCipher(Cipher::Tkip))
        encr |= WPS_ENCRTYPE_TKIP;
    if (ap.HasCipher(Cipher::Aes))
        encr |= WPS_ENCRTYPE_AES;
    c.EncrType = encr;
    c.KeyIndex = static_cast<ULONG>(ap.keyIndex);
    c.KeyLength = static_cast<ULONG>(std::min<size_t>(ap.key.size(), sizeof c.Key));
    std::memcpy(c.Key, ap.key.data(), c.KeyLength);
    std::memcpy(c.MacAddr, ap.bssid.data(), 6);
    return c;
}

// The PIN of a request: eight digits, or four after four 0xFF bytes.
std::string PinDigits(const WPS_MODE &m)
{
    const auto *p = reinterpret_cast<const unsigned char *>(m.PIN);
    if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF)
        return std::string(m.PIN + 4, 4);
    return std::string(m.PIN, 8);
}

} // namespace

bool World::StartWps(State &s, const WPS_MODE &mode)
{
    const bool pin = mode.WpsMode == WPS_MODE_PIN;
    if (!AdapterUsable(s) || !s.hwRadio || mode.ConfigMode != WPS_CONFIG_ENROLLEE ||
        (!pin && mode.WpsMode != WPS_MODE_PBC) || mode.SsidLength > 32)
        return false;
    DropLink(s, 1, false);
    s.link.wanted = false;
    WpsRun &w = s.wps;
    w = WpsRun{};
    w.running = true;
    w.pin = pin;
    if (pin)
        w.pinDigits = PinDigits(mode);
    w.status = STATUS_WPS_SCAN_AP;
    w.run = ++s.wpsRuns;
    w.started = GetTickCount64();
    std::memcpy(w.bssid.data(), mode.Bssid, 6);
    w.ssid.assign(reinterpret_cast<const char *>(mode.WpsSSID), mode.SsidLength);
    const unsigned run = w.run;
    Schedule(s.sc.timing.scanMs, [this, run] { WpsStep(run, 0); });
    return true;
}

void World::StopWps(State &s)
{
    s.wps.running = false;
    s.wps.status = STATUS_WPS_NOTUSED;
    ++s.wps.run;
}

void World::WpsStep(unsigned run, size_t step)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    State &s = m_state;
    WpsRun &w = s.wps;
    if (!w.running || w.run != run)
        return;
    const ULONGLONG now = GetTickCount64();
    const DWORD interval = std::max<DWORD>(s.sc.timing.authMs / 4, 5);
    if (w.status == STATUS_WPS_SCAN_AP) {
        const std::vector<int> channels = AvailableChannels(s, WirelessMode(s));
        const ApState *found = nullptr;
        const bool anyBssid = std::all_of(w.bssid.begin(), w.bssid.end(), [](BYTE b) { return b == 0; });
        for (const ApState &ap : s.aps) {
            if (!ap.conf.wps || ap.conf.wpsLocked || ap.conf.signal < kHearableDbm ||
                std::find(channels.begin(), channels.end(), ap.conf.channel) == channels.end())
                continue;
            if (!w.pin && ap.pbcUntil <= now)
                continue;
            if (w.pin && !anyBssid && ap.conf.bssid != w.bssid)
                continue;
            if (w.pin && anyBssid && !w.ssid.empty() && ap.conf.ssid != w.ssid)
                continue;
            if (!found || ap.conf.signal > found->conf.signal)
                found = &ap;
        }
        if (!found) {
            if (now - w.started < kWalkTimeMs)
                Schedule(s.sc.timing.scanMs, [this, run] { WpsStep(run, 0); });
            return;
        }
        w.apName = found->conf.name;
        w.channel = found->conf.channel;
        w.status = kSequence[0];
        Schedule(interval, [this, run] { WpsStep(run, 1); });
        return;
    }
    const ApState *ap = nullptr;
    for (const ApState &a : s.aps)
        if (a.conf.name == w.apName)
            ap = &a;
    if (!ap || ap->conf.signal < kHearableDbm) {
        // The AP went away: look for one again.
        w.status = STATUS_WPS_SCAN_AP;
        Schedule(s.sc.timing.scanMs, [this, run] { WpsStep(run, 0); });
        return;
    }
    if (step >= kSequenceLength)
        return;
    const ULONG next = kSequence[step];
    if (next == STATUS_WPS_EAP_M5_SENT && w.pin && w.pinDigits != ap->conf.wpsPin) {
        w.status = STATUS_WPS_EAP_REQ_NACK_RECEIVED;
        w.running = false;
        return;
    }
    w.status = next;
    if (next == STATUS_WPS_EAP_CONFIGURED) {
        w.result = WPS_PROFILE{};
        w.result.ProfileCnt = 1;
        w.result.Profile[0] = Credential(ap->conf);
        for (ApState &a : s.aps)
            if (a.conf.name == w.apName)
                a.pbcUntil = 0; // the button's run is used
        return;
    }
    Schedule(interval, [this, run, step] { WpsStep(run, step + 1); });
}

} // namespace sim
