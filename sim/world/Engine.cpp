// The connection engine, the scan and the link status of the world (the
// state sequences are described in World.h).
#include "sim/world/Certificates.h"
#include "sim/world/Crypto.h"
#include "sim/world/Journal.h"
#include "sim/world/P2p.h"
#include "sim/world/Profiles.h"
#include "sim/world/Radio.h"
#include "sim/world/SoftAp.h"
#include "sim/world/World.h"

#include "platform/win32/Time.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

constexpr DWORD kRoamCheckMs = 250; // a new link looks for a better AP this soon

// The road StepAssociate takes after a match: Open and Wep are connected at once, Psk and Wapi
// wait for one timed key check, and Eap goes through the 802.1X exchange.
enum class Kind { Open, Wep, Psk, Eap, Wapi };

// The two answers are kept apart because they act at different times: without offered there is no
// association at all, while a wrong key shows later and differently for each kind. For Eap
// keyRight stays false and is not consulted; StepAuthenticate judges the user's credentials
// instead.
struct Fit {
    bool offered = false; // the AP offers the profile's security
    bool keyRight = false;
    Kind kind = Kind::Open;
};

// A WEP key text as its bytes: 10 or 26 hexadecimal digits, else the
// characters themselves.
std::string WepBytes(const std::string &text)
{
    const bool hex = !text.empty() && std::all_of(text.begin(), text.end(),
                                                  [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    // 10 digits give 5 bytes and 26 give 13, so "3132333435" and "12345" are the same key. Other
    // lengths stay text even when all their characters are hexadecimal.
    if (hex && (text.size() == 10 || text.size() == 26)) {
        std::string out;
        for (size_t i = 0; i < text.size(); i += 2)
            out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
        return out;
    }
    return text;
}

bool PskMatches(const AccessPointConf &ap, const WLANPROFILE &p)
{
    // The key may fill its array without a terminator, so the array's size bounds the search; a
    // positive nPskKeyLen can shorten the result but never lengthen it.
    size_t len = strnlen(p.chPskKey, sizeof p.chPskKey);
    if (p.nPskKeyLen > 0 && static_cast<size_t>(p.nPskKeyLen) < len)
        len = static_cast<size_t>(p.nPskKeyLen);
    const std::string key(p.chPskKey, len);
    if (key == ap.key)
        return true;
    // A 64-digit key is the pairwise master key itself.
    if (key.size() == 64 &&
        std::all_of(key.begin(), key.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        // The AP holds a passphrase, so its master key is derived here as WPA does it (PBKDF2 with
        // the SSID as salt, 4096 rounds) and compared with the digits pair by pair. If the crypto
        // module is missing or the derivation fails, the key counts as wrong.
        unsigned char pmk[32];
        const crypto::Module *m = crypto::Get();
        if (!m || !m->pbkdf2Sha1(ap.key, ap.ssid, 4096, pmk, sizeof pmk))
            return false;
        for (size_t i = 0; i < 32; ++i)
            if (std::stoi(key.substr(2 * i, 2), nullptr, 16) != pmk[i])
                return false;
        return true;
    }
    return false;
}

bool WepMatches(const AccessPointConf &ap, const WLANPROFILE &p)
{
    const char *keys[] = {p.WEPKey1, p.WEPKey2, p.WEPKey3, p.WEPKey4};
    // The range test also guards the array index below, as wepDefaultKey counts from 1. The right
    // key under another index than the AP's does not match.
    if (p.wepDefaultKey < 1 || p.wepDefaultKey > 4 || p.wepDefaultKey != ap.keyIndex)
        return false;
    const std::string key = FieldText(keys[p.wepDefaultKey - 1], 64);
    // Both sides go through WepBytes, so a key given in digits matches the same key given as
    // characters. An empty key never matches.
    return !key.empty() && WepBytes(key) == WepBytes(ap.key);
}

// Holds a profile against one AP without changing either. StepAssociate uses it to admit the link,
// StepAuthenticate to judge the key, RoamCheck to sift candidates. A mode or cipher that no branch
// covers leaves offered false, which refuses the association.
Fit Match(const AccessPointConf &ap, const WLANPROFILE &p)
{
    Fit f;
    const LONG auth = p.enumAuthenMode;
    const LONG encry = p.enumEncryStatus;
    const bool tkip = encry == Ndis802_11Encryption2Enabled || encry == Ndis802_11EncryptionTKIPMFP;
    const bool aes = encry == Ndis802_11Encryption3Enabled || encry == Ndis802_11EncryptionAESMFP;
    // The profile names one cipher and the AP may offer several: a TKIP profile fits an AP with
    // TKIP and AES, an AES profile does not fit one with TKIP alone. The MFP variants count as
    // their plain cipher.
    const bool cipherWpa = (tkip && ap.HasCipher(Cipher::Tkip)) || (aes && ap.HasCipher(Cipher::Aes));
    switch (auth) {
    case Ndis802_11AuthModeOpen:
        if (encry == Ndis802_11WEPDisabled) {
            f.offered = ap.Offers(ApAuth::Open);
            // There is no key that could be wrong.
            f.keyRight = true;
        } else if (encry == Ndis802_11WEPEnabled && p.b8021X) {
            // Has to be asked before plain WEP: both carry the same mode and cipher, and only
            // b8021X tells them apart.
            f.offered = ap.Offers(ApAuth::Dot1xWep);
            f.kind = Kind::Eap;
        } else if (encry == Ndis802_11WEPEnabled) {
            f.offered = ap.Offers(ApAuth::WepOpen);
            f.kind = Kind::Wep;
            f.keyRight = WepMatches(ap, p);
        }
        break;
    case Ndis802_11AuthModeShared:
    case Ndis802_11AuthModeAutoSwitch:
        // AutoSwitch is content with either WEP authentication, Shared only with the shared-key
        // one.
        f.offered =
            encry == Ndis802_11WEPEnabled &&
            (ap.Offers(ApAuth::WepShared) || (auth == Ndis802_11AuthModeAutoSwitch && ap.Offers(ApAuth::WepOpen)));
        f.kind = Kind::Wep;
        f.keyRight = WepMatches(ap, p);
        break;
    case Ndis802_11AuthModeWPAPSK:
    case Ndis802_11AuthModeWPA2PSK:
    case Ndis802_11AuthModeWPANone:
        f.offered = cipherWpa && ap.Offers(auth == Ndis802_11AuthModeWPAPSK    ? ApAuth::WpaPsk
                                           : auth == Ndis802_11AuthModeWPA2PSK ? ApAuth::Wpa2Psk
                                                                               : ApAuth::WpaNone);
        f.kind = Kind::Psk;
        f.keyRight = PskMatches(ap, p);
        break;
    case Ndis802_11AuthModeWPA:
    case Ndis802_11AuthModeWPA2:
        f.offered = cipherWpa && ap.Offers(auth == Ndis802_11AuthModeWPA ? ApAuth::Wpa : ApAuth::Wpa2);
        f.kind = Kind::Eap;
        break;
    case Ndis802_11AuthModeCCKM:
        f.offered = cipherWpa && ap.cckm && (ap.Offers(ApAuth::Wpa) || ap.Offers(ApAuth::Wpa2));
        f.kind = Kind::Eap;
        break;
    case Ndis802_11AuthModeWAPIPSK:
        f.offered = encry == Ndis802_11EncryptionSMS4Enabled && ap.Offers(ApAuth::WapiPsk);
        f.kind = Kind::Wapi;
        // Compared as text alone, without the 64-digit form PskMatches accepts.
        f.keyRight = FieldText(p.chPskKey, sizeof p.chPskKey) == ap.key;
        break;
    case Ndis802_11AuthModeWAPICert:
        f.offered = encry == Ndis802_11EncryptionSMS4Enabled && ap.Offers(ApAuth::WapiCert);
        f.kind = Kind::Wapi;
        f.keyRight = p.UserCertIdentity.Length > 0;
        break;
    default: break;
    }
    return f;
}

// Whether the profile accepts the AP's authentication server: when it checks
// the server's certificate, the name must be the server's (rule 0: exactly;
// otherwise the server's name may also end in ".<name>") and the issuer the
// server's (none named by the AP: any), a certificate of the trusted roots
// known by its thumbprint.
bool ServerTrusted(const AccessPointConf &ap, const WLANPROFILE &p, const std::string &rootFolder)
{
    // Without the certificate check neither name nor issuer matters. With it, each part the
    // profile leaves empty is skipped, so both tests below must pass only where both are filled
    // in.
    if (!p.bServerCert)
        return true;
    const std::string wanted = FieldText(p.chServerName, sizeof p.chServerName);
    if (!wanted.empty()) {
        const std::string &name = ap.eapServerName;
        const bool exact =
            name.size() == wanted.size() && std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            });
        // For the wanted name "corp.test", "as.corp.test" passes, while "mycorp.test" fails
        // because the character before the match is not a dot. The + 1 demands at least one
        // character in front of that dot.
        const bool suffix = p.nServerNameRule != 0 && name.size() > wanted.size() + 1 &&
                            name.compare(name.size() - wanted.size(), wanted.size(), wanted) == 0 &&
                            name[name.size() - wanted.size() - 1] == '.';
        if (!exact && !suffix)
            return false;
    }
    // The length comes with the profile, so it is capped at the array's size before the bytes are
    // read.
    const ULONG n = std::min<ULONG>(p.CA_cert.BlobLength, sizeof p.CA_cert.BlobData);
    if (n > 0 && !ap.eapServerCA.empty()) {
        const std::string blob(reinterpret_cast<const char *>(p.CA_cert.BlobData), n);
        // The first certificate bearing the issuer's name decides, by thumbprint and not by name
        // alone. If the folder holds none of that name, the server is refused.
        for (const certs::Certificate &c : certs::ReadFolder(rootFolder))
            if (c.name == ap.eapServerCA)
                return certs::ThumbprintBytes(c) == blob;
        return false;
    }
    return true;
}

// HT rates need AES or no encryption.
bool HtCipher(const WLANPROFILE &p)
{
    const LONG e = p.enumEncryStatus;
    return e == Ndis802_11WEPDisabled || e == Ndis802_11Encryption3Enabled || e == Ndis802_11EncryptionAESMFP;
}

// What a driver reports of the profile's cipher: the cipher itself once its
// keys are in place, its "key absent" code before. WEP reads WEP throughout.
ULONG EncryptionStatus(const WLANPROFILE &p, bool keysInPlace)
{
    const LONG e = p.enumEncryStatus;
    if (keysInPlace)
        return static_cast<ULONG>(e);
    // The MFP variants share the key-absent code of their plain cipher. Open and SMS4 links take
    // the default and read the same with and without keys.
    switch (e) {
    case Ndis802_11Encryption2Enabled:
    case Ndis802_11EncryptionTKIPMFP: return Ndis802_11Encryption2KeyAbsent;
    case Ndis802_11Encryption3Enabled:
    case Ndis802_11EncryptionAESMFP: return Ndis802_11Encryption3KeyAbsent;
    default: return static_cast<ULONG>(e);
    }
}

// The flag is needed besides the modes because WEP with 802.1X keys has the mode Open.
// StepConnected picks the link state by this, and the roaming steps their authentication
// callbacks.
bool Dot1x(const WLANPROFILE &p)
{
    const LONG a = p.enumAuthenMode;
    return p.b8021X || a == Ndis802_11AuthModeWPA || a == Ndis802_11AuthModeWPA2 || a == Ndis802_11AuthModeCCKM;
}

// Links whose keys come from an exchange after the association.
bool ExchangedKeys(const WLANPROFILE &p)
{
    // Open links and static WEP are left out: they have nothing to renew at a new AP, so Roam
    // finishes them at once.
    const LONG a = p.enumAuthenMode;
    return Dot1x(p) || a == Ndis802_11AuthModeWPAPSK || a == Ndis802_11AuthModeWPANone ||
           a == Ndis802_11AuthModeWPA2PSK || a == Ndis802_11AuthModeWAPIPSK || a == Ndis802_11AuthModeWAPICert;
}

bool SsidMatches(const AccessPointConf &ap, const WLANPROFILE &p)
{
    const size_t n = std::min<size_t>(p.SSID.SsidLength, 32);
    // Compares bytes, so case counts. An empty SSID matches nothing, which is why StepAssociate
    // skips this call for a profile that names a BSSID only.
    return n > 0 && ap.ssid.size() == n && std::memcmp(ap.ssid.data(), p.SSID.Ssid, n) == 0;
}

} // namespace

