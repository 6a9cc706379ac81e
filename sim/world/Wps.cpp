// WPS of the simulated driver: the station's runs as enrollee, registrar and
// external registrar, the adapter's own push button, and the external
// registrar with its enrollees (World.h describes the sequences).
#include "sim/world/Journal.h"
#include "sim/world/Radio.h"
#include "sim/world/World.h"

#include "platform/win32/Time.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace sim {

namespace {

// Plays simulated WPS handshakes as timed sequences of driver statuses and callbacks. StartWps
// checks a request, fills the run slot with its search, present and configured functions, and
// hands it to StartWpsRun, which schedules WpsTick. The tick looks for a peer until one is found,
// has WpsExchange work out the whole script for it, then plays one step per tick until the run
// ends. Ticks carry a run number, so those left over from a stopped or replaced run do nothing. An
// external registrar run also needs StartExtReg to have succeeded first, and StopExtReg ends both.
struct StatusName {
    ULONG code;
    const char *name;
};

// Searched from the top by WpsStatusName. A status without a row here still works, but is
// journaled as "-".
constexpr StatusName kStatusNames[] = {
    {STATUS_WPS_NOTUSED, "NOTUSED"},
    {STATUS_WPS_IDLE, "IDLE"},
    {STATUS_WPS_SCAN_AP, "SCAN_AP"},
    {STATUS_WPS_START_ASSOC, "START_ASSOC"},
    {STATUS_WPS_LINK_UP, "LINK_UP"},
    {STATUS_WPS_EAPOL_START_SENT, "EAPOL_START_SENT"},
    {STATUS_WPS_EAP_RSP_ID_SENT, "EAP_RSP_ID_SENT"},
    {STATUS_WPS_EAP_RSP_ACK_SENT, "EAP_RSP_ACK_SENT"},
    {STATUS_WPS_EAP_RSP_NACK_SENT, "EAP_RSP_NACK_SENT"},
    {STATUS_WPS_EAP_REQ_NACK_RECEIVED, "EAP_REQ_NACK_RECEIVED"},
    {STATUS_WPS_EAP_CONFIGURED, "EAP_CONFIGURED"},
    {STATUS_WPS_EAP_REQ_START_RECEIVED, "EAP_REQ_START_RECEIVED"},
    {STATUS_WPS_EAP_M1_SENT, "EAP_M1_SENT"},
    {STATUS_WPS_EAP_M2_RECEIVED, "EAP_M2_RECEIVED"},
    {STATUS_WPS_EAP_M2D_RECEIVED, "EAP_M2D_RECEIVED"},
    {STATUS_WPS_EAP_M3_SENT, "EAP_M3_SENT"},
    {STATUS_WPS_EAP_M4_RECEIVED, "EAP_M4_RECEIVED"},
    {STATUS_WPS_EAP_M5_SENT, "EAP_M5_SENT"},
    {STATUS_WPS_EAP_M6_RECEIVED, "EAP_M6_RECEIVED"},
    {STATUS_WPS_EAP_M7_SENT, "EAP_M7_SENT"},
    {STATUS_WPS_EAP_M8_RECEIVED, "EAP_M8_RECEIVED"},
    {STATUS_WPS_EAP_RSP_DONE_SENT, "EAP_RSP_DONE_SENT"},
    {STATUS_WPS_EAP_M1_RECEIVED, "EAP_M1_RECEIVED"},
    {STATUS_WPS_EAP_M2_SENT, "EAP_M2_SENT"},
    {STATUS_WPS_EAP_M2D_SENT, "EAP_M2D_SENT"},
    {STATUS_WPS_EAP_M3_RECEIVED, "EAP_M3_RECEIVED"},
    {STATUS_WPS_EAP_M4_SENT, "EAP_M4_SENT"},
    {STATUS_WPS_EAP_M5_RECEIVED, "EAP_M5_RECEIVED"},
    {STATUS_WPS_EAP_M6_SENT, "EAP_M6_SENT"},
    {STATUS_WPS_EAP_M7_RECEIVED, "EAP_M7_RECEIVED"},
    {STATUS_WPS_EAP_M8_SENT, "EAP_M8_SENT"},
    {STATUS_WPS_EAP_REQ_DONE_RECEIVED, "EAP_REQ_DONE_RECEIVED"},
    {STATUS_WPS_EXTREG_SCAN_ENROLLEE, "EXTREG_SCAN_ENROLLEE"},
    {STATUS_WPS_EXTREG_SCAN_ONE_ENROLLEE, "EXTREG_SCAN_ONE_ENROLLEE"},
    {STATUS_WPS_PBC_TOO_MANY_AP, "PBC_TOO_MANY_AP"},
    {STATUS_WPS_PBC_NO_AP, "PBC_NO_AP"},
    {STATUS_WPS_EAP_FAIL_RECEIVED, "EAP_FAIL_RECEIVED"},
    {STATUS_WPS_EAP_NONCE_MISMATCH, "EAP_NONCE_MISMATCH"},
    {STATUS_WPS_EAP_INVALID_DATA, "EAP_INVALID_DATA"},
    {STATUS_WPS_PASSWORD_MISMATCH, "PASSWORD_MISMATCH"},
    {STATUS_WPS_EXTREG_PBC_NO_ENROLLEE, "EXTREG_PBC_NO_ENROLLEE"},
    {STATUS_WPS_EXTREG_PBC_TOO_MANY_ENROLLEE, "EXTREG_PBC_TOO_MANY_ENROLLEE"},
    {STATUS_WPS_INVALID_SSID, "INVALID_SSID"},
    {STATUS_WPS_EAP_REQ_WRONG_SMI, "EAP_REQ_WRONG_SMI"},
    {STATUS_WPS_EAP_REQ_WRONG_VENDOR_TYPE, "EAP_REQ_WRONG_VENDOR_TYPE"},
    {STATUS_WPS_EAP_FAILED, "EAP_FAILED"},
};

// Describes an AP's current settings as a credential. AuthType and EncrType are bit masks, so an
// AP offering both WPA-PSK and WPA2-PSK sets both bits. The struct starts zeroed, and the SSID and
// key are cut to their fields; readers must use the lengths, since a full field has no terminator.
WPS_CREDENTIAL Credential(const AccessPointConf &ap)
{
    WPS_CREDENTIAL c{};
    c.SsidLength = static_cast<ULONG>(std::min<size_t>(ap.ssid.size(), 32));
    std::memcpy(c.SSID, ap.ssid.data(), c.SsidLength);
    ULONG auth = 0;
    // Open and WEP-open share one authentication bit; only the WEP bit in EncrType tells them
    // apart. CredentialSettings relies on this when it turns the bits back into words.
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

// A credential's lengths bounded to its fields.
WPS_CREDENTIAL Bounded(WPS_CREDENTIAL c)
{
    // SsidOf and CredentialSettings use these lengths as byte counts, so a larger stored value
    // would make them read past the arrays.
    c.SsidLength = std::min<ULONG>(c.SsidLength, sizeof c.SSID);
    c.KeyLength = std::min<ULONG>(c.KeyLength, sizeof c.Key);
    return c;
}

// The credentials a registrar hands out, as the program stored them; empty
// when there are none.
WPS_PROFILE StoredProfile(const char *name)
{
    // A failed read yields a fresh zeroed profile, so ProfileCnt == 0 is what callers test for.
    WPS_PROFILE p{};
    if (!Store::GetBlob(name, &p, sizeof p))
        return WPS_PROFILE{};
    p.ProfileCnt = std::min<ULONG>(p.ProfileCnt, WPS_PROFILE_MAX_CREDENTIALS);
    // Every slot is bounded, including those past ProfileCnt, so no later reader depends on the
    // count to stay inside the fields.
    for (WPS_CREDENTIAL &c : p.Profile)
        c = Bounded(c);
    return p;
}

// Takes SsidLength as it stands, so the credential must have been through Bounded, as those from
// StoredProfile have.
std::string SsidOf(const WPS_CREDENTIAL &c)
{
    return std::string(reinterpret_cast<const char *>(c.SSID), c.SsidLength);
}

// The scenario's words for the security a credential asks an AP to take.
std::vector<std::pair<std::string, std::string>> CredentialSettings(const WPS_CREDENTIAL &c)
{
    std::string security, cipher;
    // Joins words with "+": WPAPSK followed by WPA2PSK becomes "WPAPSK+WPA2PSK".
    const auto add = [](std::string &list, const char *word) { list += (list.empty() ? "" : "+") + std::string(word); };
    // Needed before the authentication bits are read, because the open bit means "WEP" or "Open"
    // depending on the cipher.
    const bool wep = c.EncrType & WPS_ENCRTYPE_WEP;
    if (c.AuthType & WPS_AUTHTYPE_OPEN)
        add(security, wep ? "WEP" : "Open");
    if (c.AuthType & WPS_AUTHTYPE_SHARED)
        add(security, "WEPShared");
    if (c.AuthType & WPS_AUTHTYPE_WPAPSK)
        add(security, "WPAPSK");
    if (c.AuthType & WPS_AUTHTYPE_WPA2PSK)
        add(security, "WPA2PSK");
    if (c.AuthType & WPS_AUTHTYPE_WPA)
        add(security, "WPA");
    if (c.AuthType & WPS_AUTHTYPE_WPA2)
        add(security, "WPA2");
    if (c.EncrType & WPS_ENCRTYPE_NONE)
        add(cipher, "None");
    if (wep)
        add(cipher, "WEP");
    if (c.EncrType & WPS_ENCRTYPE_TKIP)
        add(cipher, "TKIP");
    if (c.EncrType & WPS_ENCRTYPE_AES)
        add(cipher, "AES");
    // All five settings are given even when a text is empty. A key index outside 1 to 4 becomes 1,
    // so 0 is passed on as "1".
    return {{"SSID", SsidOf(c)},
            {"Security", security},
            {"Cipher", cipher},
            {"Key", std::string(c.Key, c.KeyLength)},
            {"KeyIndex", std::to_string(c.KeyIndex >= 1 && c.KeyIndex <= 4 ? c.KeyIndex : 1)}};
}

// Lists security and ciphers in the order the AP's configuration holds them, for the journal line
// written after a registrar has changed the AP.
std::string ApSecurityText(const AccessPointConf &ap)
{
    std::string security, cipher;
    for (ApAuth a : ap.auth)
        security += (security.empty() ? "" : "+") + std::string(AuthName(a));
    for (Cipher c : ap.ciphers)
        cipher += (cipher.empty() ? "" : "+") + std::string(CipherName(c));
    return "security=" + security + " cipher=" + cipher;
}

// The PIN of a request: eight digits, or four after four 0xFF bytes.
std::string PinDigits(const WPS_MODE &m)
{
    // Read as unsigned because plain char may be signed, and 0xFF would then never compare equal.
    // The bytes FF FF FF FF '1' '2' '3' '4' give "1234"; anything else gives all eight characters
    // as they are.
    const auto *p = reinterpret_cast<const unsigned char *>(m.PIN);
    if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF)
        return std::string(m.PIN + 4, 4);
    return std::string(m.PIN, 8);
}

// Compares one half of two PINs. Empty PINs and PINs of different length never match, so a
// four-digit PIN fails against an eight-digit one in the first half. Eight digits split 4 and 4,
// four digits 2 and 2.
bool SameHalf(const std::string &a, const std::string &b, bool first)
{
    if (a.size() != b.size() || a.empty())
        return false;
    const size_t half = a.size() / 2;
    return first ? a.compare(0, half, b, 0, half) == 0 : a.compare(half, std::string::npos, b, half) == 0;
}

} // namespace

