// The commands qnsimctl sends over the control socket (served in ControlServer.cpp).
#include "sim/world/Hotspot.h"
#include "sim/world/Journal.h"
#include "sim/world/P2p.h"
#include "sim/world/Profiles.h"
#include "sim/world/Radio.h"
#include "sim/world/SoftAp.h"
#include "sim/world/Wfd.h"
#include "sim/world/World.h"

#include "platform/win32/Notify.h"
#include "platform/win32/Time.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace sim {

namespace {

// Answers one request line, words separated by tabs, with one line that starts with "ok" or
// "error". World::Command passes the line to RunCommand and journals it with the answer.
// RunCommand splits it, takes m_mutex until it returns, and goes down a chain of command tests on
// the shared State, where the matching block returns the answer. Blocks that change something
// check their arguments first, write the new state, and then call a helper such as CheckLink,
// DropLink or RetryIfWanted, which needs to find that new state. Power and session notices are
// handed to Schedule instead of being raised on the spot.
std::vector<std::string> SplitTabs(const std::string &line)
{
    std::vector<std::string> out;
    size_t start = 0;
    // The test is <= so that a line ending in a tab still yields its last, empty item, and an
    // empty line yields one empty item.
    while (start <= line.size()) {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    // Drops one empty item at the end: "status" with a tab after it is one word, and an empty line
    // becomes no words at all. Empty items elsewhere stay, so "callback", "5" and two tabs give
    // three words, the last one empty.
    if (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

bool ParseLong(const std::string &text, long long &v)
{
    return ParseInt(text, v);
}

// These words are part of the answers to "status" and "link", so a client may depend on them. The
// switch has no default, which lets a compiler warn when a new Phase has no word here.
const char *PhaseName(Phase p)
{
    switch (p) {
    case Phase::Idle: return "idle";
    case Phase::Associating: return "associating";
    case Phase::Authenticating: return "authenticating";
    case Phase::AwaitPassword: return "password";
    case Phase::Connected: return "connected";
    case Phase::Failed: return "failed";
    }
    return "?";
}

// Calls name on each item and puts "+" between the results: two items give "A+B", an empty list
// gives "". The std::string around the result lets name return a plain C string too.
template <class T, class Name>
std::string JoinNames(const std::vector<T> &items, Name name)
{
    std::string out;
    for (const T &i : items)
        out += (out.empty() ? "" : "+") + std::string(name(i));
    return out;
}

// Passes the length along with the pointer, so the text's size does not depend on where a zero
// byte stands in it.
std::string Quoted(const std::string &text)
{
    return Journal::Text(text.c_str(), text.size());
}

// One row of "ap list".
std::string ApRow(const ApState &ap, bool linked)
{
    const AccessPointConf &c = ap.conf;
    std::ostringstream o;
    // The row is the name followed by KEY=value fields. The key itself is not shown, and the users
    // appear only as a count.
    o << c.name << " ssid=" << Quoted(c.ssid) << " bssid=" << MacText(c.bssid.data()) << " channel=" << c.channel
      << " signal=" << c.signal << " security=" << JoinNames(c.auth, AuthName)
      << " cipher=" << JoinNames(c.ciphers, CipherName) << " standard=" << c.standard << " width=" << c.width
      << " mode=" << (c.adhoc ? "adhoc" : "infrastructure") << " hidden=" << (c.hidden ? 1 : 0)
      << " scanmiss=" << c.scanMiss << " wps=" << (c.wps ? 1 : 0) << " users=" << c.users.size();
    if (linked)
        o << " linked";
    return o.str();
}

} // namespace

// The journal gets refused commands as well as accepted ones. RunCommand has released m_mutex by
// the time it is written.
std::string World::Command(const std::string &line)
{
    const std::string answer = RunCommand(line);
    Journal::WriteCommand(line, answer);
    return answer;
}

std::string World::RunCommand(const std::string &line)
{
    const std::vector<std::string> a = SplitTabs(line);
    if (a.empty())
        return "error: empty command";
    const std::string &cmd = a[0];
    // Held to the end of every branch below: s refers to state this mutex guards, and the helpers
    // get s while it is locked.
    std::unique_lock<std::mutex> lock(m_mutex);
    State &s = m_state;

    if (cmd == "scenario")
        return "ok " + s.path;

    if (cmd == "status") {
        // A refused scenario is answered with its reason in place of the state, so a client can
        // tell by the first word.
        if (!s.error.empty())
            return "error: the scenario was refused: " + s.error;
        const AdapterState *ad = CurrentAdapter(s);
        std::ostringstream o;
        o << "ok adapter=" << (ad ? "present" : "absent") << " hwradio=" << (s.hwRadio ? "on" : "off")
          << " link=" << PhaseName(s.link.phase) << " linkstate=" << s.link.linkState << " ap=" << s.link.apName;
        // The address is left out until the link has one. The casts make each part print as a
        // number even if it is of a character type.
        if (s.link.addressed)
            o << " ip=" << int(s.link.ip[0]) << '.' << int(s.link.ip[1]) << '.' << int(s.link.ip[2]) << '.'
              << int(s.link.ip[3]);
        o << " session=" << s.session << (s.suspended ? " suspended" : "");
        return o.str();
    }

    if (cmd == "link") {
        if (a.size() != 1)
            return "error: usage: link";
        const Link &l = s.link;
        std::ostringstream o;
        o << "ok state=" << PhaseName(l.phase) << " linkstate=" << l.linkState
          << " profile=" << Quoted(FieldText(l.profile.strProfileName, sizeof l.profile.strProfileName))
          << " ap=" << l.apName;
        // Looks the linked access point up by name. If it is no longer in the list, or nothing is
        // linked, the answer simply lacks the fields from ssid to rate.
        for (const ApState &ap : s.aps) {
            if (ap.conf.name != l.apName || l.apName.empty())
                continue;
            WLAN_STATUS st{};
            FillStatus(s, st);
            // The BSSID is the one the link holds, while SSID, channel and signal are the access
            // point's present settings.
            o << " ssid=" << Quoted(ap.conf.ssid) << " bssid=" << MacText(l.bssid.data())
              << " channel=" << ap.conf.channel << " signal=" << ap.conf.signal;
            if (l.phase == Phase::Connected)
                o << " rate=" << st.txRate;
        }
        if (l.addressed)
            o << " ip=" << int(l.ip[0]) << '.' << int(l.ip[1]) << '.' << int(l.ip[2]) << '.' << int(l.ip[3]);
        return o.str();
    }

    if (cmd == "adapter") {
        if (a.size() != 2 || a[1] != "list")
            return "error: usage: adapter list";
        std::string out = "ok";
        for (size_t i = 0; i < s.adapters.size(); ++i) {
            const AdapterState &ad = s.adapters[i];
            std::ostringstream o;
            // Rows count from 1, the same numbers plug and unplug take. s.selected counts from 0,
            // so it is compared with i itself.
            o << (i + 1) << " description=" << Quoted(ad.conf.description) << " mac=" << MacText(ad.conf.mac.data())
              << " guid=" << ad.conf.guid << " present=" << (ad.present ? 1 : 0) << " enabled=" << (ad.enabled ? 1 : 0)
              << " selected=" << (s.selected == static_cast<int>(i) ? 1 : 0);
            out += "\t" + o.str();
        }
        return out;
    }

    if (cmd == "plug" || cmd == "unplug") {
        // Without a number the command means the first adapter. With two adapters 1 and 2 are
        // accepted and 3 gets the usage text; with none, any number is refused here and the bare
        // command by the next test.
        long long n = 1;
        if (a.size() > 2 ||
            (a.size() == 2 && (!ParseLong(a[1], n) || n < 1 || n > static_cast<long long>(s.adapters.size()))))
            return "error: usage: " + cmd + " [ADAPTER], ADAPTER from 1 to " + std::to_string(s.adapters.size());
        if (s.adapters.empty())
            return "error: the world has no adapter";
        AdapterState &ad = s.adapters[static_cast<size_t>(n - 1)];
        const bool arrival = cmd == "plug";
        // Repeating a plug or unplug stops here, so PlugChanged runs only for a real change.
        if (ad.present == arrival)
            return "ok unchanged";
        ad.present = arrival;
        PlugChanged(s, static_cast<int>(n - 1), arrival);
        return "ok";
    }

    if (cmd == "ap") {
        if (a.size() == 2 && a[1] == "list") {
            std::string out = "ok";
            for (const ApState &ap : s.aps)
                out += "\t" + ApRow(ap, !s.link.apName.empty() && ap.conf.name == s.link.apName);
            return out;
        }
        if (a.size() < 3)
            return "error: usage: ap list | ap add NAME KEY=VALUE... | ap set NAME KEY=VALUE... | ap remove NAME | "
                   "ap move NAME CHANNEL | ap signal NAME DBM | ap miss NAME CHANCE";
        const std::string &sub = a[1];
        const std::string &name = a[2];
        // One lookup serves all the subcommands below: add needs the name to be free, the others
        // need it to be found.
        auto it = std::find_if(s.aps.begin(), s.aps.end(), [&](const ApState &ap) { return ap.conf.name == name; });
        if (sub == "add") {
            if (it != s.aps.end())
                return "error: an access point named " + name + " exists";
            std::vector<std::pair<std::string, std::string>> pairs;
            std::string error;
            // The pairs start at word 3, after "ap", the subcommand and the name. The error text
            // of CommandPairs is returned as it is, while that of ParseAccessPoint gets its
            // "error: " here.
            if (!CommandPairs(a, 3, pairs, error))
                return error;
            std::optional<AccessPointConf> conf = ParseAccessPoint(name, pairs, error);
            if (!conf)
                return "error: " + error;
            // A BSSID belongs to one access point at a time; add and set both refuse one that
            // another holds.
            for (const ApState &ap : s.aps)
                if (ap.conf.bssid == conf->bssid)
                    return "error: the BSSID " + MacText(conf->bssid.data()) + " is taken by " + ap.conf.name;
            s.aps.push_back(ApState{*conf});
            CheckLink(s);
            return "ok";
        }
        if (it == s.aps.end())
            return "error: no access point named " + name;
        if (sub == "remove") {
            // The erase comes first so that CheckLink judges the link by a list without this
            // access point. After it, the iterator may not be used again.
            s.aps.erase(it);
            CheckLink(s);
            return "ok";
        }
        if (sub == "set") {
            std::vector<std::pair<std::string, std::string>> pairs;
            std::string error;
            // With fewer than four words CommandPairs is not called and error stays empty, which
            // is how the next line knows to give the usage text.
            if (a.size() < 4 || !CommandPairs(a, 3, pairs, error))
                return error.empty() ? "error: usage: ap set NAME KEY=VALUE..." : error;
            // The changes go into a copy, so a bad pair or a taken BSSID leaves the access point
            // exactly as it was.
            AccessPointConf changed = it->conf;
            if (!ChangeAccessPoint(changed, pairs, error))
                return "error: " + error;
            // The access point being changed is skipped by its address; otherwise its own
            // unchanged BSSID would count as taken.
            for (const ApState &ap : s.aps)
                if (&ap != &*it && ap.conf.bssid == changed.bssid)
                    return "error: the BSSID " + MacText(changed.bssid.data()) + " is taken by " + ap.conf.name;
            // Must be worked out before the move below overwrites the old settings. A change of
            // channel or signal alone does not count as a reconfiguration and is left to
            // CheckLink.
            const bool reconfigured = changed.auth != it->conf.auth || changed.ciphers != it->conf.ciphers ||
                                      changed.key != it->conf.key || changed.keyIndex != it->conf.keyIndex ||
                                      changed.users.size() != it->conf.users.size() || changed.ssid != it->conf.ssid ||
                                      changed.bssid != it->conf.bssid;
            it->conf = std::move(changed);
            // A reconfigured AP sends its stations away; they come back
            // with what they have.
            if (reconfigured && s.link.apName == name)
                DropLink(s, 1, true);
            CheckLink(s);
            return "ok";
        }
        // From here on each subcommand takes exactly one value after the name.
        if (a.size() != 4)
            return "error: usage: ap " + sub + " NAME VALUE";
        if (sub == "miss") {
            char *end = nullptr;
            const double chance = std::strtod(a[3].c_str(), &end);
            // The whole word must be a number: "0.5x" leaves end at the "x", and an empty word,
            // which strtod would turn into 0, is tested by itself. Writing the range as a negated
            // test also refuses NaN, for which both comparisons are false.
            if (a[3].empty() || !end || *end != '\0' || !(chance >= 0 && chance <= 1))
                return "error: a chance is from 0 to 1";
            it->conf.scanMiss = chance;
            return "ok";
        }
        long long v = 0;
        if (!ParseLong(a[3], v))
            return "error: usage: ap " + sub + " NAME NUMBER";
        if (sub == "move") {
            // The plain range comes first, which also makes the cast to int below lossless.
            // ChannelFault then judges the channel against the access point's standard and returns
            // an empty text when it fits.
            if (v < 1 || v > 165)
                return "error: no such channel " + a[3];
            if (const std::string fault = ChannelFault(static_cast<int>(v), it->conf.standard); !fault.empty())
                return "error: " + fault;
            it->conf.channel = static_cast<int>(v);
        } else if (sub == "signal") {
            if (v < -120 || v > 0)
                return "error: a signal is from -120 to 0 dBm";
            it->conf.signal = static_cast<int>(v);
        } else {
            return "error: unknown ap command " + sub;
        }
        // Reached by move and signal alone, after the new value is stored, so the link is judged
        // by it.
        CheckLink(s);
        return "ok";
    }

    // These two get the whole word list with the command in front, since one function serves both
    // names. wfd and p2p below get only the words after the command.
    if (cmd == "softap" || cmd == "station")
        return softap::Command(*this, s, a);

    if (cmd == "hs20") {
        if (a.size() != 1)
            return "error: usage: hs20";
        return hs20::Report(s);
    }

    if (cmd == "wps") {
        if (a.size() != 2)
            return "error: usage: wps NAME (press the access point's push button) | wps adapter";
        // The word "adapter" is tested before the access points' names, so an access point called
        // that cannot be pressed with this command.
        if (a[1] == "adapter") {
            if (!AdapterUsable(s))
                return "error: no adapter is present";
            // The driver runs the push-button exchange itself and tells
            // the utility of the press once.
            s.hwPbcPressed = true;
            // With the radio off the press is only noted in hwPbcPressed and no exchange starts
            // here.
            if (s.hwRadio)
                StartHardwareWps(s);
            return "ok";
        }
        auto it = std::find_if(s.aps.begin(), s.aps.end(), [&](const ApState &ap) { return ap.conf.name == a[1]; });
        if (it == s.aps.end())
            return "error: no access point named " + a[1];
        if (!it->conf.wps)
            return "error: " + a[1] + " offers no WPS";
        // The press is stored as the tick at which it ends. Pressing again sets a new end counted
        // from now; it does not add to the old one.
        it->pbcUntil = GetTickCount64() + s.sc.timing.wpsWalkMs;
        return "ok";
    }

    if (cmd == "enrollee") {
        if (a.size() == 2 && a[1] == "list") {
            std::string out = "ok";
            // Read once, so that all rows are judged at the same moment. With a pbcUntil of
            // 170000, a row shows pressed=1 at tick 169999 and pressed=0 at 170000.
            const ULONGLONG now = GetTickCount64();
            for (const EnrolleeState &e : s.enrollees) {
                std::ostringstream o;
                o << e.conf.name << " mac=" << MacText(e.conf.mac.data()) << " model=" << Quoted(e.conf.model)
                  << " method=" << (e.conf.pbc ? "PBC" : "PIN") << " pressed=" << (e.pbcUntil > now ? 1 : 0)
                  << " configured=" << (e.configured ? 1 : 0);
                // The SSID is taken by its length, not up to a zero byte, and never more than 32
                // bytes whatever the length field says.
                if (e.configured)
                    o << " ssid="
                      << Quoted(std::string(reinterpret_cast<const char *>(e.credential.SSID),
                                            std::min<ULONG>(e.credential.SsidLength, 32)));
                out += "\t" + o.str();
            }
            return out;
        }
        if (a.size() < 3)
            return "error: usage: enrollee list | enrollee add NAME MAC=... [Model=...] [Method=PIN|PBC] [PIN=...] | "
                   "enrollee remove NAME | enrollee press NAME";
        const std::string &sub = a[1];
        const std::string &name = a[2];
        auto it = std::find_if(s.enrollees.begin(), s.enrollees.end(),
                               [&](const EnrolleeState &e) { return e.conf.name == name; });
        if (sub == "add") {
            if (it != s.enrollees.end())
                return "error: an enrollee named " + name + " exists";
            std::vector<std::pair<std::string, std::string>> pairs;
            std::string error;
            if (!CommandPairs(a, 3, pairs, error))
                return error;
            std::optional<EnrolleeConf> conf = ParseEnrollee(name, pairs, error);
            if (!conf)
                return "error: " + error;
            // As with BSSIDs, two enrollees may not share a MAC address.
            for (const EnrolleeState &e : s.enrollees)
                if (e.conf.mac == conf->mac)
                    return "error: the MAC " + MacText(conf->mac.data()) + " is taken by " + e.conf.name;
            s.enrollees.push_back(EnrolleeState{*conf});
            EnrolleeProbes(s);
            return "ok";
        }
        if (it == s.enrollees.end())
            return "error: no enrollee named " + name;
        // Here and for press, words after the name make the test fail, and the command ends in the
        // error at the bottom of this block.
        if (sub == "remove" && a.size() == 3) {
            s.enrollees.erase(it);
            return "ok";
        }
        if (sub == "press" && a.size() == 3) {
            it->pbcUntil = GetTickCount64() + s.sc.timing.wpsWalkMs;
            EnrolleeProbes(s);
            return "ok";
        }
        return "error: unknown enrollee command " + sub;
    }

    if (cmd == "radio") {
        if (a.size() == 2 && a[1] == "settings") {
            // A list: its items separated by tabs.
            std::string out = "ok";
            // The report has one item per line. A line break inside the answer would end it early
            // for the client, so the lines are taken apart and joined with tabs.
            std::istringstream lines(RadioReport(s));
            for (std::string item; std::getline(lines, item);)
                out += "\t" + item;
            return out;
        }
        if (a.size() != 2 || (a[1] != "on" && a[1] != "off"))
            return "error: usage: radio on|off|settings";
        const bool on = a[1] == "on";
        if (s.hwRadio == on)
            return "ok unchanged";
        // Stored before the helpers run, so both of them see the new switch position.
        s.hwRadio = on;
        if (on)
            RetryIfWanted(s);
        else
            SetRadioOff(s);
        return "ok";
    }

    if (cmd == "callback") {
        long long code = 0;
        // The upper bound is the largest DWORD, so the cast further down loses nothing.
        if (a.size() < 2 || a.size() > 3 || !ParseLong(a[1], code) || code < 0 || code > 0xFFFFFFFFll)
            return "error: usage: callback CODE [TEXT]";
        // The input is as large as the largest a code reads (the PAC data of
        // QS_CBS_FAST_SAVE_PAC): the text, then zeros.
        std::vector<BYTE> data(sizeof(FAST_PAC_DATA), 0);
        if (a.size() == 3) {
            // One byte fewer than the buffer holds, so at least one zero follows even the longest
            // text.
            if (a[2].size() >= data.size())
                return "error: the text has at most " + std::to_string(data.size() - 1) + " bytes";
            std::copy(a[2].begin(), a[2].end(), data.begin());
        }
        if (!s.callback)
            return "error: no call-back was given to QNWL_AdapterSelect";
        EmitCallback(s, static_cast<DWORD>(code), std::move(data));
        return "ok";
    }

    if (cmd == "message") {
        // Omitted parameters stay 0. WPARAM and LPARAM have no range check and may be negative: -1
        // arrives with all bits set.
        long long msg = 0, wp = 0, lp = 0;
        if (a.size() < 2 || a.size() > 4 || !ParseLong(a[1], msg) || msg < 0 || msg > 0xFFFF ||
            (a.size() > 2 && !ParseLong(a[2], wp)) || (a.size() > 3 && !ParseLong(a[3], lp)))
            return "error: usage: message MESSAGE [WPARAM [LPARAM]]";
        if (!s.msgWnd)
            return "error: no window was given to QNWL_Initial";
        EmitMessage(s, static_cast<UINT>(msg), static_cast<WPARAM>(wp), static_cast<LPARAM>(lp));
        return "ok";
    }

    if (cmd == "release") {
        if (a.size() != 2)
            return "error: usage: release ENTRYPOINT";
        // The name is erased before the wake-up, so a woken thread finds it gone. A thread that
        // waits with m_mutex goes on only after this command returns.
        if (s.held.erase(a[1]) == 0)
            return "error: " + a[1] + " is not held";
        m_releasedCv.notify_all();
        return "ok";
    }

    if (cmd == "suspend" || cmd == "resume") {
        if (a.size() != 1)
            return "error: usage: " + cmd;
        const bool suspend = cmd == "suspend";
        if (s.suspended == suspend)
            return "ok unchanged";
        s.suspended = suspend;
        // Link, hosted network and P2P are taken down before the suspend notice is scheduled, so
        // whoever hears it finds them already ended.
        if (suspend) {
            DropLink(s, 1, false);
            // The adapter sleeps: the hosted network does not wake with it.
            softap::AdapterDown(*this, s, s.softAp.adapter, "the machine sleeps");
            p2p::AdapterGone(s);
            Schedule(0, [] { QnRaisePowerBroadcast(PBT_APMSUSPEND); });
        } else {
            // Both notices go in one scheduled call, which keeps their order: Windows too sends
            // the automatic resume first and the one for a present user after it.
            Schedule(0, [] {
                QnRaisePowerBroadcast(PBT_APMRESUMEAUTOMATIC);
                QnRaisePowerBroadcast(PBT_APMRESUMESUSPEND);
            });
            RetryIfWanted(s);
        }
        return "ok";
    }

    if (cmd == "wfd")
        return wfd::Command(*this, s, std::vector<std::string>(a.begin() + 1, a.end()));

    if (cmd == "session") {
        long long id = 0;
        if (a.size() != 2 || !ParseLong(a[1], id) || id < 0 || id > 0xFFFF)
            return "error: usage: session ID";
        // Kept because the disconnect notice must name the session being left.
        const DWORD old = s.session;
        if (old == static_cast<DWORD>(id))
            return "ok unchanged";
        s.session = static_cast<DWORD>(id);
        // old and id are captured by value, as these locals may be gone when the call runs. Going
        // from session 1 to 2 raises a disconnect of 1, then a connect of 2.
        Schedule(0, [old, id] {
            QnRaiseSessionChange(WTS_CONSOLE_DISCONNECT, old);
            QnRaiseSessionChange(WTS_CONSOLE_CONNECT, static_cast<DWORD>(id));
        });
        return "ok";
    }

    if (cmd == "p2p")
        return p2p::Command(*this, s, std::vector<std::string>(a.begin() + 1, a.end()));

    return "error: unknown command " + cmd;
}

} // namespace sim