bool SoftwareRadioOn()
{
    // The software switch is read from the store at each call; the hardware one is s.hwRadio.
    // Callers test both.
    DWORD on = 1;
    Store::GetDword("Radio", on);
    return on != 0;
}

// ---------------------------------------------------------------------------
// Scan

bool World::StartScan(State &s, PFN_QNWL_SCAN_FINISHED done)
{
    // Tested before the waiter is queued: a refused scan is reported by the message and the return
    // value, and done is not called for it.
    if (!AdapterUsable(s) || !s.hwRadio || !SoftwareRadioOn() || s.suspended) {
        EmitMessage(s, QNWL_MSG_SCAN_FAIL);
        return false;
    }
    if (done)
        s.scanWaiters.push_back(done);
    // A request during a running scan joins it: its waiter is already queued and will be called
    // with the others, so no second timer is started.
    if (s.scanning)
        return true;
    s.scanning = true;
    // The timer carries the generation it was started in, and FinishScan returns without effect
    // when the world has moved on to another.
    const unsigned generation = s.generation;
    Schedule(s.sc.timing.scanMs, [this, generation] { FinishScan(generation); });
    return true;
}

void World::FinishScan(unsigned generation)
{
    // The waiters are moved out under the lock and called after its block has ended. The mutex is
    // not recursive, so a callback that enters the world again must not find it held here.
    std::vector<PFN_QNWL_SCAN_FINISHED> waiters;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        State &s = m_state;
        if (s.generation != generation || !s.scanning)
            return;
        s.scanning = false;
        waiters.swap(s.scanWaiters);
        const std::vector<int> channels = AvailableChannels(s, WirelessMode(s));
        // The list starts as a zeroed header with entries appended behind it. The cap and the
        // missed APs leave the count open until the end, when it is written over the first four
        // bytes.
        std::vector<BYTE> list(NDIS_802_11_BSSID_LIST_HEADER_SIZE, 0);
        ULONG count = 0;
        const int jitter = s.sc.signalJitter;
        for (const ApState &ap : s.aps) {
            if (count >= QNWL_SCAN_MAX_ENTRIES)
                break;
            if (ap.conf.signal < kHearableDbm ||
                std::find(channels.begin(), channels.end(), ap.conf.channel) == channels.end())
                continue;
            // Every AP draws both numbers, so one AP's settings never change
            // what the others draw.
            const int delta = std::uniform_int_distribution<int>(-jitter, jitter)(s.random);
            // The draw lies in [0, 1), so a scanMiss of 0 never hides the AP and a scanMiss of 1
            // always does.
            const bool missed = std::uniform_real_distribution<double>(0.0, 1.0)(s.random) < ap.conf.scanMiss;
            if (missed)
                continue;
            // Jitter may push a strong signal above zero: -2 with a delta of 5 would read 3 and is
            // held at 0.
            AppendScanEntry(list, ap.conf, std::clamp(ap.conf.signal + delta, -120, 0));
            ++count;
        }
        // The soft access point of another of the world's adapters.
        AccessPointConf softAp;
        // HeardBy wants the listener's index, taken as a pointer difference; this needs
        // CurrentAdapter to point into s.adapters. Unlike the APs above, the soft access point is
        // listed without jitter or chance of a miss.
        const AdapterState *scanner = CurrentAdapter(s);
        if (count < QNWL_SCAN_MAX_ENTRIES && scanner &&
            softap::HeardBy(s, static_cast<int>(scanner - s.adapters.data()), softAp) &&
            std::find(channels.begin(), channels.end(), softAp.channel) != channels.end()) {
            AppendScanEntry(list, softAp, softAp.signal);
            ++count;
        }
        std::memcpy(list.data(), &count, 4);
        s.scanList = std::move(list);
    }
    if (!waiters.empty())
        Deliver([&] {
            for (PFN_QNWL_SCAN_FINISHED fn : waiters)
                if (fn)
                    fn();
        });
}