// Never returns null, so WpsEnter can append the result to a string directly.
const char *WpsStatusName(ULONG status)
{
    for (const StatusName &n : kStatusNames)
        if (n.code == status)
            return n.name;
    return "-";
}

// Decides the outcome of the whole handshake before its first step is played, from the role, the
// PINs and the peer's flags. Each step holds either a status or a callback code, with the other
// left 0, which is how WpsTick tells them apart. Every script ends in EAP_CONFIGURED or
// EAP_FAILED.
std::vector<WpsStep> WpsExchange(WpsRole role, bool pinRun, const std::string &pin, const WpsPeer &peer)
{
    std::vector<WpsStep> steps;
    const auto add = [&](std::initializer_list<ULONG> codes) {
        for (ULONG c : codes)
            steps.push_back(WpsStep{c, 0});
    };
    const auto raise = [&](std::initializer_list<DWORD> codes) {
        for (DWORD c : codes)
            steps.push_back(WpsStep{0, c});
    };
    // A push-button run counts as matching in both halves. In a PIN run the halves fail at
    // different messages: with 12345670 against a peer's 12349999 the enrollee passes M4, sends
    // M5, receives M6 and only then reports PASSWORD_MISMATCH and EAP_FAILED.
    const bool firstHalf = !pinRun || SameHalf(pin, peer.pin, true);
    const bool secondHalf = !pinRun || (firstHalf && SameHalf(pin, peer.pin, false));
    switch (role) {
    case WpsRole::Enrollee:
        add({STATUS_WPS_START_ASSOC, STATUS_WPS_LINK_UP, STATUS_WPS_EAPOL_START_SENT, STATUS_WPS_EAP_RSP_ID_SENT,
             STATUS_WPS_EAP_REQ_START_RECEIVED, STATUS_WPS_EAP_M1_SENT});
        // Only a PIN run can end at M2D; a push-button run goes on whatever the registrar flag
        // says.
        if (pinRun && !peer.registrar) {
            add({STATUS_WPS_EAP_M2D_RECEIVED, STATUS_WPS_EAP_FAILED});
            break;
        }
        add({STATUS_WPS_EAP_M2_RECEIVED, STATUS_WPS_EAP_M3_SENT, STATUS_WPS_EAP_M4_RECEIVED});
        if (!firstHalf) {
            add({STATUS_WPS_PASSWORD_MISMATCH, STATUS_WPS_EAP_FAILED});
            break;
        }
        add({STATUS_WPS_EAP_M5_SENT, STATUS_WPS_EAP_M6_RECEIVED});
        if (!secondHalf) {
            add({STATUS_WPS_PASSWORD_MISMATCH, STATUS_WPS_EAP_FAILED});
            break;
        }
        add({STATUS_WPS_EAP_M7_SENT, STATUS_WPS_EAP_M8_RECEIVED, STATUS_WPS_EAP_RSP_DONE_SENT,
             STATUS_WPS_EAP_CONFIGURED});
        break;
    case WpsRole::Registrar:
        add({STATUS_WPS_START_ASSOC, STATUS_WPS_LINK_UP, STATUS_WPS_EAPOL_START_SENT, STATUS_WPS_EAP_RSP_ID_SENT,
             STATUS_WPS_EAP_M1_RECEIVED, STATUS_WPS_EAP_M2_SENT});
        // A locked AP ends the run before any PIN half is considered, so even the right PIN, or a
        // push-button run, fails here.
        if (peer.locked) {
            add({STATUS_WPS_EAP_FAIL_RECEIVED, STATUS_WPS_EAP_FAILED});
            break;
        }
        add({STATUS_WPS_EAP_M3_RECEIVED, STATUS_WPS_EAP_M4_SENT, STATUS_WPS_EAP_M5_RECEIVED});
        if (!firstHalf) {
            add({STATUS_WPS_PASSWORD_MISMATCH, STATUS_WPS_EAP_FAILED});
            break;
        }
        add({STATUS_WPS_EAP_M6_SENT, STATUS_WPS_EAP_M7_RECEIVED});
        if (!secondHalf) {
            add({STATUS_WPS_PASSWORD_MISMATCH, STATUS_WPS_EAP_FAILED});
            break;
        }
        add({STATUS_WPS_EAP_M8_SENT, STATUS_WPS_EAP_REQ_DONE_RECEIVED, STATUS_WPS_EAP_CONFIGURED});
        break;
    case WpsRole::ExternalRegistrar:
        // This role reports its progress as callbacks, so the run's status stays at its search
        // value until the outcome. On failure the callback comes before the two statuses.
        raise({QC_STATUS_WPS_EAP_PROBREQ_RECEIVED, QC_STATUS_WPS_EAP_M1_RECEIVED, QC_STATUS_WPS_EAP_M2_SENT,
               QC_STATUS_WPS_EAP_M3_RECEIVED, QC_STATUS_WPS_EAP_M4_SENT, QC_STATUS_WPS_EAP_M5_RECEIVED});
        if (!firstHalf) {
            raise({QC_STATUS_WPS_EAP_FAILED});
            add({STATUS_WPS_PASSWORD_MISMATCH, STATUS_WPS_EAP_FAILED});
            break;
        }
        raise({QC_STATUS_WPS_EAP_M6_SENT, QC_STATUS_WPS_EAP_M7_RECEIVED});
        if (!secondHalf) {
            raise({QC_STATUS_WPS_EAP_FAILED});
            add({STATUS_WPS_PASSWORD_MISMATCH, STATUS_WPS_EAP_FAILED});
            break;
        }
        raise({QC_STATUS_WPS_EAP_M8_SENT, QC_STATUS_WPS_EAP_WSC_DONE_RECEIVED});
        add({STATUS_WPS_EAP_CONFIGURED});
        break;
    }
    return steps;
}

