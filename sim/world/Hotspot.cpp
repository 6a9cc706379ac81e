// Hotspot 2.0 network selection, the connected parameters and the hand-over
// file (Hotspot.h).
#include "sim/world/Hotspot.h"

#include "sim/world/Certificates.h"
#include "sim/world/Profiles.h"

#include "platform/win32/Files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <sstream>
#include <zlib.h>

namespace sim::hs20 {

namespace {

// Picks an access point for the stored credentials and profiles, keeps the link on it, and reports
// or writes out the result. A timer set by Start runs Tick, which calls Select; Changed calls
// Select at once. Select asks Choose, which walks the entries from Order, ranks the usable access
// points for each and builds a WLANPROFILE for World::Connect. Hs20State and the hs20 part of the
// link are the shared state: they hold the displaced user link, the failed attempts and the last
// refusal. Tick takes the World lock itself, while the other functions work on a state handed to
// them.
struct Choice {
    UCHAR type = HS20_ENTRY_FREE;
    UCHAR index = 0;
    std::string name;
    UCHAR eapType = 0;
    WLANPROFILE profile{};
};

std::string Lower(std::string text)
{
    // The cast to unsigned char matters because tolower is undefined for negative values, which a
    // plain char above 127 can be.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The array size comes from the argument's type, so this works on the fixed fields of the records
// but not on a pointer.
template <size_t N>
std::string Text(const char (&field)[N])
{
    return FieldText(field, N);
}

// An exact, case-sensitive match; a caller that wants case ignored has to lower-case its text
// first.
bool Has(const std::vector<std::string> &list, const std::string &item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool Shares(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    return std::any_of(a.begin(), a.end(), [&](const std::string &x) { return Has(b, x); });
}

// "a.b.example" is within the domain "b.example" and "a.b.example".
bool WithinDomain(const std::string &name, const std::string &domain)
{
    // The character before the suffix must be a dot, so "xab.example" is not within "b.example"
    // although its last nine characters agree. The size test comes first and keeps both the
    // compare offset and that index inside the name.
    return name == domain ||
           (name.size() > domain.size() + 1 && name.compare(name.size() - domain.size(), domain.size(), domain) == 0 &&
            name[name.size() - domain.size() - 1] == '.');
}

// What an AP advertises: its operator's lists and its own.
struct Advertised {
    // Once an operator is matched this holds the operator's own spelling, so that Rank can compare
    // it exactly with the home operator's name.
    std::string op;
    std::vector<std::string> realms, domains, consortium, plmns;
};

Advertised AdvertisedBy(const World::State &s, const AccessPointConf &ap)
{
    // The initialisers go by position and must stay in the order of the members of Advertised. An
    // access point whose operator is not configured keeps just these lists and its own spelling of
    // the name.
    Advertised a{ap.hs20Operator, ap.hs20Realms, ap.hs20Domains, ap.hs20Consortium, ap.hs20Plmns};
    for (const Hs20OperatorConf &op : s.sc.hs20Operators) {
        if (Lower(op.name) != Lower(ap.hs20Operator))
            continue;
        a.op = op.name;
        a.realms.insert(a.realms.end(), op.realms.begin(), op.realms.end());
        a.domains.insert(a.domains.end(), op.domains.begin(), op.domains.end());
        a.consortium.insert(a.consortium.end(), op.consortium.begin(), op.consortium.end());
        a.plmns.insert(a.plmns.end(), op.plmns.begin(), op.plmns.end());
    }
    return a;
}

// Joins the two codes in the form the operator lists are compared in: MCC "460" and MNC "01" give
// "460-01".
std::string Plmn(const HS20_CREDENTIAL &c)
{
    return Text(c.MCC) + "-" + Text(c.MNC);
}

// The operator whose subscriber the credential is, or null.
const Hs20OperatorConf *HomeOperator(const World::State &s, const HS20_CREDENTIAL &c)
{
    const std::string realm = Lower(Text(c.Realm));
    for (const Hs20OperatorConf &op : s.sc.hs20Operators) {
        // A SIM credential is recognised by its network code alone and its realm is ignored. The
        // other types go by realm, either listed outright or lying within one of the operator's
        // domains. The first operator that matches wins, so the configured order counts.
        if (c.CredenType == HS20_CRED_SIM) {
            if (Has(op.plmns, Plmn(c)))
                return &op;
            continue;
        }
        if (realm.empty())
            continue;
        if (Has(op.realms, realm) || std::any_of(op.domains.begin(), op.domains.end(),
                                                 [&](const std::string &d) { return WithinDomain(realm, d); }))
            return &op;
    }
    return nullptr;
}

// 2 home network, 1 roaming, 0 no match.
int Rank(const World::State &s, const HS20_CREDENTIAL &c, const AccessPointConf &ap)
{
    // Types above HS20_CRED_SIM are refused here, which is why CredentialProfile can treat what is
    // left after TTLS and certificate as SIM.
    if (!ap.hs20 || c.CredenType > HS20_CRED_SIM)
        return 0;
    const Advertised a = AdvertisedBy(s, ap);
    const Hs20OperatorConf *home = HomeOperator(s, c);
    // An empty operator name must not count as a match, or access points without an operator could
    // pass for home.
    if (home && !a.op.empty() && home->name == a.op)
        return 2;
    if (c.CredenType == HS20_CRED_SIM) {
        const std::string plmn = Plmn(c);
        // The code needs a three-character MCC and an MNC of at least two characters. Without this
        // test a half-filled credential could still be compared with the advertised codes.
        if (Text(c.MCC).size() != 3 || Text(c.MNC).size() < 2)
            return 0;
        // A shared consortium is enough for roaming but never makes a network the home one.
        return Has(a.plmns, plmn) || (home && Shares(a.consortium, home->consortium)) ? 1 : 0;
    }
    const std::string realm = Lower(Text(c.Realm));
    if (realm.empty())
        return 0;
    // Domains decide home and realms only roaming: realm "a.b.example" ranks 2 where "b.example"
    // is advertised as a domain, but 1 where the access point merely lists "a.b.example" as a
    // realm.
    if (std::any_of(a.domains.begin(), a.domains.end(), [&](const std::string &d) { return WithinDomain(realm, d); }) ||
        (home && Shares(a.domains, home->domains)))
        return 2;
    return Has(a.realms, realm) || (home && Shares(a.consortium, home->consortium)) ? 1 : 0;
}

// Checked for every entry before ranking, so that no network is chosen which the present adapter
// mode, channel set or signal rules out.
bool Usable(World &w, World::State &s, const AccessPointConf &ap)
{
    if (ap.adhoc || ap.signal < kHearableDbm)
        return false;
    const std::vector<int> channels = w.AvailableChannels(s, w.WirelessMode(s));
    return std::find(channels.begin(), channels.end(), ap.channel) != channels.end() && w.LinkStandard(s, ap) != 0;
}

// Cuts the text to leave one byte for the terminator: a field of 33 bytes takes at most 32
// characters. The size must not be 0, as size - 1 would wrap round.
void SetText(char *field, size_t size, const std::string &text)
{
    SetFieldText(field, size, text.substr(0, size - 1));
}

WLANPROFILE BaseProfile(const AccessPointConf &ap, const std::string &name, bool wpa2, bool aes)
{
    // Starting from zeroes matters beyond the defaults: SameEntryProfile compares whole structures
    // byte by byte, so a field left unset would make equal profiles differ.
    WLANPROFILE p{};
    SetText(p.strProfileName, sizeof p.strProfileName, name);
    p.SSID.SsidLength = static_cast<ULONG>(std::min<size_t>(ap.ssid.size(), 32));
    std::memcpy(p.SSID.Ssid, ap.ssid.data(), p.SSID.SsidLength);
    // The profile is tied to the one access point that was chosen. SameEntryProfile leaves this
    // address out when it asks whether two profiles mean the same entry.
    p.bBssid = TRUE;
    std::memcpy(p.BSSID, ap.bssid.data(), 6);
    p.enumNetworkType = Ndis802_11Infrastructure;
    p.enumAuthenMode = wpa2 ? Ndis802_11AuthModeWPA2 : Ndis802_11AuthModeWPA;
    p.enumEncryStatus = aes ? Ndis802_11Encryption3Enabled : Ndis802_11Encryption2Enabled;
    p.wepDefaultKey = 1;
    return p;
}

void UseTtls(WLANPROFILE &p, const std::string &identity, const std::string &password)
{
    p.b8021X = TRUE;
    p.enumAuthenProtocol = QN_EAP_TTLS;
    p.enumTunnel = QN_EAP_TYPE_MSCHAPV2;
    SetText(p.chID, sizeof p.chID, identity);
    SetText(p.chPassword, sizeof p.chPassword, password);
}

// Writes two lower-case digits a byte, so 0xAB becomes "ab". The case has to agree with the
// lower-cased thumbprint that CredentialProfile compares it with. Reading the bytes as unsigned
// keeps the table index within 0 to 15.
std::string HexText(const std::string &bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

WLANPROFILE CredentialProfile(const World::State &s, const HS20_CREDENTIAL &c, const AccessPointConf &ap)
{
    WLANPROFILE p = BaseProfile(ap, Text(c.Name), ap.Offers(ApAuth::Wpa2), ap.HasCipher(Cipher::Aes));
    const std::string user = Text(c.UserName);
    const std::string realm = Text(c.Realm);
    switch (c.CredenType) {
    case HS20_CRED_TTLS:
        UseTtls(p, user.find('@') != std::string::npos || realm.empty() ? user : user + "@" + realm, Text(c.Password));
        break;
    case HS20_CRED_CERT: {
        p.b8021X = TRUE;
        p.enumAuthenProtocol = QN_EAP_TLS;
        p.bClientCert = TRUE;
        // For this type RootCa holds the thumbprint of the user's own certificate, which is looked
        // up in the user store. An empty value matches nothing, and neither does a certificate
        // outside its validity period; the profile then goes out with no certificate blob and no
        // identity.
        const std::string wanted = Lower(Text(c.RootCa));
        for (const certs::Certificate &cert : certs::ReadFolder(s.sc.certStores.userMy)) {
            const std::string blob = certs::ThumbprintBytes(cert);
            if (wanted.empty() || HexText(blob) != wanted || !certs::ValidAt(cert, std::time(nullptr)))
                continue;
            p.user_cert.BlobLength = static_cast<ULONG>(std::min<size_t>(blob.size(), QT_BLOB_KEY_MAX));
            std::memcpy(p.user_cert.BlobData, blob.data(), p.user_cert.BlobLength);
            SetText(p.chID, sizeof p.chID, cert.issuedTo);
        }
        break;
    }
    default:
        p.b8021X = TRUE;
        p.enumAuthenProtocol = kEapSimMethod;
        SetText(p.chID, sizeof p.chID, Text(c.IMSI));
        break;
    }
    return p;
}

// Any KeyMgmtType other than "WPA" counts as WPA2 and any EncpType other than "TKIP" as AES, empty
// fields included. ProfileProfile applies the same two defaults; change them together, or a
// profile may be built that the access point was not tested for.
bool ProfileFits(const HS20_PROFILE &e, const AccessPointConf &ap)
{
    // The second test keeps an entry without an SSID from matching an access point whose own SSID
    // is empty.
    if (ap.ssid != Text(e.Ssid) || ap.ssid.empty())
        return false;
    const bool wpa2 = Text(e.KeyMgmtType) != "WPA";
    const bool aes = Text(e.EncpType) != "TKIP";
    const ApAuth auth = e.IsPSK ? (wpa2 ? ApAuth::Wpa2Psk : ApAuth::WpaPsk) : (wpa2 ? ApAuth::Wpa2 : ApAuth::Wpa);
    return ap.Offers(auth) && ap.HasCipher(aes ? Cipher::Aes : Cipher::Tkip);
}

WLANPROFILE ProfileProfile(const HS20_PROFILE &e, const AccessPointConf &ap)
{
    const bool wpa2 = Text(e.KeyMgmtType) != "WPA";
    WLANPROFILE p = BaseProfile(ap, Text(e.Name), wpa2, Text(e.EncpType) != "TKIP");
    if (e.IsPSK) {
        p.enumAuthenMode = wpa2 ? Ndis802_11AuthModeWPA2PSK : Ndis802_11AuthModeWPAPSK;
        const std::string phrase = Text(e.PassPhrase);
        // The copy is bounded by the field and adds no terminator; the length goes into nPskKeyLen
        // separately.
        std::memcpy(p.chPskKey, phrase.data(), std::min(phrase.size(), sizeof p.chPskKey));
        p.nPskKeyLen = static_cast<LONG>(phrase.size());
    } else {
        UseTtls(p, Text(e.UserName), Text(e.Password));
    }
    return p;
}

// The entries in the order selection tries them.
std::vector<std::pair<UCHAR, UCHAR>> Order(const Hs20State &h)
{
    // The preferred entry comes first, then the weight table from high to low, then everything
    // else, credentials before profiles. With two credentials, one profile, credential 1 preferred
    // and weights of 30 for profile 0 and 20 for credential 1, the order is credential 1, profile
    // 0, credential 0.
    std::vector<std::pair<UCHAR, UCHAR>> out;
    const auto exists = [&](UCHAR type, UCHAR index) {
        return (type == HS20_ENTRY_CREDENTIAL && index < h.credentials.size()) ||
               (type == HS20_ENTRY_PROFILE && index < h.profiles.size());
    };
    // Weight rows and the preference may name entries that have since been removed, and the same
    // entry can come from several sources. Both cases are dropped here, so callers can index the
    // lists with the result unchecked and each entry appears once, at its earliest place.
    const auto add = [&](UCHAR type, UCHAR index) {
        if (exists(type, index) && std::find(out.begin(), out.end(), std::make_pair(type, index)) == out.end())
            out.emplace_back(type, index);
    };
    if (h.preferred)
        add(h.preferType, h.preferIndex);
    std::vector<HS20_WEIGHT_ENTRY> rows;
    for (const HS20_WEIGHT_ENTRY &e : h.weights.Entry)
        if (e.bValid)
            rows.push_back(e);
    // The sort is stable so that rows of equal weight keep their order in the table.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const HS20_WEIGHT_ENTRY &a, const HS20_WEIGHT_ENTRY &b) { return a.ucWeight > b.ucWeight; });
    for (const HS20_WEIGHT_ENTRY &e : rows)
        add(e.ucType, e.ucIndex);
    for (size_t i = 0; i < h.credentials.size(); ++i)
        add(HS20_ENTRY_CREDENTIAL, static_cast<UCHAR>(i));
    for (size_t i = 0; i < h.profiles.size(); ++i)
        add(HS20_ENTRY_PROFILE, static_cast<UCHAR>(i));
    return out;
}

// The same network and credentials, whichever AP of it.
bool SameEntryProfile(const WLANPROFILE &a, const WLANPROFILE &b)
{
    // Works on a copy that is given the other side's BSSID, so the address always agrees and every
    // other byte has to.
    WLANPROFILE x = a;
    std::memcpy(x.BSSID, b.BSSID, 6);
    return std::memcmp(&x, &b, sizeof x) == 0;
}

std::optional<Choice> Choose(World &w, World::State &s, const std::vector<WLANPROFILE> &failed)
{
    const Hs20State &h = s.hs20;
    // The order of the entries outweighs the rank: the first entry with a usable network wins,
    // even if a later one would find its home network. Rank and signal only decide between access
    // points for the same entry.
    for (const auto &[type, index] : Order(h)) {
        const ApState *best = nullptr;
        int bestRank = 0;
        for (const ApState &ap : s.aps) {
            if (!Usable(w, s, ap.conf))
                continue;
            const int rank = type == HS20_ENTRY_CREDENTIAL ? Rank(s, h.credentials[index], ap.conf)
                                                           : (ProfileFits(h.profiles[index], ap.conf) ? 1 : 0);
            // A home network at -80 dBm beats a roaming one at -50; the signal counts only between
            // equal ranks. Equal ranks above 0 imply that an earlier pass set best, so it is not
            // null when it is read.
            if (rank > bestRank || (rank > 0 && rank == bestRank && ap.conf.signal > best->conf.signal)) {
                best = &ap;
                bestRank = rank;
            }
        }
        if (!best)
            continue;
        Choice c;
        c.type = type;
        c.index = index;
        if (type == HS20_ENTRY_CREDENTIAL) {
            const HS20_CREDENTIAL &cred = h.credentials[index];
            c.name = Text(cred.Name);
            c.eapType = cred.CredenType;
            c.profile = CredentialProfile(s, cred, best->conf);
        } else {
            const HS20_PROFILE &prof = h.profiles[index];
            c.name = Text(prof.Name);
            c.eapType = prof.IsPSK ? 3 : 0;
            c.profile = ProfileProfile(prof, best->conf);
        }
        // The comparison ignores the BSSID, so one refusal rules out the same network and
        // credentials on its other access points too. The search then goes on to the next entry
        // rather than to this entry's second-best access point.
        if (std::any_of(failed.begin(), failed.end(),
                        [&](const WLANPROFILE &f) { return SameEntryProfile(f, c.profile); }))
            continue;
        return c;
    }
    return std::nullopt;
}

// Ends a link that was set up through an entry and does nothing for any other. If a user link was
// displaced it is connected again, otherwise the link is simply dropped.
void Restore(World &w, World::State &s)
{
    Hs20State &h = s.hs20;
    if (!s.link.hs20.active)
        return;
    if (h.displaced) {
        // Copied and cleared before Connect, so the state no longer holds a displaced link while
        // the old one is being set up.
        const WLANPROFILE back = *h.displaced;
        h.displaced.reset();
        // The library's own going back: the refused entry stays named.
        const std::optional<std::string> refused = h.refused;
        w.Connect(s, back);
        h.refused = refused;
    } else {
        w.Disconnect(s, true);
    }
    // Cleared last, so the link that came back counts as the user's own whatever Connect or
    // Disconnect left here.
    s.link.hs20 = {};
}

void Select(World &w, World::State &s, bool listsChanged)
{
    Hs20State &h = s.hs20;
    Link &l = s.link;
    if (!h.on || !w.CurrentAdapter(s) || !s.hwRadio || s.suspended)
        return;
    std::vector<WLANPROFILE> &failed = h.failed;
    // Edited lists deserve a new try, so old failures are forgotten. This comes before the next
    // step on purpose: a link that is in the failed phase right now is put back on the list and
    // not chosen again at once.
    if (listsChanged)
        failed.clear();
    if (l.hs20.active && l.phase == Phase::Failed) {
        // The refusal is noted here for FillConnected. It lasts only if no other entry can be
        // tried, since a new attempt further down clears it.
        failed.push_back(l.profile);
        h.refused = l.hs20.name;
        h.refusedBssid = l.bssid;
        h.refusedEapType = l.hs20.eapType;
    }
    const bool busy = l.phase == Phase::Connected || l.phase == Phase::Associating ||
                      l.phase == Phase::Authenticating || l.phase == Phase::AwaitPassword;
    // The user's own link is left alone unless the lists changed.
    if (!listsChanged && busy && !l.hs20.active)
        return;
    const std::optional<Choice> c = Choose(w, s, failed);
    if (!c) {
        // Finding no choice does not by itself end a link. It stays up while its entry still
        // exists by name and it has not failed, for instance when its access point is no longer
        // usable.
        const bool entryGone = l.hs20.active &&
                               std::none_of(h.credentials.begin(), h.credentials.end(),
                                            [&](const HS20_CREDENTIAL &e) { return Text(e.Name) == l.hs20.name; }) &&
                               std::none_of(h.profiles.begin(), h.profiles.end(),
                                            [&](const HS20_PROFILE &e) { return Text(e.Name) == l.hs20.name; });
        // No entry is left to try: the user's own link comes back.
        if (entryGone || (l.hs20.active && l.phase == Phase::Failed))
            Restore(w, s);
        return;
    }
    // The current link already is the best choice. As the BSSID is ignored, a stronger access
    // point of the same network does not cause a reconnect on each tick.
    if (l.hs20.active && l.hs20.type == c->type && SameEntryProfile(l.profile, c->profile) &&
        l.phase != Phase::Failed) {
        // Indexes move when earlier entries go.
        l.hs20.index = c->index;
        l.hs20.name = c->name;
        return;
    }
    // Saved only on the step from the user's link to an entry. Moving from one entry to another
    // leaves it alone, so Restore returns to the user's profile and not to an earlier entry's.
    if (!l.hs20.active && l.wanted && !h.displaced)
        h.displaced = l.profile;
    w.Connect(s, c->profile);
    // Set after Connect so that these values stand whatever Connect does to the link. This mark is
    // what tells an entry's link from the user's in the functions here.
    l.hs20 = Hs20Link{true, c->type, c->index, c->name, c->eapType};
    h.refused.reset();
}

void Tick(World &w, unsigned run)
{
    auto s = w.Lock();
    // A timer left over from before a Stop or a later Start ends here without scheduling another,
    // so only one chain of ticks keeps running.
    if (!s->hs20.on || s->hs20.run != run)
        return;
    Select(w, *s, false);
    w.Schedule(s->sc.timing.retryMs, [&w, run] { Tick(w, run); });
}

std::string Quoted(const std::string &text)
{
    // The reader takes one pair of quotes off; line breaks cannot be kept.
    std::string out = "\"";
    for (char c : text)
        out += (c == '\r' || c == '\n') ? ' ' : c;
    return out + "\"";
}

// The 10 for an entry without a row serves only the file and the report. Order does not use it and
// places such entries after all the weighted ones.
int WeightOf(const Hs20State &h, UCHAR type, size_t index)
{
    for (const HS20_WEIGHT_ENTRY &e : h.weights.Entry)
        if (e.bValid && e.ucType == type && e.ucIndex == index)
            return e.ucWeight;
    return 10;
}

bool IsPreferred(const Hs20State &h, UCHAR type, size_t index)
{
    return h.preferred && h.preferType == type && h.preferIndex == index;
}

} // namespace

void Start(World &w, World::State &s)
{
    Hs20State &h = s.hs20;
    // The run number must survive the reset below. Counting it up makes ticks scheduled under the
    // previous run recognisable as stale.
    const unsigned run = h.run + 1;
    h = Hs20State{};
    h.run = run;
    h.on = true;
    for (HS20_WEIGHT_ENTRY &e : h.weights.Entry)
        e = {0, HS20_ENTRY_FREE, HS20_ENTRY_FREE, 0};
    w.Schedule(s.sc.timing.retryMs, [&w, run] { Tick(w, run); });
}

void Stop(World &w, World::State &s)
{
    // Restore has to come first, while the displaced profile is still there to go back to. The
    // reset below then drops one that was kept although no entry's link is active.
    Restore(w, s);
    s.hs20.on = false;
    s.hs20.displaced.reset();
}

// To be called after the credentials, profiles, weights or preference change. Unlike a tick, this
// may replace a working link of the user's own.
void Changed(World &w, World::State &s)
{
    Select(w, s, true);
}

// Fills the answer from one of three sources: an attempt under way or refused, the present entry
// link, or the record of the last one. It also updates that record, so asking changes the state.
void FillConnected(World::State &s, HS20_CONNECTED_PARAMETERS &out)
{
    std::memset(&out, 0, sizeof out);
    Hs20State &h = s.hs20;
    const Link &l = s.link;
    // A link set up through an entry, or refused, names the entry, not connected.
    const bool underWay = l.hs20.active && l.phase != Phase::Connected;
    // bConnected stays 0 from the memset on this path, and the record is left untouched. An
    // attempt under way takes precedence over an older refusal.
    if (underWay || (h.refused && !(l.hs20.active && l.phase == Phase::Connected))) {
        SetText(out.Name, sizeof out.Name, underWay ? l.hs20.name : *h.refused);
        std::memcpy(out.Bssid, (underWay ? l.bssid : h.refusedBssid).data(), 6);
        out.ucEapType = underWay ? l.hs20.eapType : h.refusedEapType;
        return;
    }
    if (l.hs20.active && l.phase == Phase::Connected) {
        h.haveRecord = true;
        h.recordConnected = true;
        h.recordName = l.hs20.name;
        h.recordBssid = l.bssid;
        h.recordEapType = l.hs20.eapType;
    } else {
        // Only the flag falls. Name, address and type of the last connection remain and are still
        // reported, with bConnected 0, until ForgetConnected is called.
        h.recordConnected = false;
    }
    if (!h.haveRecord)
        return;
    out.bConnected = h.recordConnected ? 1 : 0;
    SetText(out.Name, sizeof out.Name, h.recordName);
    std::memcpy(out.Bssid, h.recordBssid.data(), 6);
    out.ucEapType = h.recordEapType;
}

bool ForgetConnected(World::State &s)
{
    Hs20State &h = s.hs20;
    // A live link counts even if FillConnected never recorded it. While that link stays up, the
    // next FillConnected creates the record afresh.
    const bool had = h.haveRecord || (s.link.hs20.active && s.link.phase == Phase::Connected);
    h.haveRecord = false;
    return had;
}

std::string IniPath(const HS20_INI_PATH &record)
{
    // The smallest of the stated length, the field size and the distance to the first null byte,
    // so a wrong Length cannot lead the read past the field.
    const size_t n = std::min<size_t>({record.Length, sizeof record.Path, strnlen(record.Path, sizeof record.Path)});
    std::string path(record.Path, n);
    if (path.rfind("~/", 0) == 0) {
        const char *home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        // Only the tilde is removed and the slash stays: with HOME "/home/u", "~/a.ini" becomes
        // "/home/u/a.ini".
        path = std::string(home) + path.substr(1);
    }
    const auto endsWith = [&](const std::string &tail) {
        return path.size() > tail.size() && Lower(path.substr(path.size() - tail.size())) == tail;
    };
    // An empty result means refused. The path must be absolute and end in ".ini" in any case, with
    // something before the ending. Since it starts with a slash and cannot end in "..", a parent
    // step always shows up as "/../".
    if (path.empty() || path[0] != '/' || !endsWith(".ini") || path.find("/../") != std::string::npos)
        return {};
    return path;
}

std::string IniText(const World::State &s)
{
    const Hs20State &h = s.hs20;
    // The entry sections first: the section that opens the file vouches for them.
    std::ostringstream o;
    for (size_t i = 0; i < h.credentials.size(); ++i) {
        const HS20_CREDENTIAL &c = h.credentials[i];
        o << "[Credential " << i << "]\n"
          << "CredenType=" << int(c.CredenType) << "\n"
          << "UserName=" << Quoted(Text(c.UserName)) << "\n"
          << "Password=" << Quoted(Text(c.Password)) << "\n"
          << "RootCa=" << Quoted(Text(c.RootCa)) << "\n"
          << "Realm=" << Quoted(Text(c.Realm)) << "\n"
          << "IMSI=" << Quoted(Text(c.IMSI)) << "\n"
          << "MNC=" << Quoted(Text(c.MNC)) << "\n"
          << "MCC=" << Quoted(Text(c.MCC)) << "\n"
          << "Prefer=" << (IsPreferred(h, HS20_ENTRY_CREDENTIAL, i) ? 1 : 0) << "\n"
          << "Weight=" << WeightOf(h, HS20_ENTRY_CREDENTIAL, i) << "\n"
          << "Name=" << Quoted(Text(c.Name)) << "\n\n";
    }
    for (size_t i = 0; i < h.profiles.size(); ++i) {
        const HS20_PROFILE &p = h.profiles[i];
        o << "[Profile " << i << "]\n"
          << "IsPresent=" << int(p.IsPresent) << "\n"
          << "IsPSK=" << int(p.IsPSK) << "\n"
          << "UserName=" << Quoted(Text(p.UserName)) << "\n"
          << "Password=" << Quoted(Text(p.Password)) << "\n"
          << "RootCa=" << Quoted(Text(p.RootCa)) << "\n"
          << "Ssid=" << Quoted(Text(p.Ssid)) << "\n"
          << "PassPhrase=" << Quoted(Text(p.PassPhrase)) << "\n"
          << "EncpType=" << Quoted(Text(p.EncpType)) << "\n"
          << "KeyMgmtType=" << Quoted(Text(p.KeyMgmtType)) << "\n"
          << "Prefer=" << (IsPreferred(h, HS20_ENTRY_PROFILE, i) ? 1 : 0) << "\n"
          << "Weight=" << WeightOf(h, HS20_ENTRY_PROFILE, i) << "\n"
          << "Name=" << Quoted(Text(p.Name)) << "\n\n";
    }
    // The body has to be complete before the head is written, since its length and CRC go there.
    // Both cover the entry sections only, not the check section itself, so any later change to the
    // body would make them disagree.
    const std::string body = o.str();
    // Eight hexadecimal digits and the terminator; the format pads with zeroes, so the width is
    // constant.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08lX", crc32_z(0, reinterpret_cast<const Bytef *>(body.data()), body.size()));
    std::ostringstream head;
    head << "[" << HS20_INI_CHECK_SECTION << "]\n"
         << HS20_INI_CHECK_ENTRIES << "=" << h.credentials.size() + h.profiles.size() << "\n"
         << HS20_INI_CHECK_LENGTH << "=" << body.size() << "\n"
         << HS20_INI_CHECK_CRC << "=" << crc << "\n\n";
    return head.str() + body;
}

bool WriteIniFile(const World::State &s, const std::string &path, std::string &why)
{
    // The file carries passwords: only its owner may read it. It replaces
    // the one there whole, so a complete copy is on disk at every moment, and
    // a link planted in its place is not followed.
    QnWriteOptions how;
    how.tidy = true;
    if (QnWriteFile(path, IniText(s), how))
        return true;
    // The reason is filled in only on failure; after success the caller's text is unchanged.
    why = QnLastFileError().reason;
    return false;
}

std::string Report(const World::State &s)
{
    const Hs20State &h = s.hs20;
    std::ostringstream o;
    o << "ok on=" << (h.on ? 1 : 0) << " credentials=" << h.credentials.size() << " profiles=" << h.profiles.size()
      << " link=" << (s.link.hs20.active ? "\"" + s.link.hs20.name + "\"" : std::string("none"));
    // Entries are listed in the order Choose tries them, each after a tab, so the first one shown
    // is the first candidate. The index is printed through int because a UCHAR would come out as a
    // character.
    for (const auto &[type, index] : Order(h)) {
        o << "\t" << (type == HS20_ENTRY_CREDENTIAL ? "credential " : "profile ") << int(index) << " name=\""
          << (type == HS20_ENTRY_CREDENTIAL ? Text(h.credentials[index].Name) : Text(h.profiles[index].Name))
          << "\" weight=" << WeightOf(h, type, index) << (IsPreferred(h, type, index) ? " preferred" : "");
    }
    return o.str();
}

} // namespace sim::hs20