// ---------------------------------------------------------------------------
// Connection engine

void World::Connect(State &s, const WLANPROFILE &profile)
{
    // Another link: no refused Hotspot 2.0 entry is named any more.
    s.hs20.refused.reset();
    // The old link is taken down without a retry of its own. DropLink raises the attempt number,
    // so timers still pending for that link find themselves outdated.
    if (s.link.phase != Phase::Idle && s.link.phase != Phase::Failed)
        DropLink(s, 1, false);
    // A profile brings its credentials; only a password that is asked for
    // each time (mode 3) stays with the network it was typed for.
    const bool sameNetwork =
        s.link.profile.SSID.SsidLength == profile.SSID.SsidLength &&
        std::memcmp(s.link.profile.SSID.Ssid, profile.SSID.Ssid, std::min<ULONG>(profile.SSID.SsidLength, 32)) == 0;
    // Must run while l.profile still holds the old network, since sameNetwork was judged against
    // it. Joining the same SSID again in ask mode keeps the typed password; another SSID or
    // another mode clears it.
    if (!sameNetwork || profile.nPasswordMode != QN_PASSWORD_ASK) {
        s.link.credentialsGiven = false;
        s.link.givenIdentity.clear();
        s.link.givenPassword.clear();
    }
    s.link.rejected = false;
    s.link.hs20 = {};
    s.link.profile = profile;
    // The length is the caller's; capping it at the 32 bytes an SSID can have keeps later uses of
    // the stored profile within the array.
    s.link.profile.SSID.SsidLength = std::min<ULONG>(s.link.profile.SSID.SsidLength, 32);
    s.link.wanted = true;
    // RetryIfWanted starts from Idle only, so a link that had failed must be set back first.
    s.link.phase = Phase::Idle;
    RetryIfWanted(s);
}

void World::RetryIfWanted(State &s)
{
    Link &l = s.link;
    // Callers need not ask whether a try makes sense: if the adapter, a radio switch or the power
    // state stands in the way, the link just stays wanted and Idle until the next call.
    if (!l.wanted || l.phase != Phase::Idle || !AdapterUsable(s) || !s.hwRadio || s.suspended || !SoftwareRadioOn())
        return;
    // The number ties timers to their try. Each step carries the one it was scheduled with and
    // returns if l.attempt differs: a step of attempt 4 that fires after a new try has begun sees
    // 5 and does nothing. Whatever starts or ends a try must raise it.
    ++l.attempt;
    l.phase = Phase::Associating;
    l.linkState = 1;
    l.addressed = false;
    l.ip = {};
    l.mask = {};
    l.icvError = false;
    l.rekeying = false;
    l.changeUser.clear();
    const unsigned attempt = l.attempt;
    Schedule(s.sc.timing.associateMs, [this, attempt] { StepAssociate(attempt); });
}