// ---------------------------------------------------------------------------
// Walking a run

void World::WpsEnter(WpsRun &w, ULONG status)
{
    // Status, history and journal are changed together here. Setting w.status directly would leave
    // a gap in the history.
    w.status = status;
    w.history.push_back(status);
    Journal::WriteWps(std::string(w.label) + " status " + std::to_string(status) + " " + WpsStatusName(status));
}

// Leaves status, history and result alone, so the outcome can still be read after the run has
// ended.
void World::WpsEnd(WpsRun &w)
{
    w.running = false;
    w.linkUp = false;
}

// Takes a pointer to member rather than a reference, so each scheduled tick can find the slot
// again in m_state. The caller must have set the role, PIN and the three functions beforehand,
// since only the progress fields are reset here.
void World::StartWpsRun(State &s, WpsRun State::*slot, ULONG firstStatus)
{
    WpsRun &w = s.*slot;
    w.running = true;
    // The number comes from a counter in the state, not the slot, so wiping the slot for a new run
    // cannot bring an old number back.
    w.run = ++s.wpsRuns;
    w.started = GetTickCount64();
    w.steps.clear();
    w.next = 0;
    w.linkUp = false;
    WpsEnter(w, firstStatus);
    const unsigned run = w.run;
    // The lower bound of 5 ms keeps a scan time of 0 from turning the search into a busy loop.
    Schedule(std::max<DWORD>(s.sc.timing.scanMs, 5), [this, slot, run] { WpsTick(slot, run); });
}

