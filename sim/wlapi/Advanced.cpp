// The advanced radio settings and radio test tools of QnWLAPI.dll: the
// advanced record (wireless mode, regions, rates, HT options), CCX, WMM,
// MFP tests, block-ack capability and sessions, ack policy, admission
// control, coexistence commands and the CCX diagnostic test. What each
// setting does to the world is in sim/world/RadioSettings.h; every effect is
// journalled as a "radio" line.
#include "sim/wlapi/Advanced.h"

#include "common/Utf.h"
#include "sim/wlapi/Call.h"
#include "sim/world/Radio.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

using namespace sim;
using namespace simwl;

namespace {

bool Flag(ULONG v)
{
    return v == 0 || v == 1;
}

// The AP of the running link, null without one.
const ApState *LinkAp(World::State &s)
{
    // A link still authenticating has no AP here. The AP is looked up by the name the link keeps,
    // so one gone from the world also gives null.
    if (s.link.phase != Phase::Connected)
        return nullptr;
    for (const ApState &ap : s.aps)
        if (ap.conf.name == s.link.apName)
            return &ap;
    return nullptr;
}

// No encryption, AES or AES with MFP: 802.11n rules out its HT rates under WEP and TKIP. HtPeer
// asks this for block ack, and Inject uses the same test for protected frames.
bool HtCipher(const WLANPROFILE &p)
{
    const LONG e = p.enumEncryStatus;
    return e == Ndis802_11WEPDisabled || e == Ndis802_11Encryption3Enabled || e == Ndis802_11EncryptionAESMFP;
}

// The peer of an HT link: block-ack sessions need aggregation, so only an
// 802.11n or ac link has one.
const ApState *HtPeer(World &world, World::State &s)
{
    const ApState *ap = LinkAp(s);
    if (!ap)
        return nullptr;
    const RateAbility ability = world.LinkAbility(s, ap->conf, HtCipher(s.link.profile));
    return HighThroughput(ap->conf, ability) ? ap : nullptr;
}

// Finds the capability in force: the record QNWL_SetBACap stored, else the word QNWL_WriteBACap
// stored, else the default below. Once BACapActive exists, writing BACap has no more effect here.
BA_CAP_SETTING ActiveCapability()
{
    BA_CAP_SETTING c{};
    if (Store::GetBlob("BACapActive", &c, sizeof c))
        return c;
    // Until the page sets one: aggregation on, sessions set up automatically.
    DWORD stored = 0;
    // The default sets AutoBA and MpduAggregation to 1 and the other fields to 0. It is worked out
    // on each call and not stored.
    if (!Store::GetDword("BACap", stored))
        stored = QnSetBits(QnSetBits(0, BA_CAP_AutoBA, 1), BA_CAP_MpduAggregation, 1);
    c.MpduAggregation = static_cast<UCHAR>(QnGetBits(stored, BA_CAP_MpduAggregation));
    c.MpduDensity = static_cast<UCHAR>(QnGetBits(stored, BA_CAP_MpduDensity));
    c.Amsdu = static_cast<UCHAR>(QnGetBits(stored, BA_CAP_Amsdu));
    c.Amsdu7935 = static_cast<UCHAR>(QnGetBits(stored, BA_CAP_Amsdu7935));
    c.Smps = static_cast<UCHAR>(QnGetBits(stored, BA_CAP_Smps));
    c.AutoBA = static_cast<UCHAR>(QnGetBits(stored, BA_CAP_AutoBA));
    return c;
}

// The sessions the table shows: those set up by hand, and with automatic
// set-up one on TID 0 each way that the link opens by itself.
std::vector<radio::BaSession> TableSessions(World &world, World::State &s)
{
    // A copy of the world's list: the automatic sessions added below show in the table but do not
    // enter that list, so a delete request does not find them.
    std::vector<radio::BaSession> out = world.BaSessions(s);
    const ApState *peer = HtPeer(world, s);
    const BA_CAP_SETTING cap = ActiveCapability();
    if (!peer || cap.MpduAggregation != 1 || cap.AutoBA != 1)
        return out;
    for (bool recipient : {false, true}) {
        // A session set up by hand on TID 0 stands in for the automatic one of its direction. With
        // an originator session there, just a recipient one with window 64 is added.
        const bool has = std::any_of(out.begin(), out.end(), [&](const radio::BaSession &b) {
            return b.recipient == recipient && b.peer == peer->conf.bssid && b.tid == 0;
        });
        if (!has)
            out.push_back({recipient, peer->conf.bssid, 0, 64});
    }
    return out;
}

std::string BaText(const radio::BaSession &b)
{
    return std::string(b.recipient ? "recipient " : "originator ") + radio::MacColons(b.peer.data()) + " tid " +
           std::to_string(b.tid) + " window " + std::to_string(b.window);
}

// Joins the names in the fixed order of the table, whatever their order in the record: deauth and
// sa-query give "deauth,sa-query".
std::string FrameNames(const MFP_CTRL &c)
{
    std::string names;
    const std::pair<UCHAR, const char *> frames[] = {{c.bInjectDisassoc, "disassoc"},
                                                     {c.bInjectDeauth, "deauth"},
                                                     {c.bInjectAssoc, "assoc"},
                                                     {c.bInjectReassoc, "reassoc"},
                                                     {c.bInjectSAQuery, "sa-query"}};
    for (const auto &[on, name] : frames) {
        if (!on)
            continue;
        if (!names.empty())
            names += ",";
        names += name;
    }
    return names.empty() ? "none" : names;
}

// Runs an injection of the selected frames at the AP. With management frame
// protection in use the AP discards unprotected frames and frames under a
// wrong key; a deauthentication or disassociation it takes ends the link.
std::string Inject(World &world, World::State &s, const MFP_CTRL &c)
{
    const ApState *ap = LinkAp(s);
    if (!ap)
        return "no link";
    const LONG auth = s.link.profile.enumAuthenMode;
    const bool rsn = auth == Ndis802_11AuthModeWPA2 || auth == Ndis802_11AuthModeWPA2PSK;
    // Protection needs the setting, WPA2 and a cipher HtCipher accepts. The WPA2 test matters as
    // HtCipher also accepts no encryption at all.
    const bool protectedLink = c.bMFPEnable && rsn && HtCipher(s.link.profile);
    const bool forged = c.bUnprotected || c.bIncorrectKey;
    const bool discarded = protectedLink && forged;
    std::string result;
    bool drop = false;
    // One outcome is given though several frames may be chosen: deauth and disassoc come first,
    // then sa-query, then assoc and reassoc. With deauth and sa-query both set, the answer is
    // about the deauth.
    if (c.bInjectDeauth || c.bInjectDisassoc) {
        // Without protection a deauth or disassoc ends the link, forged or not; with it, just one
        // that is neither unprotected nor under a wrong key does.
        drop = !discarded;
        result = discarded ? "discarded" : "link ended";
    } else if (c.bInjectSAQuery) {
        result = !protectedLink ? "ignored" : discarded ? "discarded" : "answered";
    } else if (c.bInjectAssoc || c.bInjectReassoc) {
        result = protectedLink ? "sa-query started, link kept" : "accepted";
    } else {
        result = "nothing sent";
    }
    if (drop)
        world.SilentLinkDown(s);
    return result;
}

// The spatial streams and the 40 MHz intolerance a coexistence command
// sets; other commands send a frame once.
void ApplyCoex(World::State &s, std::string_view command)
{
    // Commands are told apart by their place in QNWL_COEX_COMMANDS, so reordering that table
    // changes what they do. Places 0 and 2 set the 40 MHz intolerance and 1 clears it; 5 to 7 and
    // 9 to 11 limit the streams to 1, 2 or 3, and 8 lifts the limit. Places 3 and 4 leave the
    // state as it is.
    radio::RadioState &r = s.radio;
    if (command == QNWL_COEX_COMMANDS[0] || command == QNWL_COEX_COMMANDS[2])
        r.intolerant40 = true;
    else if (command == QNWL_COEX_COMMANDS[1])
        r.intolerant40 = false;
    else if (command == QNWL_COEX_COMMANDS[5] || command == QNWL_COEX_COMMANDS[9])
        r.streamLimit = 1;
    else if (command == QNWL_COEX_COMMANDS[6] || command == QNWL_COEX_COMMANDS[10])
        r.streamLimit = 2;
    else if (command == QNWL_COEX_COMMANDS[7] || command == QNWL_COEX_COMMANDS[11])
        r.streamLimit = 3;
    else if (command == QNWL_COEX_COMMANDS[8])
        r.streamLimit = 0;
}

bool IsDiagnosticProfile(World::State &s, const std::string &name)
{
    const auto &names = s.sc.diagnosticProfiles;
    // Read just to learn whether the driver holds the profile; its content is not used. The name
    // has to be in the scenario's list as well.
    WLANPROFILE stored{};
    return !name.empty() && std::find(names.begin(), names.end(), name) != names.end() &&
           ReadStoredProfile(name, stored);
}

// One diagnostic test at a time, on a diagnostic profile the driver holds.
int StartDiag(World::State &s, const std::string &name)
{
    // Refused while a test runs, even for the same profile, so diagProfile names the one running
    // until EndDiag clears it.
    if (s.radio.diagRunning || !IsDiagnosticProfile(s, name)) {
        J::WriteRadio("diag refused");
        return QNWL_ERROR_FAILURE;
    }
    s.radio.diagRunning = true;
    s.radio.diagProfile = name;
    J::WriteRadio("diag start " + name);
    return QNWL_ERROR_SUCCESS;
}

// Ends the running test; `how` is the word the journal gives the end.
int EndDiag(World::State &s, const char *how)
{
    // Without a running test this fails and writes no journal line, unlike a refused start.
    if (!s.radio.diagRunning)
        return QNWL_ERROR_FAILURE;
    s.radio.diagRunning = false;
    J::WriteRadio(std::string("diag ") + how + " " + s.radio.diagProfile);
    s.radio.diagProfile.clear();
    return QNWL_ERROR_SUCCESS;
}

} // namespace