void World::StepAssociate(unsigned attempt)
{
    // Timer steps lock for themselves, while methods that are handed a State, such as
    // RetryIfWanted, DropLink and StepConnected, run under the caller's lock. Locking again in
    // those would hang, as the mutex is not recursive.
    std::lock_guard<std::mutex> lock(m_mutex);
    State &s = m_state;
    Link &l = s.link;
    if (l.attempt != attempt || l.phase != Phase::Associating)
        return;
    const WLANPROFILE &p = l.profile;
    const std::vector<int> channels = AvailableChannels(s, WirelessMode(s));
    const ApState *found = nullptr;
    for (const ApState &ap : s.aps) {
        if (ap.conf.signal < kHearableDbm ||
            std::find(channels.begin(), channels.end(), ap.conf.channel) == channels.end())
            continue;
        if (ap.conf.adhoc != (p.enumNetworkType == Ndis802_11IBSS))
            continue;
        // A BSSID counts only if the flag is set and the address is not all zeros. It then has to
        // match, together with the SSID if the profile names one; otherwise the SSID alone
        // decides.
        const bool byBssid = p.bBssid && std::any_of(p.BSSID, p.BSSID + 6, [](BYTE b) { return b != 0; });
        if (byBssid ? std::memcmp(ap.conf.bssid.data(), p.BSSID, 6) == 0 &&
                          (p.SSID.SsidLength == 0 || SsidMatches(ap.conf, p))
                    : SsidMatches(ap.conf, p)) {
            // The strongest match wins, and of equally strong ones the first in the list.
            if (!found || ap.conf.signal > found->conf.signal)
                found = &ap;
        }
    }
    if (!found) {
        // Finding no AP is not a failure: the link goes back to Idle without a callback and looks
        // again after retryMs. The attempt number stays, so the retry runs only if nothing else
        // has begun or dropped a try by then.
        l.phase = Phase::Idle;
        l.linkState = 1;
        const unsigned next = attempt;
        Schedule(s.sc.timing.retryMs, [this, next] {
            std::lock_guard<std::mutex> relock(m_mutex);
            if (m_state.link.attempt == next)
                RetryIfWanted(m_state);
        });
        return;
    }
    const Fit fit = Match(found->conf, p);
    // An AP that shares no standard with the wireless mode refuses the
    // association as one that does not offer the security does.
    if (!fit.offered || LinkStandard(s, found->conf) == 0) {
        // Failed, unlike the Idle above, schedules no retry, and CheckLink leaves it alone as
        // well.
        l.phase = Phase::Failed;
        l.linkState = 6;
        EmitCallback(s, QS_CBS_AU_STATUS_LINK_DOWN);
        return;
    }
    // Later steps find the AP again by this name. A pointer kept across timers could dangle, as
    // the list may change while the lock is free.
    l.apName = found->conf.name;
    l.bssid = found->conf.bssid;
    if (fit.kind == Kind::Wep && !fit.keyRight && p.enumAuthenMode != Ndis802_11AuthModeOpen) {
        // Shared-key authentication proves the key before association.
        l.phase = Phase::Failed;
        l.linkState = 5;
        EmitCallback(s, QS_CBS_AU_STATUS_LINK_DOWN);
        return;
    }
    // An AP without an authentication server never answers, so the next step comes only after the
    // longer wait set by eapTimeoutMs and then reports the timeout.
    const DWORD timeoutOrAuth = found->conf.eapServer ? s.sc.timing.authMs : s.sc.timing.eapTimeoutMs;
    switch (fit.kind) {
    case Kind::Open:
    case Kind::Wep:
        EmitCallback(s, QS_CBS_AU_STATUS_LINK_UP);
        // Open-system WEP associates even with a wrong key; the link comes up, but nothing on it
        // can be read. The flag must be set before StepConnected, which reads it to leave out the
        // secured callback and DHCP.
        l.icvError = fit.kind == Kind::Wep && !fit.keyRight;
        StepConnected(s);
        return;
    case Kind::Eap:
        EmitCallback(s, QS_CBS_AU_STATUS_START);
        EmitCallback(s, QS_CBS_AU_STATUS_LINK_UP);
        EmitCallback(s, QS_CBS_AU_STATUS_AUTHENTICATING);
        l.phase = Phase::Authenticating;
        Schedule(fit.kind == Kind::Eap ? timeoutOrAuth : s.sc.timing.authMs,
                 [this, attempt] { StepAuthenticate(attempt); });
        return;
    case Kind::Wapi:
        // WAPI only notes its start time here and then shares the wait and the key check of a
        // pre-shared key. StepAuthenticate and DropLink clear the flag.
        l.wapiRunning = true;
        l.wapiStarted = GetTickCount64();
        [[fallthrough]];
    case Kind::Psk:
        EmitCallback(s, QS_CBS_AU_STATUS_LINK_UP);
        l.phase = Phase::Authenticating;
        Schedule(s.sc.timing.authMs, [this, attempt] { StepAuthenticate(attempt); });
        return;
    }
}