// Takes the lock itself, as it runs from the scheduler. An empty step list means the run is
// searching, otherwise one step is played. Each pass schedules at most one successor, so a run
// never has two ticks under way.
void World::WpsTick(WpsRun State::*slot, unsigned run)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    State &s = m_state;
    WpsRun &w = s.*slot;
    // Drops a tick whose run was stopped or replaced while it waited.
    if (!w.running || w.run != run)
        return;
    const Timing &t = s.sc.timing;
    const auto again = [&](DWORD delay) { Schedule(delay, [this, slot, run] { WpsTick(slot, run); }); };

    if (w.steps.empty()) {
        WpsPeer peer;
        // The search may enter statuses of its own, such as an overlap, even when it finds no
        // peer.
        if (w.search && w.search(w, peer)) {
            w.apName = peer.name;
            w.channel = peer.channel;
            w.steps = WpsExchange(w.role, w.pin, w.pinDigits, peer);
            w.next = 0;
            again(t.wpsStepMs);
        } else if (GetTickCount64() - w.started >= t.wpsWalkMs) {
            // The walk time is tested only after a failed search, so a handshake under way is
            // never cut off by it. The start time is not renewed when a peer is lost; if the time
            // has passed by then, the next failed search ends the run.
            WpsEnter(w, STATUS_WPS_EAP_FAILED);
            WpsEnd(w);
        } else {
            again(std::max<DWORD>(t.scanMs, 5));
        }
        return;
    }

    // Asked before every step, so a peer that disappears mid-handshake sends the run back to
    // searching. The next peer gets a newly built script from its first step.
    if (w.present && !w.present(w)) {
        // The peer went away: look for one again.
        w.steps.clear();
        w.linkUp = false;
        WpsEnter(w, w.role == WpsRole::ExternalRegistrar ? STATUS_WPS_EXTREG_SCAN_ENROLLEE : STATUS_WPS_SCAN_AP);
        again(std::max<DWORD>(t.scanMs, 5));
        return;
    }
    // A copy, with next already moved on, so the code below sees the following step at
    // w.steps[w.next].
    WpsStep step = w.steps[w.next++];
    if (step.callback != 0) {
        EmitCallback(s, step.callback);
    } else if (step.status == STATUS_WPS_EAP_CONFIGURED && w.configured && !w.configured(w)) {
        // The peer refused what it was given.
        WpsEnter(w, STATUS_WPS_EAP_INVALID_DATA);
        // The script is replaced by a single failure step. INVALID_DATA stays visible for the hold
        // time, then the next tick plays EAP_FAILED and ends the run.
        w.steps = {WpsStep{STATUS_WPS_EAP_FAILED, 0}};
        w.next = 0;
        again(t.wpsHoldMs);
        return;
    } else {
        // For EAP_CONFIGURED, the configured function has already run in the condition above, so
        // the result is filled in before the status shows success.
        WpsEnter(w, step.status);
        if (step.status == STATUS_WPS_LINK_UP)
            w.linkUp = true;
    }
    if (w.next >= w.steps.size()) {
        WpsEnd(w);
        return;
    }
    // A failure shows for a while before the run ends.
    const bool held =
        step.callback == 0 && w.steps[w.next].status == STATUS_WPS_EAP_FAILED && w.steps[w.next].callback == 0;
    // After PASSWORD_MISMATCH, for example, the next step is EAP_FAILED, so the wait is wpsHoldMs
    // instead of wpsStepMs.
    again(held ? t.wpsHoldMs : t.wpsStepMs);
}

