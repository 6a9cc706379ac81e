// The commands qnsimctl sends over the control socket (served in ControlServer.cpp).
#include "sim/world/ControlProtocol.h"
#include "sim/world/Profiles.h"
#include "sim/world/Radio.h"
#include "sim/world/World.h"

#include "platform/win32/Notify.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sim {

namespace {

std::vector<std::string> SplitTabs(const std::string &line)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= line.size()) {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    if (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

bool ParseLong(const std::string &text, long long &v)
{
    return ParseInt(text, v);
}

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

} // namespace

std::string World::Command(const std::string &line)
{
    const std::vector<std::string> a = SplitTabs(line);
    if (a.empty())
        return "error: empty command";
    const std::string &cmd = a[0];
    std::unique_lock<std::mutex> lock(m_mutex);
    State &s = m_state;

    if (cmd == "scenario")
        return "ok " + s.path;

    if (cmd == "status") {
        const AdapterState *ad = CurrentAdapter(s);
        std::ostringstream o;
        o << "ok adapter=" << (ad ? "present" : "absent") << " hwradio=" << (s.hwRadio ? "on" : "off")
          << " link=" << PhaseName(s.link.phase) << " linkstate=" << s.link.linkState << " ap=" << s.link.apName;
        if (s.link.addressed)
            o << " ip=" << int(s.link.ip[0]) << '.' << int(s.link.ip[1]) << '.' << int(s.link.ip[2]) << '.'
              << int(s.link.ip[3]);
        o << " session=" << s.session << (s.suspended ? " suspended" : "");
        return o.str();
    }

    if (cmd == "plug" || cmd == "unplug") {
        long long n = 1;
        if (a.size() > 2 ||
            (a.size() == 2 && (!ParseLong(a[1], n) || n < 1 || n > static_cast<long long>(s.adapters.size()))))
            return "error: usage: " + cmd + " [ADAPTER], ADAPTER from 1 to " + std::to_string(s.adapters.size());
        if (s.adapters.empty())
            return "error: the world has no adapter";
        AdapterState &ad = s.adapters[static_cast<size_t>(n - 1)];
        const bool arrival = cmd == "plug";
        if (ad.present == arrival)
            return "ok unchanged";
        ad.present = arrival;
        PlugChanged(s, static_cast<int>(n - 1), arrival);
        return "ok";
    }

    if (cmd == "ap") {
        if (a.size() < 3)
            return "error: usage: ap add NAME KEY=VALUE... | ap remove NAME | ap move NAME CHANNEL | ap signal NAME "
                   "DBM";
        const std::string &sub = a[1];
        const std::string &name = a[2];
        auto it = std::find_if(s.aps.begin(), s.aps.end(), [&](const ApState &ap) { return ap.conf.name == name; });
        if (sub == "add") {
            if (it != s.aps.end())
                return "error: an access point named " + name + " exists";
            std::vector<std::pair<std::string, std::string>> pairs;
            for (size_t i = 3; i < a.size(); ++i) {
                const size_t eq = a[i].find('=');
                if (eq == std::string::npos)
                    return "error: expected KEY=VALUE, got " + a[i];
                pairs.emplace_back(a[i].substr(0, eq), a[i].substr(eq + 1));
            }
            std::string error;
            std::optional<AccessPointSpec> conf = ParseAccessPoint(name, pairs, error);
            if (!conf)
                return "error: " + error;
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
            s.aps.erase(it);
            CheckLink(s);
            return "ok";
        }
        long long v = 0;
        if (a.size() != 4 || !ParseLong(a[3], v))
            return "error: usage: ap " + sub + " NAME NUMBER";
        if (sub == "move") {
            if (ChannelToKHz(static_cast<int>(v)) == 0 || v > 165)
                return "error: no such channel " + a[3];
            it->conf.channel = static_cast<int>(v);
        } else if (sub == "signal") {
            if (v < -120 || v > 0)
                return "error: a signal is from -120 to 0 dBm";
            it->conf.signal = static_cast<int>(v);
        } else {
            return "error: unknown ap command " + sub;
        }
        CheckLink(s);
        return "ok";
    }

    if (cmd == "wps") {
        if (a.size() != 2)
            return "error: usage: wps NAME (press the access point's push button) | wps adapter";
        if (a[1] == "adapter") {
            s.hwPbcPressed = true;
            return "ok";
        }
        auto it = std::find_if(s.aps.begin(), s.aps.end(), [&](const ApState &ap) { return ap.conf.name == a[1]; });
        if (it == s.aps.end())
            return "error: no access point named " + a[1];
        if (!it->conf.wps)
            return "error: " + a[1] + " offers no WPS";
        it->pbcUntil = GetTickCount64() + 120000;
        return "ok";
    }

    if (cmd == "radio") {
        if (a.size() != 2 || (a[1] != "on" && a[1] != "off"))
            return "error: usage: radio on|off";
        const bool on = a[1] == "on";
        if (s.hwRadio == on)
            return "ok unchanged";
        s.hwRadio = on;
        if (on)
            RetryIfWanted(s);
        else
            SetRadioOff(s);
        return "ok";
    }

    if (cmd == "callback") {
        long long code = 0;
        if (a.size() < 2 || a.size() > 3 || !ParseLong(a[1], code) || code < 0 || code > 0xFFFFFFFFll)
            return "error: usage: callback CODE [TEXT]";
        // The input is as large as the largest a code reads (the PAC data of
        // QS_CBS_FAST_SAVE_PAC): the text, then zeros.
        std::vector<BYTE> data(sizeof(FAST_PAC_DATA), 0);
        if (a.size() == 3) {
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
        long long msg = 0, wp = 0, lp = 0;
        if (a.size() < 2 || a.size() > 4 || !ParseLong(a[1], msg) || msg < 0 || msg > 0xFFFF ||
            (a.size() > 2 && !ParseLong(a[2], wp)) || (a.size() > 3 && !ParseLong(a[3], lp)))
            return "error: usage: message MESSAGE [WPARAM [LPARAM]]";
        if (!s.msgWnd)
            return "error: no window was given to QNWL_Initial";
        EmitMessage(s, static_cast<UINT>(msg), static_cast<WPARAM>(wp), static_cast<LPARAM>(lp));
        return "ok";
    }

    if (cmd == "suspend" || cmd == "resume") {
        if (a.size() != 1)
            return "error: usage: " + cmd;
        const bool suspend = cmd == "suspend";
        if (s.suspended == suspend)
            return "ok unchanged";
        s.suspended = suspend;
        if (suspend) {
            DropLink(s, 1, false);
            Schedule(0, [] { QnRaisePowerBroadcast(PBT_APMSUSPEND); });
        } else {
            Schedule(0, [] {
                QnRaisePowerBroadcast(PBT_APMRESUMEAUTOMATIC);
                QnRaisePowerBroadcast(PBT_APMRESUMESUSPEND);
            });
            RetryIfWanted(s);
        }
        return "ok";
    }

    if (cmd == "session") {
        long long id = 0;
        if (a.size() != 2 || !ParseLong(a[1], id) || id < 0 || id > 0xFFFF)
            return "error: usage: session ID";
        const DWORD old = s.session;
        if (old == static_cast<DWORD>(id))
            return "ok unchanged";
        s.session = static_cast<DWORD>(id);
        Schedule(0, [old, id] {
            QnRaiseSessionChange(WTS_CONSOLE_DISCONNECT, old);
            QnRaiseSessionChange(WTS_CONSOLE_CONNECT, static_cast<DWORD>(id));
        });
        return "ok";
    }

    return "error: unknown command " + cmd;
}

} // namespace sim