void World::StepAuthenticate(unsigned attempt)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    State &s = m_state;
    Link &l = s.link;
    if (l.attempt != attempt || l.phase != Phase::Authenticating)
        return;
    ApState *ap = nullptr;
    for (ApState &a : s.aps)
        if (a.conf.name == l.apName)
            ap = &a;
    if (!ap) {
        // The AP vanished during the exchange: back to Idle, with a new search after the retry
        // time.
        DropLink(s, 1, true);
        return;
    }
    const WLANPROFILE &p = l.profile;
    // Matched afresh, so a key changed at the AP since the association counts.
    const Fit fit = Match(ap->conf, p);
    l.wapiRunning = false;
    if (fit.kind == Kind::Psk || fit.kind == Kind::Wapi) {
        if (fit.keyRight) {
            StepConnected(s);
        } else {
            l.phase = Phase::Failed;
            l.linkState = fit.kind == Kind::Psk ? 8 : 5;
            EmitCallback(s, QS_CBS_AU_STATUS_LINK_DOWN);
        }
        return;
    }
    // 802.1X
    if (!ap->conf.eapServer) {
        l.phase = Phase::Failed;
        l.linkState = 4;
        EmitCallback(s, QS_CBS_AU_STATUS_AUTH_TIMEOUT);
        return;
    }
    if (!ServerTrusted(ap->conf, p, s.sc.certStores.root)) {
        // The supplicant will not talk to a server it cannot verify.
        l.phase = Phase::Failed;
        l.linkState = 4;
        EmitCallback(s, QS_CBS_AU_STATUS_LINK_DOWN);
        return;
    }
    // The credentials come in layers, each overriding the one before: the profile, then the logon
    // values or an emptied password by mode, then what SubmitPassword was given. A typed identity
    // counts only if it is not empty; a typed password replaces the former one even when empty.
    std::string identity = FieldText(p.chID, sizeof p.chID);
    std::string password = FieldText(p.chPassword, sizeof p.chPassword);
    if (p.nPasswordMode == QN_PASSWORD_WINDOWS_LOGON) {
        identity = s.sc.logonIdentity;
        password = s.sc.logonPassword;
    } else if (p.nPasswordMode == QN_PASSWORD_ASK) {
        password.clear(); // only what the user typed for this link counts
    }
    if (l.credentialsGiven) {
        if (!l.givenIdentity.empty())
            identity = l.givenIdentity;
        password = l.givenPassword;
    }
    // Identity and method must both agree: a user known for another EAP method is as good as
    // unknown.
    const EapUser *user = nullptr;
    for (const EapUser &u : ap->conf.users)
        if (u.identity == identity && u.method == p.enumAuthenProtocol)
            user = &u;
    // The inner method is checked first: a negative inner accepts whatever tunnel the profile
    // names, any other value must equal enumTunnel. TLS then asks for a client certificate, as a
    // blob or on a smart card, and the SIM method for nothing more. The remaining methods need the
    // user's password, and an empty one is refused even if the user's is empty too.
    bool accepted = user != nullptr;
    if (user && user->inner >= 0 && user->inner != p.enumTunnel)
        accepted = false;
    else if (user && user->method == QN_EAP_TLS)
        accepted = p.bClientCert && (p.user_cert.BlobLength > 0 || p.bClientCertInSmartCard);
    else if (user && user->method == kEapSimMethod)
        accepted = true; // the SIM card answers the challenge
    else if (user)
        accepted = !password.empty() && user->password == password;
    if (!accepted) {
        l.phase = Phase::Failed;
        l.linkState = 4;
        // Marks the one failure SubmitPassword may retry in place; the other failures leave it
        // false.
        l.rejected = true;
        EmitCallback(s, QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED);
        return;
    }
    l.rejected = false;
    const LONG auth = p.enumAuthenMode;
    if (user->method == QN_EAP_MD5 &&
        (auth == Ndis802_11AuthModeWPA || auth == Ndis802_11AuthModeWPA2 || auth == Ndis802_11AuthModeCCKM)) {
        // MD5 proves the password but yields no keys for the handshake.
        EmitCallback(s, QS_CBS_AU_STATUS_AUTHENTICATED);
        l.phase = Phase::Failed;
        l.linkState = 8;
        EmitCallback(s, QS_CBS_AU_STATUS_LINK_DOWN);
        return;
    }
    // The link is parked in AwaitPassword and the change takes two answers: the reply to this
    // callback must repeat the old password, then SubmitPassword brings the new one.
    if (user->mustChange) {
        l.phase = Phase::AwaitPassword;
        l.changeUser = user->identity;
        // Copied, since the reply locks the mutex this step still holds and so runs only later,
        // when user may no longer point at anything.
        const std::string old = user->password;
        const DWORD timeout = s.sc.timing.passwordChangeMs;
        EmitCallback(s, QS_CBS_CHANGE_PASSWORD_REQUEST, {}, [this, attempt, old, timeout](const char *out) {
            std::lock_guard<std::mutex> relock(m_mutex);
            Link &link = m_state.link;
            // The link may have been dropped or replaced before the program replied.
            if (link.attempt != attempt || link.phase != Phase::AwaitPassword)
                return;
            if (old != std::string(out, strnlen(out, QNWL_CALLBACK_OUT_SIZE))) {
                link.phase = Phase::Failed;
                link.linkState = 4;
                EmitCallback(m_state, QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED);
                return;
            }
            // The time limit starts only once the old password has been confirmed. A
            // SubmitPassword in time moves the phase on, and this timer then finds nothing to do.
            Schedule(timeout, [this, attempt] {
                std::lock_guard<std::mutex> again(m_mutex);
                Link &lk = m_state.link;
                if (lk.attempt == attempt && lk.phase == Phase::AwaitPassword) {
                    lk.phase = Phase::Failed;
                    lk.linkState = 4;
                    EmitCallback(m_state, QS_CBS_AU_STATUS_AUTH_TIMEOUT);
                }
            });
        });
        return;
    }
    if (user->method == QN_EAP_FAST) {
        // The tunnel needs a PAC of the AP's authority: a kept one is asked
        // for, else one is provisioned for the program to save.
        const std::string aid = "QuenorAS-" + ap->conf.name.substr(0, 64);
        FAST_PAC_DATA kept{};
        if (Store::GetBlob(("PACData." + aid).c_str(), &kept, sizeof kept)) {
            // The link stays in Authenticating until the reply arrives, and the reply completes
            // the connection; hence the return below. The captured strings are copies because the
            // reply outlives this step.
            EmitCallback(s, QS_CBS_FAST_LOAD_PAC, {}, [this, attempt, aid, identity](const char *out) {
                std::lock_guard<std::mutex> relock(m_mutex);
                Link &lk = m_state.link;
                if (lk.attempt != attempt || lk.phase != Phase::Authenticating)
                    return;
                // The expected reply is the authority's name with ".pac" added. Any other makes
                // the kept PAC invalid: it is deleted and a new one provisioned, after which the
                // link still connects.
                if (std::string(out, strnlen(out, QNWL_CALLBACK_OUT_SIZE)) != aid + ".pac") {
                    EmitCallback(m_state, QS_CBS_FAST_INVALID_PAC_OPAQUE);
                    Store::Delete(("PACData." + aid).c_str());
                    ProvisionPac(m_state, aid, identity);
                }
                EmitCallback(m_state, QS_CBS_AU_STATUS_AUTHENTICATED);
                StepConnected(m_state);
            });
            return;
        }
        // Provisioning waits for no reply, so this path runs straight on to the connection.
        ProvisionPac(s, aid, identity);
    }
    EmitCallback(s, QS_CBS_AU_STATUS_AUTHENTICATED);
    StepConnected(s);
}

void World::ProvisionPac(State &s, const std::string &aid, const std::string &identity)
{
    // Only the authority's name is stored here. The PAC itself goes out with the save callback,
    // and StepAuthenticate looks for it under "PACData." and that name at the next connection.
    Store::SetString(("PACAid." + identity).c_str(), aid);
    Store::SetString("PACAidLast", aid);
    std::vector<BYTE> text(QNWL_PAC_AID_SIZE, 0);
    // At most size - 1 characters are copied, so the zeroed buffer always keeps a terminator.
    std::copy(aid.begin(), aid.begin() + static_cast<long>(std::min(aid.size(), text.size() - 1)), text.begin());
    EmitCallback(s, QS_CBS_FAST_PAC_AID_INFO, text);
    std::vector<BYTE> pac(sizeof(FAST_PAC_DATA), 0);
    const std::string opaque = "PAC-OPAQUE:" + aid + ":" + identity;
    // The rest of the structure stays zero; text longer than the PAC structure is cut at its end.
    std::copy(opaque.begin(), opaque.begin() + static_cast<long>(std::min(opaque.size(), pac.size())), pac.begin());
    EmitCallback(s, QS_CBS_FAST_SAVE_PAC, pac);
    EmitCallback(s, QS_CBS_AU_STATUS_FAST_PROVISIONING_SUCCESS);
}

void World::SubmitPassword(State &s, const std::string &identity, const std::string &password)
{
    Link &l = s.link;
    // Here the call answers a password change: changeUser, not the identity argument, says whose
    // password is replaced. It is written to the AP's user and to the profile, mustChange is
    // cleared, and the waiting link connects.
    if (l.phase == Phase::AwaitPassword) {
        for (ApState &ap : s.aps)
            if (ap.conf.name == l.apName)
                for (EapUser &u : ap.conf.users)
                    if (u.identity == l.changeUser) {
                        u.password = password;
                        u.mustChange = false;
                    }
        SetFieldText(l.profile.chPassword, sizeof l.profile.chPassword, password);
        EmitCallback(s, QS_CBS_CHANGE_PASSWORD_SUCCESS);
        EmitCallback(s, QS_CBS_AU_STATUS_AUTHENTICATED);
        StepConnected(s);
        return;
    }
    // Outside a password change the values are kept for StepAuthenticate, whether or not a try is
    // running now.
    l.credentialsGiven = true;
    l.givenIdentity = identity;
    l.givenPassword = password;
    // Only refused credentials are retried here. The association still stands, so the link resumes
    // at the authentication, under a new attempt number that outdates older timers.
    if (l.phase == Phase::Failed && l.rejected && !l.apName.empty()) {
        // The supplicant tries again with what the user typed.
        l.rejected = false;
        ++l.attempt;
        l.phase = Phase::Authenticating;
        l.linkState = 1;
        EmitCallback(s, QS_CBS_AU_STATUS_AUTHENTICATING);
        const unsigned attempt = l.attempt;
        Schedule(s.sc.timing.authMs, [this, attempt] { StepAuthenticate(attempt); });
    }
}