// ---------------------------------------------------------------------------
// The station's runs

namespace {

// Works from the present wireless mode and channel list on each call. A mode change that removes
// the AP's channel therefore also makes a run's present check fail.
bool Hearable(World &world, World::State &s, const AccessPointConf &ap)
{
    const std::vector<int> channels = world.AvailableChannels(s, world.WirelessMode(s));
    return ap.signal >= kHearableDbm && std::find(channels.begin(), channels.end(), ap.channel) != channels.end();
}

// Copies the values, so later changes to the AP do not alter a script already built from them.
WpsPeer ApPeer(const AccessPointConf &ap)
{
    WpsPeer p;
    p.name = ap.name;
    p.bssid = ap.bssid;
    p.ssid = ap.ssid;
    p.channel = ap.channel;
    p.registrar = ap.wpsRegistrar;
    p.locked = ap.wpsLocked;
    p.pin = ap.wpsPin;
    return p;
}

// Returns null when the AP is gone. Runs keep the name and look it up again on each use instead of
// holding a pointer into the list between ticks.
ApState *FindAp(World::State &s, const std::string &name)
{
    for (ApState &ap : s.aps)
        if (ap.conf.name == name)
            return &ap;
    return nullptr;
}

// As FindAp: the result is for immediate use, and null means the enrollee is no longer there.
EnrolleeState *FindEnrollee(World::State &s, const std::string &name)
{
    for (EnrolleeState &e : s.enrollees)
        if (e.conf.name == name)
            return &e;
    return nullptr;
}

} // namespace