namespace simwl {

// False says the OID is not one of these and leaves answer as it was, so the caller can try
// elsewhere. Without an HT peer the result is still true, with a zeroed list and Count 0.
bool AdvancedOidQuery(World &world, World::State &s, ULONG oid, std::vector<BYTE> &answer)
{
    if (oid != QT_OID_802_11_BA_PEER_LIST && oid != QT_OID_802_11_BA_PEER_LIST_XP)
        return false;
    BA_PEER_LIST list{};
    if (const ApState *peer = HtPeer(world, s)) {
        std::copy(peer->conf.bssid.begin(), peer->conf.bssid.end(), list.Peer[0].PeerMac);
        list.Count = 1;
    }
    const BYTE *p = reinterpret_cast<const BYTE *>(&list);
    answer.assign(p, p + sizeof list);
    return true;
}

// The return value says whether the OID belongs here, result how the request went. A malformed or
// refused request so returns true with QNWL_ERROR_FAILURE in result; false leaves result as it
// was.
bool AdvancedOidSet(World &world, World::State &s, ULONG oid, const BYTE *data, ULONG length, int &result)
{
    if (oid != QT_OID_802_11_DELETE_BA && oid != QT_OID_802_11_DELETE_BA_XP)
        return false;
    BA_DELETE_REQUEST r{};
    if (length != sizeof r || !data) {
        result = QNWL_ERROR_FAILURE;
        return true;
    }
    std::memcpy(&r, data, sizeof r);
    // With bAllTid set Tid is not looked at, so a Tid of 9 passes then and is refused otherwise.
    if (r.Direction > 1 || (!r.bAllTid && r.Tid > 7)) {
        J::WriteRadio("ba delete refused: direction " + std::to_string(r.Direction) + " tid " + std::to_string(r.Tid));
        result = QNWL_ERROR_FAILURE;
        return true;
    }
    std::array<BYTE, 6> peer{};
    std::copy(std::begin(r.PeerMac), std::end(r.PeerMac), peer.begin());
    std::vector<radio::BaSession> &sessions = world.BaSessions(s);
    // Direction 1 means the recipient sessions, 0 the originator ones. Direction 1 with bAllTid
    // removes the recipient sessions with this peer whatever their TID.
    const auto match = [&](const radio::BaSession &b) {
        return b.recipient == (r.Direction == 1) && b.peer == peer && (r.bAllTid || b.tid == r.Tid);
    };
    const size_t before = sessions.size();
    // Journalled before the erase: remove_if moves elements over the matching ones, so afterwards
    // they could not be named.
    for (const radio::BaSession &b : sessions)
        if (match(b))
            J::WriteRadio("ba delete " + BaText(b));
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(), match), sessions.end());
    result = sessions.size() < before ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE;
    return true;
}

} // namespace simwl