void World::ApplyWepKeys(State &s, const WLANPROFILE &keys)
{
    Link &l = s.link;
    // One copy takes the whole run of fields from WEPKey1 to the end of wepDefaultKey. It relies
    // on WLANPROFILE keeping the keys and the default index together in that order.
    std::memcpy(l.profile.WEPKey1, keys.WEPKey1,
                offsetof(WLANPROFILE, wepDefaultKey) + sizeof keys.wepDefaultKey - offsetof(WLANPROFILE, WEPKey1));
    if (l.phase != Phase::Connected || !l.icvError)
        return;
    for (const ApState &ap : s.aps)
        if (ap.conf.name == l.apName && WepMatches(ap.conf, l.profile)) {
            // The right key mends the link without a new association. StepDhcp refuses to run
            // while icvError is set, so the flag is cleared before it is scheduled.
            l.icvError = false;
            const unsigned attempt = l.attempt;
            Schedule(s.sc.timing.dhcpMs, [this, attempt] { StepDhcp(attempt); });
        }
}

bool World::RenewAddress(State &s)
{
    Link &l = s.link;
    if (l.phase != Phase::Connected || l.icvError)
        return false;
    // A renewal of the lease the server still grants, or of the link-local
    // address where no server answers, keeps the address: the link did not
    // change, so nothing new is reported.
    if (l.addressed) {
        // A changed subnet or a DHCP server switched on or off makes the offer differ. The old
        // address is then withdrawn at once and StepDhcp sets the new one after dhcpMs.
        const std::optional<Lease> offer = DhcpOffer(s);
        if (offer && offer->ip == l.ip && offer->mask == l.mask) {
            Journal::WriteLine("dhcp renew: " + std::to_string(l.ip[0]) + "." + std::to_string(l.ip[1]) + "." +
                               std::to_string(l.ip[2]) + "." + std::to_string(l.ip[3]) + " kept");
            return true;
        }
    }
    l.addressed = false;
    l.ip = {};
    l.mask = {};
    const unsigned attempt = l.attempt;
    Schedule(s.sc.timing.dhcpMs, [this, attempt] { StepDhcp(attempt); });
    return true;
}

// Every successful path ends here, under the caller's lock and with icvError already settled. It
// reports the port as secured before the media connect, and sends no secured callback for an open
// link or a wrong WEP key.
void World::StepConnected(State &s)
{
    Link &l = s.link;
    const bool secured =
        !(l.profile.enumAuthenMode == Ndis802_11AuthModeOpen && l.profile.enumEncryStatus == Ndis802_11WEPDisabled);
    const bool eap = Dot1x(l.profile);
    l.phase = Phase::Connected;
    l.rekeying = false;
    l.linkState = eap ? 10 : 0;
    l.connectedAt = GetTickCount64();
    l.counterBase = l.connectedAt;
    if (secured && !l.icvError)
        EmitCallback(s, QS_CBS_PORT_SECURED);
    EmitCallback(s, QS_CBS_AU_STATUS_MEDIA_CONNECT);
    const unsigned attempt = l.attempt;
    // A candidate noted on an earlier link must not lend its waiting time to this one.
    l.roamTo.clear();
    Schedule(kRoamCheckMs, [this, attempt] { RoamCheck(attempt); });
    if (l.icvError) {
        // No address is sought while frames cannot be read; ApplyWepKeys starts DHCP once the key
        // fits.
        EmitCallback(s, QS_CBS_ICV_ERROR);
        return;
    }
    Schedule(s.sc.timing.dhcpMs, [this, attempt] { StepDhcp(attempt); });
}

void World::RoamCheck(unsigned attempt)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    State &s = m_state;
    Link &l = s.link;
    if (l.attempt != attempt || l.phase != Phase::Connected)
        return;
    // Looked at when the link comes up, when the surroundings change
    // (CheckLink) and when a better AP has been heard long enough; nothing
    // wakes the world while nothing changes.
    const ApState *current = nullptr;
    for (const ApState &a : s.aps)
        if (a.conf.name == l.apName)
            current = &a;
    if (!current || current->conf.adhoc)
        return;
    const std::vector<int> channels = AvailableChannels(s, WirelessMode(s));
    const ApState *best = nullptr;
    for (const ApState &a : s.aps) {
        const AccessPointConf &c = a.conf;
        // A candidate must belong to the same network in SSID, security and key, and beat the
        // current AP by the margin: at -70 with a margin of 10 it needs -60 or better. The margin
        // keeps the link from hopping between APs of like strength.
        if (&a == current || c.adhoc || c.ssid != current->conf.ssid || c.auth != current->conf.auth ||
            c.ciphers != current->conf.ciphers || c.key != current->conf.key || c.signal < kHearableDbm ||
            c.signal < current->conf.signal + s.sc.roamMargin ||
            std::find(channels.begin(), channels.end(), c.channel) == channels.end())
            continue;
        if (!Match(c, l.profile).offered)
            continue;
        if (!best || c.signal > best->conf.signal)
            best = &a;
    }
    if (!best) {
        l.roamTo.clear();
        return;
    }
    const ULONGLONG now = GetTickCount64();
    // The waiting time belongs to one candidate: when another AP becomes the best, it starts again
    // from zero.
    if (l.roamTo != best->conf.name) {
        l.roamTo = best->conf.name;
        l.roamSince = now;
    }
    if (now - l.roamSince >= s.sc.timing.roamMs) {
        Roam(s, *best);
        return;
    }
    // Sleeps just for the rest of the wait: with roamMs at 1000 and the candidate noted 200 ms
    // ago, the next check comes in 800. The test above has returned by the time nothing is left,
    // so the difference cannot go below zero.
    const DWORD left = static_cast<DWORD>(l.roamSince + s.sc.timing.roamMs - now);
    Schedule(left, [this, attempt] { RoamCheck(attempt); });
}

void World::Roam(State &s, const ApState &to)
{
    // A reassociation within the network: the link moves, the address stays.
    Link &l = s.link;
    // The attempt number is left alone, unlike in a new connection: a DHCP step still pending
    // stays valid, and so does the address.
    l.apName = to.conf.name;
    l.bssid = to.conf.bssid;
    l.roamTo.clear();
    ++l.roams;
    EmitCallback(s, QS_CBS_AU_STATUS_LINK_UP);
    const bool eap = Dot1x(l.profile);
    if (eap)
        EmitCallback(s, QS_CBS_AU_STATUS_AUTHENTICATING);
    // WPA-class keys belong to one AP: the new one runs the handshake again.
    l.rekeying = ExchangedKeys(l.profile);
    if (l.rekeying) {
        // The phase stays Connected during the handshake; meanwhile rekeying makes FillStatus
        // report the cipher as lacking its keys.
        const unsigned attempt = l.attempt, roam = l.roams;
        Schedule(s.sc.timing.authMs, [this, attempt, roam] { StepRoamKeys(attempt, roam); });
        return;
    }
    const bool secured =
        !(l.profile.enumAuthenMode == Ndis802_11AuthModeOpen && l.profile.enumEncryStatus == Ndis802_11WEPDisabled);
    if (secured && !l.icvError)
        EmitCallback(s, QS_CBS_PORT_SECURED);
    EmitCallback(s, QS_CBS_AU_STATUS_MEDIA_CONNECT);
}