bool World::StartWps(State &s, const WPS_MODE &mode)
{
    StopWps(s); // a new request starts afresh
    const bool pin = mode.WpsMode == WPS_MODE_PIN;
    // The previous run has been stopped by now, so a refused request still ends it.
    if (!AdapterUsable(s) || !s.hwRadio || (!pin && mode.WpsMode != WPS_MODE_PBC) || mode.SsidLength > 32)
        return false;
    WpsRole role;
    switch (mode.ConfigMode) {
    case WPS_CONFIG_ENROLLEE: role = WpsRole::Enrollee; break;
    case WPS_CONFIG_REGISTRAR: role = WpsRole::Registrar; break;
    case WPS_CONFIG_EXTERNAL_REGISTRAR: role = WpsRole::ExternalRegistrar; break;
    default: return false;
    }
    // The external registrar works through the AP the station is linked with.
    if (role == WpsRole::ExternalRegistrar && !s.extreg.running)
        return false;
    if (role != WpsRole::ExternalRegistrar) {
        // Enrollee and registrar runs give up the present link. The external registrar keeps it,
        // because it works through that AP.
        DropLink(s, 1, false);
        s.link.wanted = false;
    }
    WpsRun &w = s.wps;
    // Clears everything the last run left, including its result, history and hardware mark.
    w = WpsRun{};
    w.pin = pin;
    w.role = role;
    if (pin)
        w.pinDigits = PinDigits(mode);
    // The BSSID and SSID narrow down only PIN searches for an AP; push-button and external
    // registrar searches do not look at them.
    std::memcpy(w.bssid.data(), mode.Bssid, 6);
    w.ssid.assign(reinterpret_cast<const char *>(mode.WpsSSID), mode.SsidLength);

    if (role == WpsRole::ExternalRegistrar) {
        // Called from WpsTick with the lock held, hence m_state rather than the caller's
        // reference. A PIN run takes the first enrollee not set up for push button, and its PIN is
        // compared later by WpsExchange. A push-button run needs exactly one enrollee whose press
        // is still active.
        w.search = [this](WpsRun &run, WpsPeer &peer) {
            State &st = m_state;
            // An overlap fails the session: it shows until the walk time ends.
            if (run.status == STATUS_WPS_EXTREG_PBC_TOO_MANY_ENROLLEE)
                return false;
            const ULONGLONG now = GetTickCount64();
            std::vector<const EnrolleeState *> found;
            for (const EnrolleeState &e : st.enrollees) {
                // With the list in use and nothing selected, every enrollee is skipped and the
                // search finds none.
                if (st.extreg.useList && (!st.extreg.selected || e.conf.mac != st.extreg.selectedMac))
                    continue;
                if (run.pin ? !e.conf.pbc : e.pbcUntil > now)
                    found.push_back(&e);
            }
            if (!run.pin && found.size() != 1) {
                const ULONG status =
                    found.empty() ? STATUS_WPS_EXTREG_PBC_NO_ENROLLEE : STATUS_WPS_EXTREG_PBC_TOO_MANY_ENROLLEE;
                // The search repeats every scan interval; without this test each pass would add
                // the same status to the history and journal.
                if (run.status != status)
                    WpsEnter(run, status);
                return false;
            }
            if (found.empty())
                return false;
            peer = WpsPeer{};
            peer.name = found.front()->conf.name;
            peer.bssid = found.front()->conf.mac;
            peer.pin = found.front()->conf.pin;
            if (run.status != STATUS_WPS_EXTREG_SCAN_ONE_ENROLLEE)
                WpsEnter(run, STATUS_WPS_EXTREG_SCAN_ONE_ENROLLEE);
            return true;
        };
        // Stopping the external registrar counts as losing the peer, as does the enrollee leaving
        // the list.
        w.present = [this](WpsRun &run) { return m_state.extreg.running && FindEnrollee(m_state, run.apName); };
        // Gives the enrollee the first stored credential. Without a stored one it returns false,
        // which WpsTick turns into INVALID_DATA. Clearing pbcUntil uses up the press, so a later
        // push-button search does not find it again.
        w.configured = [this](WpsRun &run) {
            State &st = m_state;
            EnrolleeState *e = FindEnrollee(st, run.apName);
            const WPS_PROFILE given = StoredProfile("WPSProfile");
            if (!e || given.ProfileCnt == 0)
                return false;
            e->configured = true;
            e->credential = given.Profile[0];
            e->pbcUntil = 0;
            run.result = given;
            Journal::WriteWps("enrollee " + e->conf.name +
                              " configured ssid=" + Journal::Text(SsidOf(e->credential).c_str()));
            return true;
        };
        StartWpsRun(s, &State::wps, STATUS_WPS_EXTREG_SCAN_ENROLLEE);
        return true;
    }

    w.search = [this](WpsRun &run, WpsPeer &peer) {
        State &st = m_state;
        // An overlap fails the session: it shows until the walk time ends.
        if (run.status == STATUS_WPS_PBC_TOO_MANY_AP)
            return false;
        const ULONGLONG now = GetTickCount64();
        // An all-zero BSSID means none was given. The SSID then decides, and an empty SSID accepts
        // any AP; with a BSSID given, the SSID is ignored.
        const bool anyBssid = std::all_of(run.bssid.begin(), run.bssid.end(), [](BYTE b) { return b == 0; });
        std::vector<const ApState *> found;
        for (const ApState &ap : st.aps) {
            if (!ap.conf.wps || !Hearable(*this, st, ap.conf))
                continue;
            if (!run.pin) {
                if (ap.pbcUntil > now)
                    found.push_back(&ap);
            } else if (anyBssid ? run.ssid.empty() || ap.conf.ssid == run.ssid : ap.conf.bssid == run.bssid) {
                found.push_back(&ap);
            }
        }
        // No pressed AP shows PBC_NO_AP and the search goes on, so a button pressed later is still
        // picked up. Two or more show PBC_TOO_MANY_AP, which the test at the top then keeps until
        // the walk time ends.
        if (!run.pin && found.size() != 1) {
            const ULONG status = found.empty() ? STATUS_WPS_PBC_NO_AP : STATUS_WPS_PBC_TOO_MANY_AP;
            if (run.status != status)
                WpsEnter(run, status);
            return false;
        }
        if (found.empty())
            return false;
        // Matters only for PIN runs, since a push-button run has exactly one AP here. An AP at -50
        // wins over one at -70; on a tie the first in the list is taken.
        const ApState *best = *std::max_element(found.begin(), found.end(), [](const ApState *a, const ApState *b) {
            return a->conf.signal < b->conf.signal;
        });
        peer = ApPeer(best->conf);
        return true;
    };
    w.present = [this](WpsRun &run) {
        const ApState *ap = FindAp(m_state, run.apName);
        return ap && ap->conf.wps && Hearable(*this, m_state, ap->conf);
    };
    if (role == WpsRole::Enrollee) {
        w.configured = [this](WpsRun &run) {
            ApState *ap = FindAp(m_state, run.apName);
            if (!ap)
                return false;
            run.result = WPS_PROFILE{};
            run.result.ProfileCnt = 1;
            // Read at the moment of success, so the enrollee gets the AP's settings as they are
            // now, not as they were when the handshake began.
            run.result.Profile[0] = Credential(ap->conf);
            if (!run.pin)
                ap->pbcUntil = 0; // the button's run is used
            return true;
        };
    } else {
        // An AP that is already configured keeps its settings and just reports them, unless
        // wpsReconfigure asks for a change. Otherwise the stored registrar profile is applied, and
        // a refusal fails the run.
        w.configured = [this](WpsRun &run) {
            State &st = m_state;
            ApState *ap = FindAp(st, run.apName);
            if (!ap)
                return false;
            const bool take = !ap->conf.wpsConfigured || st.wpsReconfigure;
            // The request counts for one attempt: it is cleared even if the AP then refuses the
            // credentials.
            st.wpsReconfigure = false;
            if (take) {
                const WPS_PROFILE given = StoredProfile("WPSRegistrarProfile");
                std::string error;
                // The count is tested first, so an empty profile is never applied; the journal
                // line then ends with an empty error text.
                if (given.ProfileCnt == 0 ||
                    !ChangeAccessPoint(ap->conf, CredentialSettings(given.Profile[0]), error)) {
                    Journal::WriteWps("ap " + ap->conf.name + " refused the credentials: " + error);
                    return false;
                }
                ap->conf.wpsConfigured = true;
                Journal::WriteWps("ap " + ap->conf.name + " configured ssid=" + Journal::Text(ap->conf.ssid.c_str()) +
                                  " " + ApSecurityText(ap->conf));
                // Its stations leave and come back with what they have.
                if (st.link.apName == ap->conf.name)
                    DropLink(st, 1, true);
            }
            // Filled after any change, so the program reads back the settings the AP ended up
            // with.
            run.result = WPS_PROFILE{};
            run.result.ProfileCnt = 1;
            run.result.Profile[0] = Credential(ap->conf);
            return true;
        };
    }
    StartWpsRun(s, &State::wps, STATUS_WPS_SCAN_AP);
    return true;
}

