// The radio settings in the world: which record is in force, the channels
// and standards it allows, what a link may use of an AP under it, the
// block-ack sessions of the link and the report qnsimctl shows.
#include "sim/world/World.h"

#include <algorithm>
#include <sstream>

namespace sim {

namespace {

// The ac ability counts only together with 5 GHz and n; an adapter without bandA gets a 2.4 GHz
// mode even if its ac flag is set.
LONG DefaultMode(const AdapterConf &a)
{
    if (!a.bandA)
        return a.n ? radio::PHY_BGN : radio::PHY_BG;
    if (!a.n)
        return radio::PHY_ABG;
    return a.ac ? radio::PHY_ABGNAC : radio::PHY_ABGN;
}

// The regions in force: the record's where the user may set them, else the
// adapter's own; a region beyond the model's list is read as its default.
ULONG Region24(const ADVANCE_CONFIG_DATA &cfg, const AdapterConf &a)
{
    const ULONG r = a.regionSettable ? cfg.CountryRegion : radio::AdapterRegion24(a);
    return r < radio::RegionCount24(a.deviceModel) ? r : radio::DefaultRegion24(a.deviceModel);
}

ULONG Region5(const ADVANCE_CONFIG_DATA &cfg, const AdapterConf &a)
{
    const ULONG r = a.regionSettable ? cfg.CountryRegionABand : radio::AdapterRegion5(a);
    return r < radio::RegionCount5(a.deviceModel) ? r : radio::DefaultRegion5(a.deviceModel);
}

const char *OnOff(bool on)
{
    return on ? "on" : "off";
}

} // namespace

// A stored record is returned whole, with nothing merged from the adapter. Without one, defaults
// are worked out anew on each call and not stored, so they follow the current adapter. With no
// adapter they come from a default AdapterConf.
ADVANCE_CONFIG_DATA World::AdvanceConfig(State &s)
{
    ADVANCE_CONFIG_DATA cfg{};
    if (Store::GetBlob("AdvanceConfig", &cfg, sizeof cfg))
        return cfg;
    const AdapterState *a = CurrentAdapter(s);
    const AdapterConf conf = a ? a->conf : AdapterConf{};
    cfg.CountryRegion = radio::AdapterRegion24(conf);
    cfg.CountryRegionABand = radio::AdapterRegion5(conf);
    cfg.TXBurst = 1;
    cfg.WirelessMode = static_cast<ULONG>(DefaultMode(conf));
    cfg.CCX2Control.word = QnSetBits(0, CCX2_dBmToRoam, 70);
    // For an adapter without n the whole TransmitSetting word stays zero.
    if (conf.n) {
        DWORD t = QnSetBits(0, TRANSMIT_PhyMode, cfg.WirelessMode);
        // 33 means automatic: LinkAbility turns it into -1 and RadioReport prints "auto".
        t = QnSetBits(t, TRANSMIT_MCS, 33);
        t = QnSetBits(t, TRANSMIT_BW, 1);
        t = QnSetBits(t, TRANSMIT_ShortGI, 1);
        t = QnSetBits(t, TRANSMIT_STBC, 1);
        t = QnSetBits(t, TRANSMIT_TRANSNO, 2);
        cfg.TransmitSetting = t;
    }
    return cfg;
}

LONG World::WirelessMode(State &s)
{
    return static_cast<LONG>(AdvanceConfig(s).WirelessMode);
}

// Takes the mode from the caller, not from the record in force, while the regions do come from the
// record. Empty without an adapter; a longer list keeps its first 64 channels.
std::vector<int> World::AvailableChannels(State &s, LONG phyMode)
{
    const AdapterState *a = CurrentAdapter(s);
    if (!a)
        return {};
    const ADVANCE_CONFIG_DATA cfg = AdvanceConfig(s);
    std::vector<int> out = radio::AvailableChannels(a->conf.deviceModel, Region24(cfg, a->conf), Region5(cfg, a->conf),
                                                    phyMode, a->conf.bandA);
    if (out.size() > 64)
        out.resize(64);
    return out;
}

// Returns 0 without an adapter. In RateAbility the same 0 means the AP's best, so LinkAbility
// returns before it would use this result.
unsigned World::LinkStandard(State &s, const AccessPointConf &ap)
{
    const AdapterState *a = CurrentAdapter(s);
    if (!a)
        return 0;
    return radio::LinkStandard(WirelessMode(s), ap.standard, ap.channel, a->conf.n, a->conf.ac);
}

// Gathers what LinkRate needs from the adapter, the settings record and the runtime state in
// s.radio. The signal and the AP's own width are left to LinkRate, so wide here means 40 MHz is
// permitted, not that the AP runs it.
RateAbility World::LinkAbility(State &s, const AccessPointConf &ap, bool htCipher)
{
    const AdapterState *a = CurrentAdapter(s);
    RateAbility r;
    r.n = a && a->conf.n;
    r.ac = a && a->conf.ac;
    r.antennas = a ? a->conf.antennas : 1;
    r.htCipher = htCipher;
    // The remaining fields keep their permissive defaults, which has no effect on HT: n is already
    // false, so HighThroughput fails.
    if (!a)
        return r;
    const ADVANCE_CONFIG_DATA cfg = AdvanceConfig(s);
    const radio::LinkOptions o = radio::OptionsOf(cfg);
    r.standard = LinkStandard(s, ap);
    // The limit can only lower the count: 2 antennas with a limit of 1 give one stream, and a
    // limit of 3 leaves 2. Zero or less means no limit.
    if (s.radio.streamLimit > 0)
        r.antennas = std::min(r.antennas, s.radio.streamLimit);
    r.shortGI = o.shortGI;
    r.fixedMcs = o.mcs == 33 ? -1 : o.mcs;
    r.fixedLegacy = radio::LegacyRateMbps(o.legacyRate);
    const bool band5 = ap.channel > 14;
    const std::vector<int> channels = AvailableChannels(s, o.mode);
    // 40 MHz needs the setting, the adapter's ability in this band, no 40 MHz intolerance, and a
    // second channel for the AP within the channels the mode and region allow.
    r.wide = o.bw40 && (band5 ? a->conf.bw40a : a->conf.bw40bg) && !s.radio.intolerant40 &&
             radio::SecondChannel(channels, ap.channel);
    return r;
}

// Sessions belong to one connection attempt. The list is emptied here, on access, when the link is
// not connected or the attempt number has changed, so code reading s.radio.ba directly could see
// sessions of an earlier link. The reference points into s, and what is added while unconnected is
// gone at the next call.
std::vector<radio::BaSession> &World::BaSessions(State &s)
{
    if (s.link.phase != Phase::Connected || s.radio.baAttempt != s.link.attempt) {
        s.radio.ba.clear();
        s.radio.baAttempt = s.link.attempt;
    }
    return s.radio.ba;
}

// Does nothing in phases other than Connected, so a connection still being made is left to run.
void World::SilentLinkDown(State &s)
{
    if (s.link.phase == Phase::Connected)
        DropLink(s, 1, true);
}

std::string World::RadioReport(State &s)
{
    std::ostringstream out;
    const AdapterState *a = CurrentAdapter(s);
    if (!a)
        return "adapter none\n";
    const ADVANCE_CONFIG_DATA cfg = AdvanceConfig(s);
    // The stored mode may match no rule; the null result is then printed as "?".
    const radio::ModeRule *mode = radio::FindMode(static_cast<LONG>(cfg.WirelessMode));
    out << "mode " << cfg.WirelessMode << " " << (mode ? mode->name : "?") << "\n";
    out << "model " << a->conf.deviceModel << "\n";
    // Prints the regions after the fallback to the model's default, which can differ from the
    // numbers in the record.
    out << "region " << Region24(cfg, a->conf) << " " << Region5(cfg, a->conf) << "\n";
    out << "channels";
    for (int ch : AvailableChannels(s, static_cast<LONG>(cfg.WirelessMode)))
        out << " " << ch;
    out << "\n";
    const radio::LinkOptions o = radio::OptionsOf(cfg);
    // The rate is printed as the setting's code, not in Mbit/s; LinkAbility converts that code
    // with LegacyRateMbps. A code of 0 is automatic.
    out << "ht bw " << (o.bw40 ? "auto" : "20") << " gi " << (o.shortGI ? "auto" : "long") << " mcs "
        << (o.mcs == 33 ? std::string("auto") : std::to_string(o.mcs)) << " rate "
        << (o.legacyRate ? std::to_string(o.legacyRate) : std::string("auto")) << "\n";
    // The result of GetBlob is not checked, so the zeroed struct provides the values to print, all
    // off, if the store does not fill it.
    WMM_SETTING w{};
    Store::GetBlob("WMM", &w, sizeof w);
    out << "wmm " << OnOff(w.bWMMEnable) << " apsd " << OnOff(w.bAPSDEnable) << " be " << w.bAPSD_AC_BE << " bk "
        << w.bAPSD_AC_BK << " vi " << w.bAPSD_AC_VI << " vo " << w.bAPSD_AC_VO << "\n";
    DWORD ccx = 0;
    Store::GetDword("CCX2Control", ccx);
    char word[16];
    std::snprintf(word, sizeof word, "0x%08X", static_cast<unsigned>(ccx));
    out << "ccx " << word << "\n";
    MFP_CTRL m{};
    Store::GetBlob("MFP", &m, sizeof m);
    out << "mfp " << OnOff(m.bMFPEnable) << " required " << OnOff(m.bMFPRequired) << " sha256 " << OnOff(m.bForceSHA256)
        << "\n";
    if (!s.radio.mfpResult.empty())
        out << "mfp-test " << s.radio.mfpResult << "\n";
    // Goes through BaSessions so that sessions of an earlier attempt are dropped before printing;
    // asking for the report can therefore change the state.
    for (const radio::BaSession &b : BaSessions(s))
        out << "ba " << (b.recipient ? "recipient " : "originator ") << radio::MacColons(b.peer.data()) << " tid "
            << b.tid << " window " << b.window << "\n";
    out << "acm " << s.radio.admittedStreams << "\n";
    if (!s.radio.coexCommand.empty())
        out << "coex " << s.radio.coexCommand << "\n";
    out << "diag " << (s.radio.diagRunning ? "running " + s.radio.diagProfile : std::string("idle")) << "\n";
    if (s.link.phase == Phase::Connected) {
        // The link knows its AP by name, so the list is searched for it; if no AP bears the name,
        // no link line appears.
        for (const ApState &ap : s.aps) {
            if (ap.conf.name != s.link.apName)
                continue;
            const unsigned standard = LinkStandard(s, ap.conf);
            out << "link " << ap.conf.name << " 802.11" << radio::StandardName(standard) << "\n";
        }
    }
    return out.str();
}

} // namespace sim