void World::StepRoamKeys(unsigned attempt, unsigned roam)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    State &s = m_state;
    Link &l = s.link;
    // After two roams in quick succession two of these timers are pending. Only the one whose
    // number equals l.roams reports, so the earlier handshake ends silently.
    if (l.attempt != attempt || l.roams != roam || l.phase != Phase::Connected || !l.rekeying)
        return;
    const bool eap = Dot1x(l.profile);
    if (eap)
        EmitCallback(s, QS_CBS_AU_STATUS_AUTHENTICATED);
    l.rekeying = false;
    if (!l.icvError)
        EmitCallback(s, QS_CBS_PORT_SECURED);
    EmitCallback(s, QS_CBS_AU_STATUS_MEDIA_CONNECT);
}

std::optional<World::Lease> World::DhcpOffer(State &s)
{
    const Link &l = s.link;
    const AdapterState *a = CurrentAdapter(s);
    // Built from the adapter's MAC, so the same adapter gets the same host each time, which the
    // comparison in RenewAddress relies on. A last byte of 47 gives 147, one of 247 also 147; the
    // range is 100 to 199.
    const BYTE host = static_cast<BYTE>(100 + (a ? a->conf.mac[5] % 100 : 0));
    for (const ApState &ap : s.aps) {
        if (ap.conf.name != l.apName)
            continue;
        if (ap.conf.dhcp)
            return Lease{{static_cast<BYTE>(ap.conf.subnet[0]), static_cast<BYTE>(ap.conf.subnet[1]),
                          static_cast<BYTE>(ap.conf.subnet[2]), host},
                         {255, 255, 255, 0}};
        // No server: the system's link-local address.
        return Lease{{169, 254, static_cast<BYTE>(a ? a->conf.mac[4] : 1), host}, {255, 255, 0, 0}};
    }
    // The link's AP is no longer in the list, so there is no one to make an offer.
    return std::nullopt;
}

void World::StepDhcp(unsigned attempt)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    State &s = m_state;
    Link &l = s.link;
    if (l.attempt != attempt || l.phase != Phase::Connected || l.icvError)
        return;
    const std::optional<Lease> offer = DhcpOffer(s);
    // Without an offer the link stays connected but has no address.
    if (!offer)
        return;
    l.ip = offer->ip;
    l.mask = offer->mask;
    l.addressed = true;
    // The completion is reported here and not in StepConnected, after the address has been stored,
    // so the message stands for a usable link.
    EmitMessage(s, QNWL_MSG_CONNECT_COMPLETE);
}

void World::DropLink(State &s, ULONG linkState, bool retry)
{
    Link &l = s.link;
    // The external registrar reached the AP's UPnP device over this link.
    if (s.extreg.running && !l.apName.empty() && s.extreg.apName == l.apName) {
        // Has to happen before apName is cleared below, as the name tells whether the registrar
        // depended on this link.
        StopExtReg(s);
        EmitCallback(s, QC_STATUS_WPS_EAP_DEVICE_REMOVED);
    }
    // The callbacks depend on how far the link had come: a connected one reports the lost media
    // first, one in authentication just the link down, and one still associating nothing.
    if (l.phase == Phase::Connected) {
        EmitCallback(s, QS_CBS_AU_STATUS_MEDIA_DISCONNECT);
        EmitCallback(s, QS_CBS_AU_STATUS_LINK_DOWN);
    } else if (l.phase == Phase::Authenticating || l.phase == Phase::AwaitPassword) {
        EmitCallback(s, QS_CBS_AU_STATUS_LINK_DOWN);
    }
    // Outdates all pending steps of the old link, whether or not a retry follows. The profile,
    // wanted and the typed credentials are kept, so the retry can use them.
    ++l.attempt;
    l.phase = Phase::Idle;
    l.linkState = linkState;
    l.addressed = false;
    l.ip = {};
    l.mask = {};
    l.wapiRunning = false;
    l.icvError = false;
    l.rekeying = false;
    l.apName.clear();
    l.bssid = {};
    l.roamTo.clear();
    if (retry && l.wanted) {
        // Read after the increment, so the retry belongs to the state left here; a Connect before
        // it fires makes it void.
        const unsigned attempt = l.attempt;
        Schedule(s.sc.timing.retryMs, [this, attempt] {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_state.link.attempt == attempt)
                RetryIfWanted(m_state);
        });
    }
}

void World::Disconnect(State &s, bool forget)
{
    // No retry timer is set in either case. Without forget the link stays wanted, so a later
    // RetryIfWanted, as from CheckLink, joins the network again.
    DropLink(s, 1, false);
    if (forget)
        s.link.wanted = false;
}

void World::SetRadioOff(State &s)
{
    softap::AdapterDown(*this, s, s.softAp.adapter, "the radio is off");
    // No group stays on the air without the radio.
    p2p::RadioOff(s);
    // State 2 stands for the hardware switch, 3 for the software one. The link stays wanted but
    // sets no timer, since RetryIfWanted would refuse anyway while the radio is off.
    DropLink(s, s.hwRadio ? 3 : 2, false);
    // With scanning false a FinishScan still pending returns at once. The waiters are dropped
    // without being called.
    s.scanning = false;
    s.scanWaiters.clear();
}

void World::CheckLink(State &s)
{
    Link &l = s.link;
    if (l.phase == Phase::Idle || l.phase == Phase::Failed) {
        // Idle means the link is waiting for an AP, so it tries at once instead of sitting out the
        // retry time. This also outdates the pending retry, as the attempt number rises.
        if (l.phase == Phase::Idle)
            RetryIfWanted(s);
        return;
    }
    if (l.phase == Phase::Associating)
        return; // the step looks again itself
    const ApState *ap = nullptr;
    for (const ApState &a : s.aps)
        if (a.conf.name == l.apName)
            ap = &a;
    const std::vector<int> channels = AvailableChannels(s, WirelessMode(s));
    // The name alone does not keep the link: an AP that now has another BSSID, has moved to a
    // channel the adapter cannot use or shares no standard with it any more counts as gone.
    const bool lost = !ap || ap->conf.signal < kHearableDbm || ap->conf.bssid != l.bssid ||
                      std::find(channels.begin(), channels.end(), ap->conf.channel) == channels.end() ||
                      LinkStandard(s, ap->conf) == 0;
    if (lost) {
        DropLink(s, 1, true);
        return;
    }
    if (l.phase == Phase::Connected) {
        const unsigned attempt = l.attempt;
        // Scheduled with no delay rather than called, because RoamCheck takes the mutex the caller
        // already holds.
        Schedule(0, [this, attempt] { RoamCheck(attempt); }); // a better AP may be about
    }
}