// Acts as a push-button enrollee request with no SSID or BSSID. The hardware mark must be set
// after StartWps, which wipes the slot, and is set only if the run started.
void World::StartHardwareWps(State &s)
{
    WPS_MODE mode{};
    mode.WpsMode = WPS_MODE_PBC;
    mode.ConfigMode = WPS_CONFIG_ENROLLEE;
    if (StartWps(s, mode))
        s.wps.hardware = true;
}

void World::StopWps(State &s, bool byLink)
{
    WpsRun &w = s.wps;
    // The driver's own push-button run is the driver's: the utility clears
    // the station's link as it follows the press, and the run goes on (its
    // outcome stays to be read) until the WPS session itself is ended.
    if (byLink && w.hardware && w.status != STATUS_WPS_NOTUSED)
        return;
    w.running = false;
    w.linkUp = false;
    // The new number makes a tick still waiting for the old run return at once. Result and history
    // stay until the next StartWps wipes them.
    ++w.run;
    // Stopping an idle slot adds no second NOTUSED entry to the history.
    if (w.status != STATUS_WPS_NOTUSED)
        WpsEnter(w, STATUS_WPS_NOTUSED);
}

// While a run has its link up, reports the station as connected to the run's AP, open and without
// encryption whatever security the AP itself uses. In all other cases st is left as the caller
// filled it.
void World::FillWpsLink(State &s, WLAN_STATUS &st)
{
    // The external registrar has no link of its own to show; it works over the station's ordinary
    // one.
    if (!s.wps.linkUp || s.wps.role == WpsRole::ExternalRegistrar)
        return;
    const ApState *ap = FindAp(s, s.wps.apName);
    if (!ap)
        return;
    st.status = QnStatus_Connected;
    st.ssid.SsidLength = static_cast<ULONG>(std::min<size_t>(ap->conf.ssid.size(), 32));
    std::memcpy(st.ssid.Ssid, ap->conf.ssid.data(), st.ssid.SsidLength);
    std::memcpy(st.apBssid, ap->conf.bssid.data(), 6);
    st.networkType = 1;
    st.phyConfig.Length = sizeof st.phyConfig;
    // The channel is given as a frequency in kHz.
    st.phyConfig.DSConfig = ChannelToKHz(ap->conf.channel);
    st.signal[0].rssi = ap->conf.signal;
    st.signal[0].percent = static_cast<ULONG>(RssiToPercent(ap->conf.signal));
    st.authMode = Ndis802_11AuthModeOpen;
    st.encryptStatus = Ndis802_11WEPDisabled;
}