// ---------------------------------------------------------------------------
// The advanced record

int QNWL_ReadAdvanceCfgData(ADVANCE_CONFIG_DATA *pData)
{
    // Gives the record in force from world.AdvanceConfig, where QNWL_ReadConfigData gives a stored
    // one or nothing.
    QNSIM_ENTER(QNWL_ReadAdvanceCfgData, J::Out(pData));
    if (!pData)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pData = world.AdvanceConfig(*s);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadConfigData(ADVANCE_CONFIG_DATA *pData)
{
    QNSIM_ENTER(QNWL_ReadConfigData, J::Out(pData));
    // Only a stored record: without one the caller takes the live values.
    ADVANCE_CONFIG_DATA cfg{};
    // Fails with 0, not QNWL_ERROR_FAILURE. Reading into cfg first leaves *pData untouched on
    // failure.
    if (!pData || !world.AdapterUsable(*s) || !Store::GetBlob("AdvanceConfig", &cfg, sizeof cfg))
        return J::Result(__func__, 0);
    *pData = cfg;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

namespace {

// What both writers of the record share. entryPoint is the caller's __func__, so the journal names
// the function that was called and not this helper.
int TakeRecord(World &world, World::State &s, const ADVANCE_CONFIG_DATA &cfg, const char *entryPoint)
{
    const AdapterState *a = world.CurrentAdapter(s);
    if (!a)
        return J::Result(entryPoint, QNWL_ERROR_FAILURE);
    // An empty text means the adapter can use the record. On a fault nothing is stored and the
    // link is not checked.
    if (const std::string fault = radio::ConfigFault(cfg, a->conf, a->conf.maxRegion, a->conf.maxRegionA);
        !fault.empty()) {
        J::WriteRadio("record refused: " + fault);
        return J::Result(entryPoint, QNWL_ERROR_FAILURE);
    }
    // Read before the store; afterwards it would give the new record and the comparison would find
    // no change.
    const ADVANCE_CONFIG_DATA before = world.AdvanceConfig(s);
    Store::SetBlob("AdvanceConfig", &cfg, sizeof cfg);
    // A byte comparison: writing the record already in force adds no journal line and leaves
    // repositoryStale alone. The store and the link check happen all the same.
    if (std::memcmp(&before, &cfg, sizeof cfg) != 0) {
        const radio::ModeRule *m = radio::FindMode(static_cast<LONG>(cfg.WirelessMode));
        std::string channels;
        for (int ch : world.AvailableChannels(s, static_cast<LONG>(cfg.WirelessMode)))
            channels += " " + std::to_string(ch);
        J::WriteRadio(std::string("mode ") + (m ? m->name : "?") + " regions " + std::to_string(cfg.CountryRegion) +
                      " " + std::to_string(cfg.CountryRegionABand) + " channels" + channels);
        s.repositoryStale = true;
    }
    // A link whose channel or standard the new settings leave out ends.
    world.CheckLink(s);
    return J::Result(entryPoint, QNWL_ERROR_SUCCESS);
}

} // namespace

int QNWL_WriteAdvanceCfgData(ADVANCE_CONFIG_DATA Data)
{
    QNSIM_ENTER(QNWL_WriteAdvanceCfgData,
                J::Args({Num(Data.WirelessMode), Num(Data.CountryRegion), Num(Data.CountryRegionABand),
                         J::Code(Data.TransmitSetting), Num(Data.TransRate), Num(Data.BGProtection)}));
    return TakeRecord(world, *s, Data, __func__);
}

int QNWL_SetAdvanceSetting(const ADVANCE_CONFIG_DATA *pData)
{
    QNSIM_ENTER(QNWL_SetAdvanceSetting, pData
                                            ? J::Args({Num(pData->WirelessMode), Num(pData->CountryRegion),
                                                       Num(pData->CountryRegionABand), J::Code(pData->TransmitSetting)})
                                            : "null");
    if (!pData)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    return TakeRecord(world, *s, *pData, __func__);
}

int QNWL_QueryCountryRegion(LONG *plRegionPacked, LONG *plABandSettable, LONG *plBGBandSettable)
{
    QNSIM_ENTER(QNWL_QueryCountryRegion,
                J::Args({J::Out(plRegionPacked), J::Out(plABandSettable), J::Out(plBGBandSettable)}));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!plRegionPacked || !plABandSettable || !plBGBandSettable || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The adapter's own regions, which the settings replace when settable.
    ULONG r24 = radio::AdapterRegion24(a->conf), r5 = radio::AdapterRegion5(a->conf);
    // An adapter whose region is fixed ignores the record. The result packs 5 GHz above 2.4 GHz, 7
    // bits each: r5 = 7 and r24 = 5 give 0x0705, 1797. Bit 7 is dropped, so 0x85 packs as 5. The 5
    // GHz region counts as settable just when the adapter has that band too.
    if (a->conf.regionSettable) {
        const ADVANCE_CONFIG_DATA cfg = world.AdvanceConfig(*s);
        r24 = cfg.CountryRegion;
        r5 = cfg.CountryRegionABand;
    }
    *plRegionPacked = static_cast<LONG>(((r5 & 0x7F) << 8) | (r24 & 0x7F));
    *plABandSettable = a->conf.bandA && a->conf.regionSettable ? 1 : 0;
    *plBGBandSettable = a->conf.regionSettable ? 1 : 0;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_VerifyCountryRegion(void)
{
    QNSIM_ENTER(QNWL_VerifyCountryRegion, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // A stored record the adapter cannot use (another adapter's) gives way
    // to the adapter's own regions and defaults.
    const ADVANCE_CONFIG_DATA cfg = world.AdvanceConfig(*s);
    // A record without fault stays as it is. Deleting one can change the regions in force, and
    // with them the channels, so the running link is checked again.
    if (!radio::ConfigFault(cfg, a->conf, a->conf.maxRegion, a->conf.maxRegionA).empty()) {
        Store::Delete("AdvanceConfig");
        J::WriteRadio("record reset to the adapter's own");
        world.CheckLink(*s);
    }
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_GetMaxCountryRegion(LONG *plMaxBGBand, LONG *plMaxABand)
{
    QNSIM_ENTER(QNWL_GetMaxCountryRegion, J::Args({J::Out(plMaxBGBand), J::Out(plMaxABand)}));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!plMaxBGBand || !plMaxABand || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *plMaxBGBand = a->conf.maxRegion;
    *plMaxABand = a->conf.maxRegionA;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// 40 MHz channels came with 802.11n, so an adapter without it answers FALSE whatever bw40bg says;
// the 5 GHz question below also needs bandA.
BOOL QNWL_CheckIfAllowBW40InBGBand(void)
{
    QNSIM_ENTER_PLAIN(QNWL_CheckIfAllowBW40InBGBand, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    return J::Result(__func__, a && a->conf.n && a->conf.bw40bg);
}

BOOL QNWL_CheckIfAllowBW40InABand(void)
{
    QNSIM_ENTER_PLAIN(QNWL_CheckIfAllowBW40InABand, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    return J::Result(__func__, a && a->conf.n && a->conf.bandA && a->conf.bw40a);
}

// The answer is 1 or 0, not an error code; without a current adapter it is 0, as in the two
// functions that follow.
int QNWL_Is80211NSupport(void)
{
    QNSIM_ENTER(QNWL_Is80211NSupport, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    return J::Result(__func__, a && a->conf.n ? 1 : 0);
}

int QNWL_Is80211ASupport(void)
{
    QNSIM_ENTER(QNWL_Is80211ASupport, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    return J::Result(__func__, a && a->conf.bandA ? 1 : 0);
}

int QNWL_Is80211ACSupport(void)
{
    QNSIM_ENTER(QNWL_Is80211ACSupport, "");
    const AdapterState *a = world.CurrentAdapter(*s);
    return J::Result(__func__, a && a->conf.ac ? 1 : 0);
}

// One count serves both directions, held to 1 to 3: 2 antennas give 0x22, a configured 0 gives
// 0x11 and 4 gives 0x33.
int QNWL_QueryAntennaNumber(UCHAR *pAntennas)
{
    QNSIM_ENTER(QNWL_QueryAntennaNumber, J::Out(pAntennas));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!pAntennas || !a)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // Transmit chains in the high four bits, receive chains in the low.
    const auto n = static_cast<UCHAR>(std::clamp(a->conf.antennas, 1, 3));
    *pAntennas = static_cast<UCHAR>((n << 4) | n);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_ReadChannelMode(LONG *plChannelMode)
{
    QNSIM_ENTER(QNWL_ReadChannelMode, J::Out(plChannelMode));
    if (!plChannelMode)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    DWORD mode = 0;
    Store::GetDword("ChannelMode", mode);
    *plChannelMode = static_cast<LONG>(mode);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// ---------------------------------------------------------------------------
// CCX

int QNWL_ReadCCX2Cont(CCX2_CONTROL *pControl)
{
    QNSIM_ENTER(QNWL_ReadCCX2Cont, J::Out(pControl));
    if (!pControl)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The kept word, 0 where none is stored. QNWL_QueryCCXInfo gives the active word instead and
    // falls back to this one.
    DWORD word = 0;
    Store::GetDword("CCX2Control", word);
    pControl->word = word;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryCCXInfo(CCX2_CONTROL *pControl)
{
    QNSIM_ENTER(QNWL_QueryCCXInfo, J::Out(pControl));
    if (!pControl || !world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    DWORD word = 0;
    if (!Store::GetDword("CCX2Active", word))
        Store::GetDword("CCX2Control", word);
    pControl->word = word;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetCCXInfo(BOOL bFlag, CCX2_CONTROL Control)
{
    QNSIM_ENTER(QNWL_SetCCXInfo, J::Args({Num(bFlag), J::Code(Control.word)}));
    if (!world.AdapterUsable(*s))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    DWORD before = 0;
    Store::GetDword("CCX2Active", before);
    Store::SetDword("CCX2Active", Control.word);
    // Flag 1 also makes it the adapter's kept word; 0 leaves that to a
    // profile bound to a BSSID.
    if (bFlag)
        Store::SetDword("CCX2Control", Control.word);
    if (before != Control.word)
        J::WriteRadio("ccx " + J::Code(Control.word));
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetACMCmd(ACM_CMD Command)
{
    QNSIM_ENTER(QNWL_SetACMCmd, J::Args({Num(Command.Command), Num(Command.Param)}));
    radio::RadioState &r = s->radio;
    DWORD ccx = 0, wmm[8] = {};
    // Takes the kept CCX word and not the active one: QNWL_SetCCXInfo with flag 0 does not make
    // admission control ready.
    Store::GetDword("CCX2Control", ccx);
    Store::GetBlob("WMM", wmm, sizeof wmm);
    // Admission control asks the AP for a traffic stream: it needs a link,
    // CCX and WMM.
    const bool ready = LinkAp(*s) && QnGetBits(ccx, CCX2_Enable) && wmm[1] != 0;
    // Command 1 adds a stream, 2 removes one and 3 resets the count. Param has to be 1 throughout.
    // The reset is the one command taken without a link, CCX or WMM, so a count left from a lost
    // link can be cleared.
    if (Command.Param != 1 || Command.Command < 1 || Command.Command > 3 || (!ready && Command.Command != 3)) {
        J::WriteRadio("acm refused");
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    }
    // Keeps admittedStreams from going below 0.
    if (Command.Command == 2 && r.admittedStreams == 0) {
        J::WriteRadio("acm delts refused: no stream");
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    }
    r.admittedStreams = Command.Command == 1 ? r.admittedStreams + 1 : Command.Command == 2 ? r.admittedStreams - 1 : 0;
    J::WriteRadio(std::string(Command.Command == 1   ? "acm addts"
                              : Command.Command == 2 ? "acm delts"
                                                     : "acm reset") +
                  " -> " + std::to_string(r.admittedStreams) + " streams");
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WlanIsCCXDiagnosticProfile(const char *pszName)
{
    QNSIM_ENTER(QNWL_WlanIsCCXDiagnosticProfile, J::Text(pszName, 128));
    if (!pszName)
        return J::Result(__func__, 0);
    return J::Result(__func__, IsDiagnosticProfile(*s, FieldText(pszName, 128)) ? 1 : 0);
}

int QNWL_StartDiagTest(void)
{
    QNSIM_ENTER(QNWL_StartDiagTest, "");
    // Tests the active profile, where QNWL_WlanSendS64Start takes the name it is given; StartDiag
    // applies the same conditions to both.
    const std::string name = ActiveProfileName();
    return J::Result(__func__, StartDiag(*s, name));
}

int QNWL_StopDiagTest(void)
{
    QNSIM_ENTER(QNWL_StopDiagTest, "");
    // Ends the same test as QNWL_WlanSendClientAbort, whichever way it was started; just the word
    // in the journal differs.
    return J::Result(__func__, EndDiag(*s, "stop"));
}

int QNWL_WlanSendS64Start(const WCHAR *pwszProfileName)
{
    const std::string name = qn::Utf16ToUtf8(pwszProfileName, 1024);
    QNSIM_ENTER(QNWL_WlanSendS64Start, J::Text(name.c_str(), 1024));
    return J::Result(__func__, StartDiag(*s, name));
}

int QNWL_WlanSendClientAbort(void)
{
    QNSIM_ENTER(QNWL_WlanSendClientAbort, "");
    return J::Result(__func__, EndDiag(*s, "abort"));
}

// ---------------------------------------------------------------------------
// WMM

int QNWL_QueryAndReadWMMCapability(WMM_SETTING *pSetting)
{
    QNSIM_ENTER(QNWL_QueryAndReadWMMCapability, J::Out(pSetting));
    return J::Result(__func__, ReadStoredRecord("WMM", pSetting));
}

namespace {

// The one writer of the WMM record here: wmm, apsd and categories choose which fields are taken
// from `from`, and the others keep their stored values.
int ChangeWmm(const char *entryPoint, const WMM_SETTING &from, bool wmm, bool apsd, bool categories)
{
    const ULONG *values[] = {&from.bWMMEnable,  &from.bAPSDEnable, &from.bAPSD_AC_BE,
                             &from.bAPSD_AC_BK, &from.bAPSD_AC_VI, &from.bAPSD_AC_VO};
    // All six switches are checked, even those not taken: QNWL_EnableAPSD with a bWMMEnable of 2
    // fails though it would leave that field alone.
    for (const ULONG *v : values)
        if (!Flag(*v))
            return J::Result(entryPoint, QNWL_ERROR_FAILURE);
    // Zeros where nothing is stored, so after a first change the switches not taken read as off.
    WMM_SETTING cur{};
    Store::GetBlob("WMM", &cur, sizeof cur);
    if (wmm)
        cur.bWMMEnable = from.bWMMEnable;
    if (apsd)
        cur.bAPSDEnable = from.bAPSDEnable;
    if (categories) {
        cur.bAPSD_AC_BE = from.bAPSD_AC_BE;
        cur.bAPSD_AC_BK = from.bAPSD_AC_BK;
        cur.bAPSD_AC_VI = from.bAPSD_AC_VI;
        cur.bAPSD_AC_VO = from.bAPSD_AC_VO;
    }
    Store::SetBlob("WMM", &cur, sizeof cur);
    J::WriteRadio("wmm " + std::string(cur.bWMMEnable ? "on" : "off") + " apsd " + (cur.bAPSDEnable ? "on" : "off") +
                  " be " + std::to_string(cur.bAPSD_AC_BE) + " bk " + std::to_string(cur.bAPSD_AC_BK) + " vi " +
                  std::to_string(cur.bAPSD_AC_VI) + " vo " + std::to_string(cur.bAPSD_AC_VO));
    return J::Result(entryPoint, QNWL_ERROR_SUCCESS);
}

} // namespace

int QNWL_UpdateWMMEnable(WMM_SETTING Setting)
{
    QNSIM_ENTER(QNWL_UpdateWMMEnable, J::Args({Num(Setting.bWMMEnable), Num(Setting.bAPSDEnable)}));
    return ChangeWmm(__func__, Setting, true, true, false);
}

int QNWL_EnableAPSD(WMM_SETTING Setting)
{
    QNSIM_ENTER(QNWL_EnableAPSD, Num(Setting.bAPSDEnable));
    return ChangeWmm(__func__, Setting, false, true, false);
}

int QNWL_SetAndWriteAPSDSetting(WMM_SETTING Setting)
{
    QNSIM_ENTER(QNWL_SetAndWriteAPSDSetting, J::Args({Num(Setting.bAPSD_AC_BE), Num(Setting.bAPSD_AC_BK),
                                                      Num(Setting.bAPSD_AC_VI), Num(Setting.bAPSD_AC_VO)}));
    return ChangeWmm(__func__, Setting, false, false, true);
}

// ---------------------------------------------------------------------------
// MFP test

int QNWL_QueryMFPCtrl(MFP_CTRL *pControl)
{
    QNSIM_ENTER(QNWL_QueryMFPCtrl, J::Out(pControl));
    return J::Result(__func__, ReadStoredRecord("MFP", pControl));
}

int QNWL_SetMFPCtrl(MFP_CTRL Control)
{
    // The record is treated as a row of bytes, for the journal and the check alike. The journal
    // shows one digit per byte, with 9 for larger values; a byte above 1 refuses the whole call
    // before anything is stored.
    const UCHAR *bytes = reinterpret_cast<const UCHAR *>(&Control);
    std::string shown;
    for (size_t i = 0; i < sizeof Control; ++i)
        shown += static_cast<char>('0' + std::min<UCHAR>(bytes[i], 9));
    QNSIM_ENTER(QNWL_SetMFPCtrl, shown);
    if (!std::all_of(bytes, bytes + sizeof Control, [](UCHAR b) { return b <= 1; }))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // The switches stay; the two triggers run now and are cleared.
    MFP_CTRL kept = Control;
    kept.bSilentLinkDown = 0;
    kept.bInject = 0;
    // Stored before the triggers run and without them, so reading the record back does not show a
    // trigger as set.
    Store::SetBlob("MFP", &kept, sizeof kept);
    if (Control.bInject) {
        std::string how = Control.bUnprotected ? " unprotected" : "";
        how += Control.bIncorrectKey ? " incorrect-key" : "";
        // mfpResult keeps the latest outcome. With both triggers set the silent link down
        // overwrites this one, but the journal has both lines.
        s->radio.mfpResult = "inject " + FrameNames(Control) + how + " -> " + Inject(world, *s, Control);
        J::WriteRadio("mfp " + s->radio.mfpResult);
    }
    if (Control.bSilentLinkDown) {
        // Asked afresh, as an injected deauth above may have ended the link already; the outcome
        // is then "no link".
        const bool linked = LinkAp(*s) != nullptr;
        if (linked)
            world.SilentLinkDown(*s);
        s->radio.mfpResult = std::string("silent link down -> ") + (linked ? "link ended" : "no link");
        J::WriteRadio("mfp " + s->radio.mfpResult);
    }
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// ---------------------------------------------------------------------------
// Block ack, ack policy, coexistence

int QNWL_ReadBACap(ULONG *pulCapability)
{
    QNSIM_ENTER(QNWL_ReadBACap, J::Out(pulCapability));
    if (!pulCapability)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    DWORD stored = 0;
    // Reads the word QNWL_WriteBACap keeps. The default is worked out for the caller and not
    // stored, so BACap stays absent until a write.
    if (!Store::GetDword("BACap", stored)) {
        // Aggregation on with automatic set-up; the first two bytes as made.
        stored = 0x2020;
        stored = QnSetBits(stored, BA_CAP_AutoBA, 1);
        stored = QnSetBits(stored, BA_CAP_MpduAggregation, 1);
        stored = QnSetBits(stored, BA_CAP_Smps, 3);
    }
    *pulCapability = stored;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_WriteBACap(ULONG ulCapability)
{
    QNSIM_ENTER(QNWL_WriteBACap, J::Code(ulCapability));
    // Aggregation takes 1 for on or 2 for off, and a 0 is refused. The bits from 26 up have to be
    // clear, so a word with 0x04000000 in it fails.
    const DWORD aggregation = QnGetBits(ulCapability, BA_CAP_MpduAggregation);
    if ((aggregation != 1 && aggregation != 2) || (ulCapability >> 26) != 0)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    // Kept for later reads; sessions are not touched and nothing is journalled as a radio line.
    // ActiveCapability uses it as long as BACapActive is absent.
    Store::SetDword("BACap", ulCapability);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetBACap(BA_CAP_SETTING Setting)
{
    QNSIM_ENTER(QNWL_SetBACap, J::Args({Num(Setting.AutoBA), Num(Setting.MpduAggregation), Num(Setting.MpduDensity),
                                        Num(Setting.Amsdu), Num(Setting.Amsdu7935), Num(Setting.Smps)}));
    // Amsdu7935 <= Amsdu refuses the larger A-MSDU size while A-MSDU is off. Smps takes 0, 1 and
    // 3, which 802.11n defines as static, dynamic and disabled; 2 is reserved there.
    const bool valid = (Setting.MpduAggregation == 1 || Setting.MpduAggregation == 2) && Setting.MpduDensity <= 7 &&
                       Setting.Amsdu <= 1 && Setting.Amsdu7935 <= Setting.Amsdu &&
                       (Setting.Smps == 0 || Setting.Smps == 1 || Setting.Smps == 3) && Setting.AutoBA <= 1;
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!a || !a->conf.n || !valid)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    Store::SetBlob("BACapActive", &Setting, sizeof Setting);
    // Without aggregation no session stays.
    if (Setting.MpduAggregation != 1) {
        // Each session is journalled before the list is emptied. BaSessions gives the world's own
        // list, so clearing it ends them.
        for (const radio::BaSession &b : world.BaSessions(*s))
            J::WriteRadio("ba delete " + BaText(b));
        world.BaSessions(*s).clear();
    }
    J::WriteRadio(std::string("ba capability aggregation ") + (Setting.MpduAggregation == 1 ? "on" : "off") +
                  " setup " + (Setting.AutoBA ? "auto" : "manual") + " density " + std::to_string(Setting.MpduDensity));
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_AddIMMEBA(BA_ADD_REQUEST Request)
{
    QNSIM_ENTER(QNWL_AddIMMEBA, J::Args({Num(Request.Direction), J::Mac(Request.PeerMac), Num(Request.Tid),
                                         Num(Request.BAWindowSize)}));
    radio::BaSession b;
    b.recipient = Request.Direction == 1;
    std::copy(std::begin(Request.PeerMac), std::end(Request.PeerMac), b.peer.begin());
    b.tid = Request.Tid;
    b.window = Request.BAWindowSize;
    const ApState *peer = HtPeer(world, *s);
    // The first check that fails names the fault. The peer has to be the AP of the present link,
    // compared by BSSID, and a null peer is tested before its address is read.
    std::string fault;
    if (Request.Direction > 1)
        fault = "direction " + std::to_string(Request.Direction);
    else if (Request.Tid > 7)
        fault = "tid " + std::to_string(Request.Tid);
    else if (Request.BAWindowSize < 1 || Request.BAWindowSize > 64)
        fault = "window " + std::to_string(Request.BAWindowSize) + " outside 1 to 64";
    else if (!peer || peer->conf.bssid != b.peer)
        fault = "no HT link with " + radio::MacColons(b.peer.data());
    else if (ActiveCapability().MpduAggregation != 1)
        fault = "aggregation is off";
    if (!fault.empty()) {
        J::WriteRadio("ba add refused: " + fault);
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    }
    std::vector<radio::BaSession> &sessions = world.BaSessions(*s);
    // Direction, peer and TID identify a session. Adding one that exists replaces it: TID 0 with
    // window 64, then again with window 32, leaves one session with 32.
    const auto same = std::find_if(sessions.begin(), sessions.end(), [&](const radio::BaSession &x) {
        return x.recipient == b.recipient && x.peer == b.peer && x.tid == b.tid;
    });
    if (same != sessions.end())
        *same = b;
    else
        sessions.push_back(b);
    J::WriteRadio("ba add " + BaText(b));
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_QueryBATable(BA_TABLE *pTable)
{
    QNSIM_ENTER(QNWL_QueryBATable, J::Out(pTable));
    const AdapterState *a = world.CurrentAdapter(*s);
    if (!pTable || !a || !a->conf.n)
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    std::memset(pTable, 0, sizeof *pTable);
    for (const radio::BaSession &b : TableSessions(world, *s)) {
        BA_TABLE_ENTRY *part = b.recipient ? pTable->Recipient : pTable->Originator;
        BA_TABLE_ENTRY *entry = nullptr;
        // A TidBitmap of 0 marks a free entry. Entries fill from the front, so the search meets
        // the peer's own entry before the first free one and a peer gets one entry per direction.
        // When all 32 are taken by other peers, entry stays null and the session is left out.
        for (size_t i = 0; i < 32 && !entry; ++i) {
            if (part[i].TidBitmap != 0 && std::equal(b.peer.begin(), b.peer.end(), part[i].PeerMac))
                entry = &part[i];
            else if (part[i].TidBitmap == 0)
                entry = &part[i];
        }
        if (!entry)
            continue;
        std::copy(b.peer.begin(), b.peer.end(), entry->PeerMac);
        // One bit per TID: sessions on TID 0 and 5 give 0x21, with their windows in TidValue[0]
        // and TidValue[5]. The shift relies on TIDs of 7 or less, which QNWL_AddIMMEBA enforces.
        entry->TidBitmap = static_cast<UCHAR>(entry->TidBitmap | (1u << b.tid));
        entry->TidValue[b.tid] = static_cast<UCHAR>(b.window);
    }
    pTable->bOriginatorValid = 1;
    pTable->bRecipientValid = 1;
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Reads the kept policy in AckPolicy; what QNWL_SetAckPolicy puts in force is under
// AckPolicyActive and does not show here. On failure the outputs are left as they were.
int QNWL_ReadAckPolicy(ULONG *pulBE, ULONG *pulBK, ULONG *pulVI, ULONG *pulVO)
{
    QNSIM_ENTER(QNWL_ReadAckPolicy, J::Args({J::Out(pulBE), J::Out(pulBK), J::Out(pulVI), J::Out(pulVO)}));
    ULONG v[4] = {};
    // Nothing stored yet reads as a failure: the caller writes its default.
    if (!pulBE || !pulBK || !pulVI || !pulVO || !Store::GetBlob("AckPolicy", v, sizeof v))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    *pulBE = v[0];
    *pulBK = v[1];
    *pulVI = v[2];
    *pulVO = v[3];
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

// Keeps the policy for later reads, needs no adapter and writes no radio line. QNWL_SetAckPolicy
// is the counterpart that puts one in force and does not keep it.
int QNWL_WriteAckPolicy(ULONG ulBE, ULONG ulBK, ULONG ulVI, ULONG ulVO)
{
    QNSIM_ENTER(QNWL_WriteAckPolicy, J::Args({Num(ulBE), Num(ulBK), Num(ulVI), Num(ulVO)}));
    if (!Flag(ulBE) || !Flag(ulBK) || !Flag(ulVI) || !Flag(ulVO))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    const ULONG v[4] = {ulBE, ulBK, ulVI, ulVO};
    Store::SetBlob("AckPolicy", v, sizeof v);
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetAckPolicy(ULONG ulBE, ULONG ulBK, ULONG ulVI, ULONG ulVO)
{
    QNSIM_ENTER(QNWL_SetAckPolicy, J::Args({Num(ulBE), Num(ulBK), Num(ulVI), Num(ulVO)}));
    if (!world.AdapterUsable(*s) || !Flag(ulBE) || !Flag(ulBK) || !Flag(ulVI) || !Flag(ulVO))
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    const ULONG v[4] = {ulBE, ulBK, ulVI, ulVO};
    Store::SetBlob("AckPolicyActive", v, sizeof v);
    J::WriteRadio("ack policy be " + std::to_string(ulBE) + " bk " + std::to_string(ulBK) + " vi " +
                  std::to_string(ulVI) + " vo " + std::to_string(ulVO));
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}

int QNWL_SetCoexMode(const char *pszCommand)
{
    const std::string command = pszCommand ? FieldText(pszCommand, 256) : std::string();
    QNSIM_ENTER(QNWL_SetCoexMode, J::Text(command.c_str(), 256));
    const AdapterState *a = world.CurrentAdapter(*s);
    // The whole text has to equal a table entry, so case and spaces count.
    const bool known = std::find(std::begin(QNWL_COEX_COMMANDS), std::end(QNWL_COEX_COMMANDS), command) !=
                       std::end(QNWL_COEX_COMMANDS);
    // A refusal leaves coexCommand, the intolerance and the stream limit as they were.
    if (!a || !a->conf.n || !known) {
        J::WriteRadio("coex refused: \"" + command + "\"");
        return J::Result(__func__, QNWL_ERROR_FAILURE);
    }
    s->radio.coexCommand = command;
    ApplyCoex(*s, command);
    // Written after ApplyCoex, so it shows the state the command left. A streamLimit of 0 means no
    // limit and prints as "all".
    J::WriteRadio("coex " + command + " (40 MHz " + (s->radio.intolerant40 ? "off" : "allowed") + ", streams " +
                  (s->radio.streamLimit ? std::to_string(s->radio.streamLimit) : std::string("all")) + ")");
    return J::Result(__func__, QNWL_ERROR_SUCCESS);
}