// ---------------------------------------------------------------------------
// Status

void World::FillStatus(State &s, WLAN_STATUS &st)
{
    std::memset(&st, 0, sizeof st);
    const Link &l = s.link;
    const AdapterState *adapter = CurrentAdapter(s);
    const bool swOn = SoftwareRadioOn();
    st.status = l.phase == Phase::Connected ? QnStatus_Connected : QnStatus_Disconnected;
    // The hardware switch outranks the software one, and both outrank the link's own state.
    st.linkState = !s.hwRadio ? QN_LINK_STATE_HW_RADIO_OFF : (!swOn ? 3 : l.linkState);
    st.networkType = static_cast<ULONG>(l.profile.enumNetworkType == Ndis802_11IBSS ? 0 : 1);
    // Chains beyond the adapter's antennas, and all of them without a link, keep this value.
    for (WLAN_SIGNAL_CHAIN &c : st.signal)
        c.rssi = -200;
    st.txPower = 100;
    st.statistics.Length = sizeof st.statistics;
    st.encryptStatus = Ndis802_11WEPDisabled;
    if (l.phase != Phase::Connected) {
        // This may itself set the status to connected; what it filled in then stands and the
        // wanted network is not written over it.
        FillWpsLink(s, st);
        if (st.status == QnStatus_Connected || !l.wanted)
            return;
        // The network the driver is joining, its keys not yet in place.
        st.ssid = l.profile.SSID;
        st.authMode = static_cast<ULONG>(l.profile.enumAuthenMode);
        st.encryptStatus = EncryptionStatus(l.profile, false);
        st.ConnectMode = 1;
        SetFieldText(st.profileName, sizeof st.profileName,
                     FieldText(l.profile.strProfileName, sizeof l.profile.strProfileName));
        return;
    }
    const ApState *ap = nullptr;
    for (const ApState &a : s.aps)
        if (a.conf.name == l.apName)
            ap = &a;
    if (!ap)
        return;
    const AccessPointConf &conf = ap->conf;
    st.ssid.SsidLength = static_cast<ULONG>(std::min<size_t>(conf.ssid.size(), 32));
    std::memcpy(st.ssid.Ssid, conf.ssid.data(), st.ssid.SsidLength);
    std::memcpy(st.apBssid, conf.bssid.data(), 6);
    st.networkType = conf.adhoc ? 0 : 1;
    // The antenna count is held to 1 to 3. Each further chain reads 3 dB less: at -50 three chains
    // show -50, -53 and -56, with nextChain set on all but the last.
    const int chains = adapter ? std::clamp(adapter->conf.antennas, 1, 3) : 1;
    for (int i = 0; i < chains; ++i) {
        st.signal[i].rssi = conf.signal - 3 * i;
        st.signal[i].percent = static_cast<ULONG>(RssiToPercent(st.signal[i].rssi));
        st.signal[i].nextChain = i + 1 < chains ? 1 : 0;
    }
    st.phyConfig.Length = sizeof st.phyConfig;
    st.phyConfig.BeaconPeriod = 100;
    st.phyConfig.DSConfig = ChannelToKHz(conf.channel);
    st.authMode = static_cast<ULONG>(l.profile.enumAuthenMode);
    st.encryptStatus = EncryptionStatus(l.profile, !l.rekeying);
    st.linkQuality = static_cast<ULONG>(RssiToPercent(conf.signal));
    const RateAbility ability = LinkAbility(s, conf, HtCipher(l.profile));
    const bool ht = HighThroughput(conf, ability);
    // A 40 MHz link is centred two channels from its primary one: channel 6 gives 8, channel 11
    // gives 9. Unless both ends manage the width, the centre is the channel itself.
    st.centralChannel = conf.width == 40 && ht && ability.wide
                            ? (conf.channel <= 7 ? conf.channel + 2 : conf.channel - 2)
                            : conf.channel;
    const double rate = LinkRate(conf, ability, conf.signal);
    st.txRate = rate;
    st.rxRate = rate;
    // The mode field reads 2 for high throughput, 0 for 802.11b and 1 for the rest.
    st.HTSetting =
        static_cast<USHORT>(QnSetBits(0, WLAN_STATUS_HT_MODE, ht ? 2 : (ability.standard == radio::STD_B ? 0 : 1)));
    // Traffic flows once the station has an address; with a wrong WEP key
    // frames go out and come in, but none can be read.
    const ULONGLONG now = GetTickCount64();
    // Both times are equal when the link comes up. Taking the later one lets the counters start
    // anew from a moved counterBase without touching the connection time.
    const ULONGLONG base = std::max(l.connectedAt, l.counterBase);
    const bool flowing = l.addressed || l.icvError;
    const ULONGLONG since = flowing && now > base ? now - base : 0;
    // The counters are worked out from the clock, so no timer has to keep them. After 10 seconds
    // at 100 KB/s, 1,000,000 bytes are sent and 3,000,000 received; at 1000 bytes a frame that is
    // 1000 and 3000 frames, with 20 retries, 5 multiple retries, 1 failure and 15 checksum errors.
    const ULONGLONG txBytes = since * s.sc.timing.trafficKBps; // KB/s = bytes per ms
    const ULONGLONG rxBytes = txBytes * 3;
    const ULONGLONG txFrames = txBytes / 1000, rxFrames = rxBytes / 1000;
    // The field has 32 bits, so the count wraps to zero at 4 GiB.
    st.TxByteCount = static_cast<ULONG>(txBytes);
    st.statistics.TransmittedFragmentCount = txFrames;
    st.statistics.RetryCount = txFrames / 50;
    st.statistics.MultipleRetryCount = txFrames / 200;
    st.statistics.FailedCount = txFrames / 1000;
    st.statistics.ReceivedFragmentCount = rxFrames;
    st.statistics.FCSErrorCount = rxFrames / 200;
    if (l.icvError) {
        // With a wrong WEP key each received frame counts as an error, and the received bytes and
        // good frames stay at zero.
        st.statistics.WEPICVErrorCount = rxFrames;
        st.statistics.WEPUndecryptableCount = rxFrames;
    } else {
        st.RxByteCount = static_cast<ULONG>(rxBytes);
        st.statistics.FrameDuplicateCount = rxFrames / 500;
        st.statistics.DecryptSuccessCount = rxFrames;
        st.rxOkCount64 = rxFrames;
        st.rxOkCount = static_cast<ULONG>(rxFrames);
        st.rxNoBufferCount = static_cast<ULONG>(rxFrames / 2000);
    }
    if (l.addressed) {
        std::memcpy(st.localIP, l.ip.data(), 4);
        std::memcpy(st.localMask, l.mask.data(), 4);
    }
    st.ConnectMode = 1;
    SetFieldText(st.profileName, sizeof st.profileName,
                 FieldText(l.profile.strProfileName, sizeof l.profile.strProfileName));
}

} // namespace sim