// ---------------------------------------------------------------------------
// External registrar

bool World::StartExtReg(State &s, const std::string &uuid)
{
    // The station must be connected and have its address. An unknown UUID is not refused here: the
    // call returns true and DEVICE_NOT_FOUND follows as a callback.
    if (uuid.empty() || !AdapterUsable(s) || s.link.phase != Phase::Connected || !s.link.addressed)
        return false;
    const ApState *ap = FindAp(s, s.link.apName);
    // Starting again forgets the earlier enrollee list setting and selection.
    s.extreg = ExtRegState{};
    s.extreg.running = true;
    s.extreg.apName = s.link.apName;
    // UUID text is compared without regard to case.
    const bool found = ap && ap->conf.wps && strcasecmp(WpsUuidText(ap->conf).c_str(), uuid.c_str()) == 0;
    Journal::WriteWps(std::string("extreg start uuid=") + uuid + (found ? " found" : " not found"));
    const unsigned generation = s.generation;
    Schedule(s.sc.timing.wpsStepMs, [this, found, generation] {
        std::lock_guard<std::mutex> lock(m_mutex);
        State &st = m_state;
        // The state may have changed while this waited, so nothing is reported if the generation
        // moved on or the external registrar was stopped.
        if (st.generation != generation || !st.extreg.running)
            return;
        if (!found) {
            st.extreg.running = false;
            EmitCallback(st, QC_STATUS_WPS_EAP_DEVICE_NOT_FOUND);
            return;
        }
        // The device is reported before the enrollees' probe requests, so the program sees the AP
        // found first.
        EmitCallback(st, QC_STATUS_WPS_EAP_DEVICE_FOUND);
        EnrolleeProbes(st);
    });
    return true;
}

// Ends the station's run only if it is an external registrar run; an enrollee or registrar run is
// left to go on.
void World::StopExtReg(State &s)
{
    if (s.extreg.running)
        Journal::WriteWps("extreg stop");
    s.extreg.running = false;
    if (s.wps.running && s.wps.role == WpsRole::ExternalRegistrar)
        StopWps(s);
}

// Raises one callback however many enrollees there are, and none when the list is empty or the
// external registrar is not running.
void World::EnrolleeProbes(State &s)
{
    if (s.extreg.running && !s.enrollees.empty())
        EmitCallback(s, QC_STATUS_WPS_EAP_PROBREQ_RECEIVED);
}

} // namespace sim
