/*
 * Turns a scenario text into a checked Scenario, and applies KEY=VALUE changes to single records
 * under the same rules. LoadScenario reads the text, ReadSections splits it into sections with
 * line numbers, and Interpret builds one record per section by passing each entry to an Apply
 * function and then checking the finished record. The commands go through ChangeConf, which reuses
 * those Apply and Finish functions on a copy. Errors travel as a thrown Fault, which LoadScenario
 * and ChangeConf turn into an error text, so callers see no exception for a bad value and no
 * half-applied record.
 */
#include "sim/world/Scenario.h"

#include "sdk/HS20.h"
#include "sdk/QnCertMgr.h"
#include "sdk/QnWLAPI.h"
#include "sdk/WdpTypes.h"
#include "sdk/WlanCodes.h"
#include "sim/world/RadioSettings.h"

#include "common/Utf.h"
#include "platform/win32/Files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace sim {

namespace {

// LoadScenario's message for an oversized file spells this limit out as 4 MiB, so the two have to
// change together.
constexpr size_t kMaxScenarioBytes = 4 * 1024 * 1024;

// One setting: the key as written, the value with outer blanks and quotes removed. For a command's
// pair the line is the pair's position, counted from 1.
struct Entry {
    std::string key;
    std::string value;
    int line;
};

// The name has no brackets and keeps its letter case, since the part after the dot becomes a
// record's name. Entries stay in written order and are applied in it.
struct Section {
    std::string name;
    int line;
    std::vector<Entry> entries;
};

// The result is a view into the caller's text and lives no longer than that text. The carriage
// return counts as a blank, so lines that end in CR LF read like the others.
std::string_view Trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Changes the letters A to Z alone, whatever the locale. Bytes of UTF-8 letters beyond ASCII stay
// as they are, so names that differ in the case of such a letter count as different.
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool IEquals(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && Lower(a) == Lower(b);
}

// Takes off one matching pair of quotes and knows no escapes. Callers trim first, so blanks inside
// the quotes survive: " a " in quotes keeps both its blanks. A single quote mark alone is left as
// it is.
std::string Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Trims the items and drops empty ones, so "a, ,b" gives a and b, and a blank list gives no items.
// A caller that needs at least one item has to test for that itself.
std::vector<std::string> Split(std::string_view list, char sep)
{
    std::vector<std::string> out;
    while (true) {
        const size_t at = list.find(sep);
        // Without a separator left, at is npos and substr takes the whole rest, which makes this
        // the last item.
        const std::string_view item = Trim(list.substr(0, at));
        if (!item.empty())
            out.emplace_back(item);
        if (at == std::string_view::npos)
            break;
        list.remove_prefix(at + 1);
    }
    return out;
}

// Thrown inside the reader with the line of the fault.
struct Fault {
    // 1-based line in the scenario. The Finish functions get 0 from commands, where ChangeConf
    // passes on the text alone.
    int line;
    std::string what;
};

// Any code that calls this, directly or through an Apply or Finish function, has to run under a
// handler for Fault.
[[noreturn]] void Fail(int line, std::string what)
{
    throw Fault{line, std::move(what)};
}

// No two records of one list share an address; `what` starts the complaint.
// A set, so that a world of thousands of records is read in little time.
class SharedAddresses {
public:
    // Remembers the address as it checks it, so a second call with the same address throws. Call
    // it once per record, after the record's final address is known. Each list of records has its
    // own instance; an access point and a station may therefore share an address.
    void Refuse(const std::array<BYTE, 6> &address, int line, const char *what)
    {
        if (!m_seen.insert(address).second)
            Fail(line, what + MacText(address.data()));
    }

private:
    std::set<std::array<BYTE, 6>> m_seen;
};

// Leaves out untouched when the word is none of the eight.
bool ParseBoolText(std::string_view v, bool &out)
{
    const std::string l = Lower(v);
    if (l == "1" || l == "yes" || l == "true" || l == "on") {
        out = true;
        return true;
    }
    if (l == "0" || l == "no" || l == "false" || l == "off") {
        out = false;
        return true;
    }
    return false;
}

// True for an empty text as well, so callers test the length too.
bool AllDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Finds a scenario word (any letter case) in a name table.
template <class T, size_t N>
bool LookupName(const std::pair<const char *, T> (&names)[N], std::string_view v, T &out)
{
    // Lowers the letters of the given word but not those of the table, so table names have to be
    // written in lower case or they never match. On a miss, out keeps its value.
    const std::string l = Lower(v);
    for (const auto &[name, value] : names)
        if (l == name) {
            out = value;
            return true;
        }
    return false;
}

// The words are those AuthName returns, in lower case, so a name it gives can be read back here. A
// security added to one belongs in the other too.
bool ParseAuthName(std::string_view v, ApAuth &out)
{
    static const std::pair<const char *, ApAuth> kNames[] = {
        {"open", ApAuth::Open},       {"wep", ApAuth::WepOpen},       {"wepshared", ApAuth::WepShared},
        {"8021x", ApAuth::Dot1xWep},  {"wpapsk", ApAuth::WpaPsk},     {"wpa2psk", ApAuth::Wpa2Psk},
        {"wpa", ApAuth::Wpa},         {"wpa2", ApAuth::Wpa2},         {"wpanone", ApAuth::WpaNone},
        {"wapipsk", ApAuth::WapiPsk}, {"wapicert", ApAuth::WapiCert},
    };
    return LookupName(kNames, v, out);
}

bool ParseCipherName(std::string_view v, Cipher &out)
{
    static const std::pair<const char *, Cipher> kNames[] = {
        {"none", Cipher::None}, {"wep", Cipher::Wep},   {"tkip", Cipher::Tkip},
        {"aes", Cipher::Aes},   {"sms4", Cipher::Sms4},
    };
    return LookupName(kNames, v, out);
}

bool ParseInnerName(std::string_view v, LONG &out)
{
    static const std::pair<const char *, LONG> kNames[] = {
        {"gtc", QN_EAP_TYPE_GTC}, {"mschapv2", QN_EAP_TYPE_MSCHAPV2}, {"tls", QN_EAP_TYPE_TLS}};
    return LookupName(kNames, v, out);
}

// The entry points a scenario may leave out: those of the stand-ins' lists.
bool KnownEntryPoint(std::string_view name)
{
    // Each list is included with its macro defined to give the function's name as a string and a
    // comma, so the array follows the declared functions by itself. The comparison below heeds
    // letter case, unlike that of keys and section names.
    static const char *const kNames[] = {
#define QNWL_FN(ret, fn, params) #fn,
#include "sdk/QnWLAPIFunctions.inc"
#undef QNWL_FN
#define QNCERT_FN(ret, fn, params) #fn,
#include "sdk/QnCertMgrFunctions.inc"
#undef QNCERT_FN
#define HS20_FN(ret, fn, params) #fn,
#include "sdk/HS20Functions.inc"
#undef HS20_FN
#define QNWDP_FN(ret, fn, params)  #fn,
#define WFD_FN(ret, fn, params)    #fn,
#define STREAM_FN(ret, fn, params) #fn,
#include "sdk/WdpLibFunctions.inc"
#undef QNWDP_FN
#undef WFD_FN
#undef STREAM_FN
    };
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char *n) { return name == n; });
}

bool ParseMethodName(std::string_view v, LONG &out)
{
    static const std::pair<const char *, LONG> kNames[] = {
        {"peap", QN_EAP_PEAP}, {"tls", QN_EAP_TLS},   {"ttls", QN_EAP_TTLS},  {"fast", QN_EAP_FAST},
        {"md5", QN_EAP_MD5},   {"leap", QN_EAP_LEAP}, {"sim", kEapSimMethod},
    };
    return LookupName(kNames, v, out);
}

// Typed readers of one entry; each refuses a bad value with its line.
struct Reader {
    // A reference, so a Reader must not outlive the entry it was made from.
    const Entry &e;

    // Both bounds are included, and ParseInt's hexadecimal form is accepted too. Callers cast the
    // result to narrower types without a further test, so the bounds they pass must fit the target
    // type.
    long long Int(long long lo, long long hi) const
    {
        long long v = 0;
        if (!ParseInt(e.value, v) || v < lo || v > hi)
            Fail(e.line, e.key + ": expected a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                             ", got \"" + e.value + "\"");
        return v;
    }
    bool Bool() const
    {
        bool b = false;
        if (!ParseBoolText(e.value, b))
            Fail(e.line, e.key + ": expected 0 or 1, got \"" + e.value + "\"");
        return b;
    }
    // The limit counts bytes, not characters: a letter that takes two bytes in UTF-8 uses up two.
    // A longer value is refused, not cut.
    std::string Text(size_t max) const
    {
        if (e.value.size() > max)
            Fail(e.line, e.key + ": longer than " + std::to_string(max) + " bytes");
        return e.value;
    }
    // A GUID in braces, in capitals.
    std::string Guid() const
    {
        // 38 is the 36 characters of a GUID plus its two braces. Text refuses anything longer, so
        // the size test below catches what is shorter.
        std::string g = Text(38);
        if (g.size() != 38 || g.front() != '{' || g.back() != '}')
            Fail(e.line, "GUID: expected {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
        for (char &c : g)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return g;
    }
    std::array<BYTE, 6> Mac() const
    {
        std::array<BYTE, 6> mac{};
        if (!ParseMac(e.value, mac))
            Fail(e.line, e.key + ": expected a MAC address such as 00:11:22:33:44:55, got \"" + e.value + "\"");
        return mac;
    }
};

// A Hotspot 2.0 list: realms and domains as host names, OIs as 6 or 10
// hexadecimal digits, networks as MCC-MNC; compared without letter case.
enum class Hs20List { Names, Oi, Plmn };

// Brings each item into one form, names in lower case and OIs in capitals, so that later
// comparisons need not think of letter case. One bad item refuses the whole list, and so does a
// list with no items.
std::vector<std::string> Hs20Items(const Entry &e, Hs20List kind)
{
    std::vector<std::string> out;
    // The item is a copy, because the branches below rewrite its letters before it is moved into
    // the result.
    for (std::string item : Split(e.value, ',')) {
        const auto all = [&](auto pred) { return std::all_of(item.begin(), item.end(), pred); };
        bool ok = item.size() <= 64;
        if (kind == Hs20List::Names) {
            item = Lower(item);
            ok = ok && all([](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; });
        } else if (kind == Hs20List::Oi) {
            for (char &c : item)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // This replaces the general limit of 64 bytes, as the exact lengths are stricter. Six
            // digits are three bytes, ten digits five.
            ok = (item.size() == 6 || item.size() == 10) &&
                 all([](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        } else {
            const size_t dash = item.find('-');
            const auto digits = [](std::string_view d, size_t lo, size_t hi) {
                return d.size() >= lo && d.size() <= hi &&
                       std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
            };
            // "001-01" splits at the dash into three digits and two. Since the second part runs to
            // the end of the item, another dash in it fails the digit test.
            ok = dash != std::string::npos && digits(std::string_view(item).substr(0, dash), 3, 3) &&
                 digits(std::string_view(item).substr(dash + 1), 2, 3);
        }
        if (!ok)
            Fail(e.line, e.key + ": \"" + item + "\" is not " +
                             (kind == Hs20List::Names ? "a domain name"
                              : kind == Hs20List::Oi  ? "an OI of 6 or 10 hexadecimal digits"
                                                      : "a network as MCC-MNC (001-01)"));
        out.push_back(std::move(item));
    }
    if (out.empty())
        Fail(e.line, e.key + ": empty");
    return out;
}

// Each key sets a whole list in place of the former one. A key not known here is refused, so a
// misspelt one shows up at load time.
void ApplyHs20OperatorKey(Hs20OperatorConf &op, const Entry &e)
{
    const std::string k = Lower(e.key);
    if (k == "realm")
        op.realms = Hs20Items(e, Hs20List::Names);
    else if (k == "domain")
        op.domains = Hs20Items(e, Hs20List::Names);
    else if (k == "roamingconsortium")
        op.consortium = Hs20Items(e, Hs20List::Oi);
    else if (k == "plmn")
        op.plmns = Hs20Items(e, Hs20List::Plmn);
    else
        Fail(e.line, "unknown key \"" + e.key + "\" of a Hotspot 2.0 operator");
}

// Three groups: 1 to 14, the multiples of 4 from 36 to 164, and 149 to 165 in steps of 4 from 149.
// So 36 and 149 pass, while 38 and 169 do not.
bool ValidChannel(int ch)
{
    return (ch >= 1 && ch <= 14) || (ch >= 36 && ch <= 165 && ch % 4 == 0) || (ch >= 149 && ch <= 165 && ch % 4 == 1);
}

// Three numbers "a.b.c"; the first must be 127 when loopback is set.
std::array<int, 3> ParseSubnet(const Entry &e, bool loopback)
{
    // Gives the first three numbers of an address, leaving the fourth to the user of the subnet.
    // Blank parts are dropped by Split before the count is tested.
    const std::vector<std::string> parts = Split(e.value, '.');
    std::array<int, 3> out{};
    if (parts.size() != 3)
        Fail(e.line, e.key + ": expected three numbers such as " + (loopback ? "127.0.47" : "192.168.1"));
    for (size_t i = 0; i < 3; ++i) {
        long long v = 0;
        if (!ParseInt(parts[i], v) || v < 0 || v > 255)
            Fail(e.line, e.key + ": expected three numbers from 0 to 255");
        out[i] = static_cast<int>(v);
    }
    if (loopback && out[0] != 127)
        Fail(e.line, e.key + ": the network must be on the loopback network, 127.x.y");
    return out;
}

// A list of names joined by '+', none unknown, at least one.
template <class T, class Parse>
std::vector<T> ParseNameList(const Entry &e, const char *key, Parse parse)
{
    // "WPAPSK+WPA2PSK" gives both securities in that order. The order matters to FinishAp, which
    // picks the default cipher by the first one. The parse function must set v when it returns
    // true, as v has no starting value.
    std::vector<T> out;
    for (const std::string &item : Split(e.value, '+')) {
        T v;
        if (!parse(item, v))
            Fail(e.line, std::string(key) + ": unknown \"" + item + "\"");
        out.push_back(v);
    }
    if (out.empty())
        Fail(e.line, std::string(key) + ": empty");
    return out;
}

// Checks one entry by itself. Rules that join several keys, such as channel with standard or key
// with security, wait for FinishAp, because the keys may come in any order.
void ApplyApKey(AccessPointConf &ap, const Entry &e)
{
    const Reader r{e};
    const std::string k = Lower(e.key);
    if (k == "ssid") {
        ap.ssid = r.Text(32);
    } else if (k == "bssid") {
        ap.bssid = r.Mac();
        // The lowest bit of the first byte marks a group address, so 01:00:00:00:00:01 is refused
        // while 02:00:00:00:00:01 is taken.
        if (ap.bssid[0] & 0x01)
            Fail(e.line, "BSSID: " + e.value + " is a multicast address");
    } else if (k == "channel") {
        ap.channel = static_cast<int>(r.Int(1, 165));
        // The range alone would let gaps through: 20 lies between 1 and 165 but is no channel.
        if (!ValidChannel(ap.channel))
            Fail(e.line, "Channel: " + e.value + " is no 2.4 or 5 GHz channel");
    } else if (k == "signal") {
        ap.signal = static_cast<int>(r.Int(-120, 0));
    } else if (k == "scanmiss") {
        char *end = nullptr;
        // strtod reports a range error through errno and does not clear it on success, so a
        // leftover value from an earlier call would otherwise refuse a good number.
        errno = 0;
        const double v = std::strtod(e.value.c_str(), &end);
        // *end catches text after the number, as in "0.5x". The range is written as a negated test
        // so that NaN, which fails every comparison, is refused too.
        if (e.value.empty() || errno != 0 || !end || *end != '\0' || !(v >= 0 && v <= 1))
            Fail(e.line, "ScanMiss: expected a chance from 0 to 1, got \"" + e.value + "\"");
        ap.scanMiss = v;
    } else if (k == "hidden") {
        ap.hidden = r.Bool();
    } else if (k == "mode") {
        if (IEquals(e.value, "infrastructure"))
            ap.adhoc = false;
        else if (IEquals(e.value, "adhoc"))
            ap.adhoc = true;
        else
            Fail(e.line, "Mode: expected Infrastructure or AdHoc");
    } else if (k == "security") {
        // The list replaces the former one, so securities do not add up over several changes of a
        // record.
        ap.auth = ParseNameList<ApAuth>(e, "Security", ParseAuthName);
    } else if (k == "cipher") {
        ap.ciphers = ParseNameList<Cipher>(e, "Cipher", ParseCipherName);
    } else if (k == "key") {
        ap.key = r.Text(64);
    } else if (k == "keyindex") {
        ap.keyIndex = static_cast<int>(r.Int(1, 4));
    } else if (k == "cckm") {
        ap.cckm = r.Bool();
    } else if (k == "standard") {
        const std::string s = Lower(e.value);
        if (s != "b" && s != "g" && s != "n" && s != "a" && s != "ac")
            Fail(e.line, "Standard: expected b, g, n, a or ac");
        ap.standard = s;
    } else if (k == "width") {
        // The range gives the usual message for numbers far off; the test after it refuses those
        // between, such as 30.
        ap.width = static_cast<int>(r.Int(20, 40));
        if (ap.width != 20 && ap.width != 40)
            Fail(e.line, "Width: expected 20 or 40");
    } else if (k == "wps") {
        ap.wps = r.Bool();
    } else if (k == "wpsconfigured") {
        ap.wpsConfigured = r.Bool();
    } else if (k == "wpslocked") {
        ap.wpsLocked = r.Bool();
    } else if (k == "wpspasswordid") {
        ap.wpsPasswordId = static_cast<int>(r.Int(0, 0xFFFF));
    } else if (k == "wpspin") {
        // Kept as text, because a PIN may start with zeros that a number would lose.
        ap.wpsPin = r.Text(8);
        if ((ap.wpsPin.size() != 8 && ap.wpsPin.size() != 4) || !AllDigits(ap.wpsPin))
            Fail(e.line, "WPSPin: expected 8 or 4 digits");
    } else if (k == "wpsversion2") {
        ap.wpsVersion2 = r.Bool();
    } else if (k == "wpsregistrar") {
        ap.wpsRegistrar = r.Bool();
    } else if (k == "uuid") {
        ap.uuid = r.Text(36);
    } else if (k == "eapserver") {
        ap.eapServer = r.Bool();
    } else if (k == "eapservername") {
        ap.eapServerName = r.Text(127);
    } else if (k == "eapserverca") {
        ap.eapServerCA = r.Text(127);
    } else if (k == "eapuser") {
        // "PEAP/MSCHAPV2,bob,secret,change" gives the outer method, the inner one, identity,
        // password and the mark that the password has to be changed. "TLS,host" is enough for a
        // method that needs no password.
        const std::vector<std::string> parts = Split(e.value, ',');
        EapUser u;
        const std::string method = parts.empty() ? std::string() : parts[0];
        const size_t slash = method.find('/');
        // The count is tested first, so parts[1] below exists. Without a slash, substr(0, npos) is
        // the whole method and the inner one keeps its default.
        if (parts.size() < 2 || parts.size() > 4 || !ParseMethodName(method.substr(0, slash), u.method) ||
            (slash != std::string::npos && !ParseInnerName(method.substr(slash + 1), u.inner)))
            Fail(e.line, "EapUser: expected METHOD[/INNER],identity,password[,change]");
        u.identity = parts[1];
        if (parts.size() >= 3)
            u.password = parts[2];
        if (parts.size() == 4) {
            if (!IEquals(parts[3], "change"))
                Fail(e.line, "EapUser: the fourth field can only be \"change\"");
            u.mustChange = true;
        }
        if (u.identity.size() > 127 || u.password.size() > 127)
            Fail(e.line, "EapUser: identity and password are at most 127 bytes");
        // Users are added and not replaced, which is why ReadSections lets this key repeat.
        // ChangeAccessPoint empties the list first when a command gives users.
        ap.users.push_back(std::move(u));
    } else if (k == "subnet") {
        ap.subnet = ParseSubnet(e, false);
    } else if (k == "dhcp") {
        ap.dhcp = r.Bool();
    } else if (k == "internet") {
        ap.internet = r.Bool();
    } else if (k == "name") {
        ap.hostName = r.Text(15);
    } else if (k == "gatewaymac") {
        ap.gatewayMac = r.Mac();
    } else if (k == "hs20") {
        ap.hs20 = r.Bool();
    } else if (k == "hs20operator") {
        // Naming an operator switches Hotspot 2.0 on. Entries apply in written order, so an HS20=0
        // after this one switches it off again and one before it has no effect. Interpret looks
        // for the operator's own section once all sections are read.
        ap.hs20Operator = r.Text(64);
        ap.hs20 = true;
    } else if (k == "hs20realm") {
        ap.hs20Realms = Hs20Items(e, Hs20List::Names);
    } else if (k == "hs20domain") {
        ap.hs20Domains = Hs20Items(e, Hs20List::Names);
    } else if (k == "hs20consortium") {
        ap.hs20Consortium = Hs20Items(e, Hs20List::Oi);
    } else if (k == "hs20plmn") {
        ap.hs20Plmns = Hs20Items(e, Hs20List::Plmn);
    } else {
        Fail(e.line, "unknown key \"" + e.key + "\" of an access point");
    }
}

// Whether a cipher can carry traffic of a security.
bool Serves(Cipher c, ApAuth a)
{
    // The default case takes in the WPA and WPA2 securities, with or without a pre-shared key, and
    // WPANone: TKIP and AES both serve them. A new security lands there too unless it gets its own
    // case.
    switch (a) {
    case ApAuth::Open: return c == Cipher::None;
    case ApAuth::WepOpen:
    case ApAuth::WepShared:
    case ApAuth::Dot1xWep: return c == Cipher::Wep;
    case ApAuth::WapiPsk:
    case ApAuth::WapiCert: return c == Cipher::Sms4;
    default: return c == Cipher::Tkip || c == Cipher::Aes;
    }
}

// What a finished AP still needs: a BSSID, a gateway, keys that fit its
// security.
void FinishAp(AccessPointConf &ap, int line)
{
    // The steps below depend on their order: the gateway's address derives from the BSSID, and the
    // cipher check needs the default ciphers. Defaults fill empty fields only, so when a changed
    // record comes through again, values filled in earlier stay; a new BSSID, for instance, does
    // not move a gateway address already set.
    if (ap.ssid.empty())
        Fail(line, "access point " + ap.name + " has no SSID");
    if (std::all_of(ap.bssid.begin(), ap.bssid.end(), [](BYTE b) { return b == 0; })) {
        // A stable address derived from the name.
        const size_t h = std::hash<std::string>{}(ap.name);
        // The first byte 0x02 marks a locally administered, non-group address. The low 32 bits of
        // the hash fill the last four bytes; should two names agree in those bits, Interpret
        // refuses the second access point as a shared BSSID.
        ap.bssid = {0x02,
                    0x51,
                    static_cast<BYTE>(h >> 24),
                    static_cast<BYTE>(h >> 16),
                    static_cast<BYTE>(h >> 8),
                    static_cast<BYTE>(h)};
    }
    if (std::all_of(ap.gatewayMac.begin(), ap.gatewayMac.end(), [](BYTE b) { return b == 0; })) {
        // The BSSID with the lowest bit of its last byte flipped, so the two differ: a BSSID
        // ending in 10 gives a gateway ending in 11. The 0x02 marks the address as locally
        // administered.
        ap.gatewayMac = ap.bssid;
        ap.gatewayMac[0] |= 0x02;
        ap.gatewayMac[5] ^= 0x01;
    }
    // Cut to the same 15 bytes the Name key allows.
    if (ap.hostName.empty())
        ap.hostName = ap.name.substr(0, 15);
    if (ap.eapServerName.empty())
        ap.eapServerName = "radius." + ap.name;
    // Made here and not in ApplyApKey, since Channel may be written before or after Standard.
    if (const std::string fault = ChannelFault(ap.channel, ap.standard); !fault.empty())
        Fail(line, "Standard: access point " + ap.name + ": " + fault);
    // The securities with a shared secret. Open, 8021X, WPA, WPA2 and WAPICert pass without a key.
    // One of them in the list is enough to demand it.
    const bool needsKey = std::any_of(ap.auth.begin(), ap.auth.end(), [](ApAuth a) {
        return a == ApAuth::WepOpen || a == ApAuth::WepShared || a == ApAuth::WpaPsk || a == ApAuth::Wpa2Psk ||
               a == ApAuth::WpaNone || a == ApAuth::WapiPsk;
    });
    if (needsKey && ap.key.empty())
        Fail(line, "access point " + ap.name + " needs a Key for its security");
    const bool wep = std::any_of(ap.auth.begin(), ap.auth.end(),
                                 [](ApAuth a) { return a == ApAuth::WepOpen || a == ApAuth::WepShared; });
    if (wep) {
        // The hexadecimal lengths are the character lengths doubled: 10 digits spell 5 bytes, 26
        // digits 13. Five characters need not be hexadecimal, ten have to be.
        const size_t n = ap.key.size();
        const bool hex = std::all_of(ap.key.begin(), ap.key.end(),
                                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        if (!(n == 5 || n == 13 || (hex && (n == 10 || n == 26))))
            Fail(line, "access point " + ap.name + ": a WEP key has 5 or 13 characters or 10 or 26 hexadecimal digits");
    }
    const bool psk = std::any_of(ap.auth.begin(), ap.auth.end(), [](ApAuth a) {
        return a == ApAuth::WpaPsk || a == ApAuth::Wpa2Psk || a == ApAuth::WpaNone;
    });
    // A pass phrase, or the 64 hexadecimal digits of the key itself.
    const bool hexKey = ap.key.size() == 64 && std::all_of(ap.key.begin(), ap.key.end(), [](char c) {
                            return std::isxdigit(static_cast<unsigned char>(c));
                        });
    // An access point that offers WEP and a pass phrase security has one key for both, so it must
    // pass both tests: 13 characters do, 5 do not.
    if (psk && !hexKey && (ap.key.size() < 8 || ap.key.size() > 63))
        Fail(line, "access point " + ap.name + ": a pass phrase has 8 to 63 characters, a key 64 hexadecimal digits");
    // Default ciphers follow the security when none were given.
    if (ap.ciphers.size() == 1 && ap.ciphers[0] == Cipher::None) {
        // A list of None alone counts as not given, and the first security decides.
        // "WPAPSK+WPA2PSK" gets TKIP, which serves both. An open first security keeps None, so
        // "Open+WPA2PSK" fails the check below unless the ciphers are named, as in "None+AES".
        const ApAuth a = ap.auth.front();
        if (a == ApAuth::WepOpen || a == ApAuth::WepShared || a == ApAuth::Dot1xWep)
            ap.ciphers = {Cipher::Wep};
        else if (a == ApAuth::WpaPsk || a == ApAuth::Wpa || a == ApAuth::WpaNone)
            ap.ciphers = {Cipher::Tkip};
        else if (a == ApAuth::Wpa2Psk || a == ApAuth::Wpa2)
            ap.ciphers = {Cipher::Aes};
        else if (a == ApAuth::WapiPsk || a == ApAuth::WapiCert)
            ap.ciphers = {Cipher::Sms4};
    }
    // Every security the AP offers needs a cipher that serves it.
    for (ApAuth a : ap.auth) {
        // The check runs from security to cipher. A cipher that no offered security uses is not
        // refused.
        const bool served = std::any_of(ap.ciphers.begin(), ap.ciphers.end(), [a](Cipher c) { return Serves(c, a); });
        if (!served)
            Fail(line, "Cipher: access point " + ap.name + " offers a security none of its ciphers serves");
    }
}

// Regions get a rough range here. Whether the device model has them is tested by
// AdapterRegionFault after the last key, as DeviceModel may follow CountryRegion.
void ApplyAdapterKey(AdapterConf &a, const Entry &e)
{
    const Reader r{e};
    const std::string k = Lower(e.key);
    if (k == "description") {
        a.description = r.Text(63);
    } else if (k == "hardwareid") {
        a.hardwareId = r.Text(63);
    } else if (k == "guid") {
        a.guid = r.Guid();
    } else if (k == "mac") {
        a.mac = r.Mac();
    } else if (k == "present") {
        a.present = r.Bool();
    } else if (k == "bands") {
        const std::string b = Lower(e.value);
        if (b == "bg")
            a.bandA = false;
        else if (b == "abg")
            a.bandA = true;
        else
            Fail(e.line, "Bands: expected bg or abg");
    } else if (k == "n") {
        a.n = r.Bool();
    } else if (k == "ac") {
        a.ac = r.Bool();
    } else if (k == "wpa") {
        a.wpa = r.Bool();
    } else if (k == "chipgeneration") {
        a.chipGeneration = static_cast<ULONG>(r.Int(0, 255));
    } else if (k == "antennas") {
        a.antennas = static_cast<int>(r.Int(1, 3));
    } else if (k == "usb") {
        a.usb = static_cast<int>(r.Int(0, 3));
    } else if (k == "devicemodel") {
        a.deviceModel = static_cast<LONG>(r.Int(0, 0x7FFFFFFF));
    } else if (k == "location") {
        a.location = r.Text(255);
    } else if (k == "manufacturer") {
        a.manufacturer = r.Text(255);
    } else if (k == "drivername") {
        a.driverName = r.Text(259);
    } else if (k == "connectionname") {
        a.connectionName = r.Text(127);
    } else if (k == "hardwareradio") {
        a.hardwareRadio = r.Bool();
    } else if (k == "bw40bg") {
        a.bw40bg = r.Bool();
    } else if (k == "bw40a") {
        a.bw40a = r.Bool();
    } else if (k == "adhocwpa2aes") {
        a.adhocWpa2Aes = r.Bool();
    } else if (k == "wifidirect") {
        a.wifiDirect = r.Bool();
    } else if (k == "wifidisplay") {
        a.wifiDisplay = r.Bool();
    } else if (k == "apmode") {
        a.apMode = r.Bool();
    } else if (k == "countryregion") {
        a.countryRegion = static_cast<LONG>(r.Int(0, 127));
    } else if (k == "countryregiona") {
        a.countryRegionA = static_cast<LONG>(r.Int(0, 127));
    } else if (k == "regionsettable") {
        a.regionSettable = r.Bool();
    } else if (k == "maxregion") {
        a.maxRegion = static_cast<LONG>(r.Int(0, 127));
    } else if (k == "maxregiona") {
        a.maxRegionA = static_cast<LONG>(r.Int(0, 127));
    } else if (k == "wpsversion") {
        // The numbers are meant in hexadecimal: "0x20" passes, while "20" is read as decimal
        // twenty and refused.
        a.wpsVersion = static_cast<ULONG>(r.Int(0, 0xFF));
        if (a.wpsVersion != 0x10 && a.wpsVersion != 0x20 && a.wpsVersion != 0x57)
            Fail(e.line, "WPSVersion: expected 0x10, 0x20 or 0x57");
    } else if (k == "wps20testbed") {
        a.wps20TestBed = static_cast<ULONG>(r.Int(0, 0x1F));
    } else {
        Fail(e.line, "unknown key \"" + e.key + "\" of an adapter");
    }
}

// A profile has one security and one cipher, so a '+' list that an access point may give is an
// unknown name here. Interpret checks for the SSID after the last entry.
void ApplyProfileKey(ProfileConf &p, const Entry &e)
{
    const Reader r{e};
    const std::string k = Lower(e.key);
    if (k == "ssid") {
        p.ssid = r.Text(32);
    } else if (k == "security") {
        if (!ParseAuthName(e.value, p.auth))
            Fail(e.line, "Security: unknown \"" + e.value + "\"");
    } else if (k == "cipher") {
        if (!ParseCipherName(e.value, p.cipher))
            Fail(e.line, "Cipher: unknown \"" + e.value + "\"");
    } else if (k == "key") {
        p.key = r.Text(64);
    } else if (k == "keyindex") {
        p.keyIndex = static_cast<int>(r.Int(1, 4));
    } else if (k == "mode") {
        if (IEquals(e.value, "infrastructure"))
            p.adhoc = false;
        else if (IEquals(e.value, "adhoc"))
            p.adhoc = true;
        else
            Fail(e.line, "Mode: expected Infrastructure or AdHoc");
    } else if (k == "method") {
        if (!ParseMethodName(e.value, p.method))
            Fail(e.line, "Method: unknown \"" + e.value + "\"");
    } else if (k == "identity") {
        p.identity = r.Text(127);
    } else if (k == "password") {
        p.password = r.Text(127);
    } else if (k == "active") {
        p.active = r.Bool();
    } else {
        Fail(e.line, "unknown key \"" + e.key + "\" of a profile");
    }
}

// Method and PIN are separate entries and neither demands the other. The MAC is the one thing an
// enrollee must have, which FinishEnrollee tests.
void ApplyEnrolleeKey(EnrolleeConf &en, const Entry &e)
{
    const Reader r{e};
    const std::string k = Lower(e.key);
    if (k == "mac") {
        en.mac = r.Mac();
        if (en.mac[0] & 0x01)
            Fail(e.line, "MAC: " + e.value + " is a multicast address");
    } else if (k == "model") {
        en.model = r.Text(255);
    } else if (k == "method") {
        if (IEquals(e.value, "pin"))
            en.pbc = false;
        else if (IEquals(e.value, "pbc"))
            en.pbc = true;
        else
            Fail(e.line, "Method: expected PIN or PBC");
    } else if (k == "pin") {
        en.pin = r.Text(8);
        if ((en.pin.size() != 4 && en.pin.size() != 8) || !AllDigits(en.pin))
            Fail(e.line, "PIN: expected 4 or 8 digits");
    } else {
        Fail(e.line, "unknown key \"" + e.key + "\" of an enrollee");
    }
}

void ApplyWfdKey(WfdDeviceConf &d, const Entry &e)
{
    const Reader r{e};
    const std::string k = Lower(e.key);
    if (k == "mac") {
        d.mac = r.Mac();
    } else if (k == "peer") {
        d.peer = r.Text(64);
    } else if (k == "role") {
        // Two spellings lead to the same role 3. The names are in lower case because LookupName
        // lowers the given word.
        static const std::pair<const char *, int> kRoles[] = {
            {"source", 0}, {"p-sink", 1}, {"s-sink", 2}, {"dual", 3}, {"source/p-sink", 3}};
        if (!LookupName(kRoles, e.value, d.role))
            Fail(e.line, "Role: expected Source, P-Sink, S-Sink or Dual");
    } else if (k == "port") {
        d.port = static_cast<int>(r.Int(1, 65535));
    } else if (k == "tdls") {
        d.tdls = r.Bool();
    } else if (k == "bssid") {
        d.bssid = r.Text(64);
    } else if (k == "address") {
        unsigned a = 0, b = 0, c = 0, x = 0;
        char tail = 0;
        if (std::sscanf(e.value.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &x, &tail) != 4 || a != 127 || b > 255 ||
            c > 255 || x > 255)
            Fail(e.line, "Address: expected an address in 127.0.0.0/8, got \"" + e.value + "\"");
        d.address = {127, static_cast<BYTE>(b), static_cast<BYTE>(c), static_cast<BYTE>(x)};
    } else if (k == "uibc") {
        d.uibc = r.Bool();
    } else if (k == "i2c") {
        d.i2c = r.Bool();
    } else if (k == "preferreddisplay") {
        d.preferredDisplay = r.Bool();
    } else if (k == "standby") {
        d.standby = r.Bool();
    } else if (k == "maxthroughput") {
        d.maxThroughput = static_cast<int>(r.Int(0, 65535));
    } else if (k == "present") {
        d.present = r.Bool();
    } else if (k == "tdlsms") {
        d.tdlsMs = static_cast<DWORD>(r.Int(0, 600000));
    } else {
        Fail(e.line, "unknown key \"" + e.key + "\" of a Wi-Fi Display device");
    }
}

void FinishWfdDevice(WfdDeviceConf &d, int line, size_t index)
{
    if (std::all_of(d.mac.begin(), d.mac.end(), [](BYTE b) { return b == 0; }) && d.peer.empty())
        Fail(line, "Wi-Fi Display device " + d.name + " has neither MAC nor Peer");
    if (d.address[0] == 0)
        d.address = {127, 0, 49, static_cast<BYTE>(100 + index % 100)};
}

void FinishEnrollee(const EnrolleeConf &en, int line)
{
    if (std::all_of(en.mac.begin(), en.mac.end(), [](BYTE b) { return b == 0; }))
        Fail(line, "enrollee " + en.name + " has no MAC");
}

// Folders are kept as written here. LoadScenario resolves relative ones, because this function
// does not know where the scenario lies.
void ApplyCertStoresKey(CertStores &c, const Entry &e)
{
    const Reader r{e};
    const std::string k = Lower(e.key);
    if (k == "usermy")
        c.userMy = r.Text(1023);
    else if (k == "machinemy")
        c.machineMy = r.Text(1023);
    else if (k == "root")
        c.root = r.Text(1023);
    else if (k == "notexportable")
        c.notExportable = Split(e.value, ',');
    else
        Fail(e.line, "unknown key \"" + e.key + "\" of [Certificates]");
}

// Knows the shape of the text but not the meaning of sections or keys, which Interpret judges. It
// refuses repeated sections and keys, so the later steps need not decide which of two values
// counts.
std::vector<Section> ReadSections(const std::string &text)
{
    std::vector<Section> sections;
    std::map<std::string, int> names; // lower case, to the line each is on
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        std::string_view s = Trim(raw);
        // A UTF-8 byte order mark can stand at the very start only. Left in place, it would keep
        // the first line from being seen as a section or a comment.
        if (line == 1 && s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF")
            s = Trim(s.substr(3));
        // The marks start a comment only at the front of a line. Further on they belong to the
        // value, so a password may contain '#' or ';'.
        if (s.empty() || s.front() == ';' || s.front() == '#')
            continue;
        if (s.front() == '[') {
            if (s.back() != ']')
                Fail(line, "a section name needs its closing ']'");
            // A lone "[" has failed the test above, so the size is at least 2 and the subtraction
            // cannot wrap. "[]" gives an empty name and is refused next.
            const std::string_view name = Trim(s.substr(1, s.size() - 2));
            if (name.empty())
                Fail(line, "empty section name");
            // emplace leaves an existing name as it is and returns it, so the message can give the
            // line of the first one. [AP.Home] and [ap.home] count as the same section.
            const auto [at, added] = names.emplace(Lower(name), line);
            if (!added)
                Fail(line, "[" + std::string(name) + "]: the section is there already (line " +
                               std::to_string(at->second) + ")");
            sections.push_back(Section{std::string(name), line, {}});
            continue;
        }
        // The first '=' parts key and value, so the value may hold more of them.
        const size_t eq = s.find('=');
        if (eq == std::string_view::npos)
            Fail(line, "expected \"key=value\", a [section] or a comment");
        const std::string_view key = Trim(s.substr(0, eq));
        if (key.empty())
            Fail(line, "a value without a key");
        if (sections.empty())
            Fail(line, "a key before the first [section]");
        // EapUser is the one key that may repeat, a line for each user. For the others a second
        // line would silently win over the first, so it is refused with the line of the earlier
        // one.
        if (!IEquals(key, "EapUser"))
            for (const Entry &other : sections.back().entries)
                if (IEquals(other.key, key))
                    Fail(line, std::string(key) + ": the key is there already in [" + sections.back().name +
                                   "] (line " + std::to_string(other.line) + ")");
        // The order matters: trimming first lets Unquote see the quotes at the ends, and the
        // blanks within them remain.
        sections.back().entries.push_back(Entry{std::string(key), Unquote(Trim(s.substr(eq + 1))), line});
    }
    return sections;
}

// "AP.Home" -> "Home" when the prefix matches; empty otherwise.
std::optional<std::string> Suffix(const std::string &section, std::string_view prefix)
{
    // The size test comes first, so the character at the dot's place exists and at least one
    // follows it: "AP." has no name and does not match. The name keeps its letter case and may
    // hold further dots.
    if (section.size() > prefix.size() + 1 && IEquals(std::string_view(section).substr(0, prefix.size()), prefix) &&
        section[prefix.size()] == '.')
        return section.substr(prefix.size() + 1);
    return std::nullopt;
}

// "1920x1080@60" or "1920x1080@60/32".
DisplayModeConf ParseDisplayMode(const Entry &e, std::string_view text)
{
    DisplayModeConf m;
    unsigned w = 0, h = 0, hz = 0, bpp = 32;
    char tail = 0;
    const std::string t(Trim(text));
    // Three conversions mean the depth was left out and bpp keeps 32; four mean it was given. A
    // fifth means that text follows the depth, as in "1920x1080@60/32x".
    const int n = std::sscanf(t.c_str(), "%ux%u@%u/%u%c", &w, &h, &hz, &bpp, &tail);
    if ((n != 3 && n != 4) || w == 0 || h == 0 || w > 16384 || h > 16384 || hz == 0 || hz > 1000 || bpp == 0 ||
        bpp > 64)
        Fail(e.line, "DisplayModes: \"" + t + "\" is no WIDTHxHEIGHT@HZ[/BPP]");
    m.width = w;
    m.height = h;
    m.frequency = hz;
    m.bitsPerPixel = bpp;
    return m;
}

void ApplyWiFiDisplayKey(WiFiDisplayConf &w, const Entry &e)
{
    const Reader r{e};
    const std::string k = Lower(e.key);
    if (k == "address") {
        unsigned a = 0, b = 0, c = 0, d = 0;
        char tail = 0;
        if (std::sscanf(e.value.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a != 127 || b > 255 ||
            c > 255 || d > 255)
            Fail(e.line, "Address: a loopback address 127.x.y.z is needed");
        w.address = e.value;
    } else if (k == "displaymodes") {
        // A given list replaces the default modes instead of adding to them.
        w.displayModes.clear();
        for (const std::string &mode : Split(e.value, ','))
            w.displayModes.push_back(ParseDisplayMode(e, mode));
    } else if (k == "keepalivems")
        w.keepAliveMs = static_cast<DWORD>(r.Int(0, 600000));
    else if (k == "answerkeepalive")
        w.answerKeepAlive = r.Bool();
    else if (k == "sourcetimeoutms")
        w.sourceTimeOutMs = static_cast<DWORD>(r.Int(0, 600000));
    else if (k == "answerms")
        w.answerMs = static_cast<DWORD>(r.Int(100, 600000));
    else if (k == "journalframes")
        w.journalFrames = r.Bool();
    else
        Fail(e.line, "unknown key \"" + e.key + "\" of [WiFiDisplay]");
}

// Subnet has to lie in 127.x.y here, unlike that of an access point, and the channel is one of the
// 2.4 GHz band.
void ApplySoftApKey(SoftApConf &ap, const Entry &e)
{
    const Reader r{e};
    const std::string k = Lower(e.key);
    if (k == "subnet")
        ap.subnet = ParseSubnet(e, true);
    else if (k == "channel") {
        ap.channel = static_cast<int>(r.Int(1, 14));
    } else if (k == "signal")
        ap.signal = static_cast<int>(r.Int(-120, 0));
    else
        Fail(e.line, "unknown key \"" + e.key + "\" of [SoftAP]");
}

// Printable ASCII only: names and keys reach journal lines and list rows.
std::string PrintableText(const Entry &e, size_t max)
{
    // The limit is tested before the characters. The casts matter where char is signed: bytes from
    // 0x80 up would otherwise be negative and look like control characters. They are refused as
    // well, so non-ASCII letters do not pass.
    const std::string t = Reader{e}.Text(max);
    for (char c : t)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            Fail(e.line, e.key + ": printable characters only");
    return t;
}

// Name and MAC already hold defaults from Interpret, so an entry here overrides them. An empty
// Name is refused, as it would wipe out the default.
void ApplyStationKey(StationConf &st, const Entry &e)
{
    const Reader r{e};
    const std::string k = Lower(e.key);
    if (k == "mac") {
        st.mac = r.Mac();
        if (st.mac[0] & 0x01)
            Fail(e.line, "MAC: " + e.value + " is a multicast address");
    } else if (k == "name") {
        st.hostName = PrintableText(e, kMaxStationName);
        if (st.hostName.empty())
            Fail(e.line, "Name: empty");
    } else if (k == "key") {
        st.key = PrintableText(e, 64);
    } else if (k == "join") {
        // -1 is let through beside the times from 0 to 3600000 milliseconds, which is one hour.
        // Stay below has no such extra value.
        st.joinMs = static_cast<long>(r.Int(-1, 3600000));
    } else if (k == "stay") {
        st.stayMs = static_cast<long>(r.Int(0, 3600000));
    } else {
        Fail(e.line, "unknown key \"" + e.key + "\" of a [Station.<name>]");
    }
}

void ApplyNetAdapterKey(NetAdapterConf &a, const Entry &e)
{
    const Reader r{e};
    const std::string k = Lower(e.key);
    if (k == "kind") {
        static const std::pair<const char *, NetAdapterKind> kNames[] = {
            {"ethernet", NetAdapterKind::Ethernet},
            {"bluetooth", NetAdapterKind::Bluetooth},
            {"ieee1394", NetAdapterKind::Ieee1394},
            {"virtualwifi", NetAdapterKind::VirtualWiFi},
        };
        if (!LookupName(kNames, e.value, a.kind))
            Fail(e.line, "Kind: expected Ethernet, Bluetooth, IEEE1394 or VirtualWiFi, got \"" + e.value + "\"");
    } else if (k == "description") {
        a.description = PrintableText(e, 127);
    } else if (k == "connectionname") {
        // Interpret tells connections apart by this name, hence the refusal of an empty one.
        a.connectionName = PrintableText(e, 127);
        if (a.connectionName.empty())
            Fail(e.line, "ConnectionName: empty");
    } else if (k == "guid") {
        a.guid = r.Guid();
    } else if (k == "mac") {
        a.mac = r.Mac();
    } else if (k == "enabled") {
        a.enabled = r.Bool();
    } else if (k == "connected") {
        a.connected = r.Bool();
    } else if (k == "internet") {
        a.internet = r.Bool();
    } else if (k == "address") {
        unsigned p[4] = {};
        char tail = 0;
        // Any IPv4 address is taken here, not just loopback ones. The count of 4 shows that
        // nothing follows the last number.
        if (std::sscanf(e.value.c_str(), "%u.%u.%u.%u%c", &p[0], &p[1], &p[2], &p[3], &tail) != 4 || p[0] > 255 ||
            p[1] > 255 || p[2] > 255 || p[3] > 255)
            Fail(e.line, "Address: expected an IPv4 address such as 10.0.1.2");
        for (size_t i = 0; i < 4; ++i)
            a.address[i] = static_cast<BYTE>(p[i]);
    } else {
        Fail(e.line, "unknown key \"" + e.key + "\" of a [NetAdapter.<name>]");
    }
}

bool Digits(const std::string &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// WSC configuration-method words of a peer.
bool ParseConfigMethods(std::string_view v, USHORT &out)
{
    // A number is tried first, as the words never parse as one. "PBC+Display" gives 0x0080 |
    // 0x0008 = 0x0088, the same as "0x88". The number 0 is accepted, whereas a list without a word
    // is refused by the last line.
    long long number = 0;
    if (ParseInt(v, number)) {
        if (number < 0 || number > 0xFFFF)
            return false;
        out = static_cast<USHORT>(number);
        return true;
    }
    static const std::pair<const char *, USHORT> kNames[] = {
        {"label", 0x0004}, {"display", 0x0008}, {"pbc", 0x0080}, {"keypad", 0x0100}};
    USHORT bits = 0;
    for (const std::string &item : Split(v, '+')) {
        USHORT bit = 0;
        if (!LookupName(kNames, item, bit))
            return false;
        bits = static_cast<USHORT>(bits | bit);
    }
    out = bits;
    return bits != 0;
}

// Settings that depend on each other, such as Members and GO, are compared in FinishP2pPeer, so
// their order in the section does not matter.
void ApplyP2pPeerKey(P2pPeerConf &peer, const Entry &e)
{
    const Reader r{e};
    const std::string k = Lower(e.key);
    if (k == "name") {
        peer.deviceName = r.Text(32);
        if (peer.deviceName.empty())
            Fail(e.line, "Name: empty");
    } else if (k == "mac") {
        peer.mac = r.Mac();
        if (peer.mac[0] & 0x01)
            Fail(e.line, "MAC: " + e.value + " is a multicast address");
    } else if (k == "type") {
        const std::vector<std::string> parts = Split(e.value, '-');
        long long category = 0, sub = 0;
        // The count of parts is tested before any is used. "7-0050F204-1" gives category 7, the
        // bytes 00 50 F2 04 and subcategory 1; with eight hexadecimal digits assured, the stoul
        // calls below cannot throw.
        if (parts.size() != 3 || parts[1].size() != 8 ||
            !std::all_of(parts[1].begin(), parts[1].end(), [](char c) { return std::isxdigit(c) != 0; }) ||
            !ParseInt(parts[0], category) || category < 0 || category > 0xFFFF || !ParseInt(parts[2], sub) || sub < 0 ||
            sub > 0xFFFF)
            Fail(e.line, "Type: expected category-OUI-subcategory such as 7-0050F204-1");
        peer.category = static_cast<USHORT>(category);
        peer.subCategory = static_cast<USHORT>(sub);
        for (size_t i = 0; i < 4; ++i)
            peer.oui[i] = static_cast<BYTE>(std::stoul(parts[1].substr(2 * i, 2), nullptr, 16));
    } else if (k == "configmethods") {
        if (!ParseConfigMethods(e.value, peer.configMethods))
            Fail(e.line, "ConfigMethods: expected a '+' list of PBC, Display, Keypad and Label, or a number");
    } else if (k == "intent") {
        peer.intent = static_cast<int>(r.Int(0, 15));
    } else if (k == "go") {
        peer.groupOwner = r.Bool();
    } else if (k == "members") {
        // Just names so far. CheckP2pGroups looks them up once all peers are known, so a group may
        // name peers described after it.
        peer.members = Split(e.value, ',');
    } else if (k == "persistent") {
        peer.persistent = r.Bool();
    } else if (k == "accept") {
        peer.accept = r.Bool();
    } else if (k == "pin" || k == "enterpin") {
        // Text keeps leading zeros. The one branch serves both keys, and the last line picks the
        // field by the key.
        const std::string pin = r.Text(8);
        if ((pin.size() != 8 && pin.size() != 4) || !Digits(pin))
            Fail(e.line, e.key + ": expected 8 or 4 digits");
        (k == "pin" ? peer.pin : peer.enterPin) = pin;
    } else if (k == "present") {
        peer.present = r.Bool();
    } else if (k == "legacy") {
        peer.legacy = r.Bool();
    } else if (k == "signal") {
        peer.signal = static_cast<int>(r.Int(-120, 0));
    } else {
        Fail(e.line, "unknown key \"" + e.key + "\" of a [P2P.<name>] section");
    }
}

void FinishP2pPeer(P2pPeerConf &peer, int line)
{
    // The section's name stands in for a missing device name, held to the same 32 that the Name
    // key allows.
    if (peer.deviceName.empty())
        peer.deviceName = std::string(qn::Utf8Head(peer.name, 32));
    if (std::all_of(peer.mac.begin(), peer.mac.end(), [](BYTE b) { return b == 0; }))
        Fail(line, "peer " + peer.name + " has no MAC");
    // CheckP2pGroups relies on this: whoever lists members is marked as a group owner, so finding
    // an owner among another's members means two groups would overlap.
    if (!peer.members.empty() && !peer.groupOwner)
        Fail(line, "peer " + peer.name + " has members but is no group owner (GO=1)");
}

void ApplyP2pDeviceKey(P2pDeviceConf &d, const Entry &e)
{
    const Reader r{e};
    const std::string k = Lower(e.key);
    if (k == "intent")
        d.intent = static_cast<int>(r.Int(0, 15));
    else if (k == "vendorssid")
        d.vendorSsid = r.Text(32);
    else if (k == "configmethod")
        d.configMethod = static_cast<int>(r.Int(0, 7));
    else if (k == "tiebreaker")
        d.tieBreaker = r.Bool();
    else if (k == "subnet")
        d.subnet = ParseSubnet(e, true);
    else
        Fail(e.line, "unknown key \"" + e.key + "\" of [P2P]");
}

// Members name peers of the world; a peer is in one group at most.
void CheckP2pGroups(const std::vector<P2pPeerConf> &peers, int line)
{
    // Names already given to a group, over all peers. A name listed twice by the same owner is
    // caught by it as well. Names are compared exactly here, letter case included.
    std::vector<std::string> taken;
    for (const P2pPeerConf &p : peers)
        for (const std::string &m : p.members) {
            const auto it = std::find_if(peers.begin(), peers.end(), [&](const P2pPeerConf &o) { return o.name == m; });
            if (it == peers.end())
                Fail(line, "peer " + p.name + ": no peer named " + m);
            if (it->groupOwner || it->name == p.name)
                Fail(line, "peer " + p.name + ": " + m + " owns a group itself");
            if (std::find(taken.begin(), taken.end(), m) != taken.end())
                Fail(line, "peer " + m + " is a member of two groups");
            taken.push_back(m);
        }
}

// Works in two stages. The loop builds records in written order, with defaults set before the
// entries and checks made after them. What needs the whole world, such as operators, connection
// names and group members, is checked after the loop, so sections may come in any order.
Scenario Interpret(const std::vector<Section> &sections)
{
    Scenario sc;
    bool sawAdapter = false;
    // Runs in step with sc.netAdapters, so that a clash found after the loop can be reported with
    // the line of its section. Whatever adds to one has to add to the other.
    std::vector<int> netAdapterLines;
    int p2pLine = 0;
    SharedAddresses apAddresses, enrolleeAddresses, stationAddresses, peerAddresses;
    for (const Section &sec : sections) {
        if (IEquals(sec.name, "World")) {
            for (const Entry &e : sec.entries) {
                const Reader r{e};
                const std::string k = Lower(e.key);
                if (k == "winos")
                    sc.winOS = static_cast<int>(r.Int(0, 1000));
                else if (k == "wintype")
                    sc.winType = static_cast<int>(r.Int(0, 1000));
                else if (k == "omit") {
                    // Every name is compared with the known entry points, since a misspelt one
                    // would leave out nothing and go unnoticed.
                    sc.omitted = Split(e.value, ',');
                    for (const std::string &name : sc.omitted)
                        if (!KnownEntryPoint(name))
                            Fail(e.line, "Omit: no stand-in has an entry point named \"" + name + "\"");
                } else if (k == "seed")
                    sc.seed = static_cast<unsigned>(r.Int(0, 0xFFFFFFFFll));
                else if (k == "signaljitter")
                    sc.signalJitter = static_cast<int>(r.Int(0, 20));
                else if (k == "roammargin")
                    sc.roamMargin = static_cast<int>(r.Int(1, 60));
                else if (k == "logonidentity")
                    sc.logonIdentity = r.Text(127);
                else if (k == "logonpassword")
                    sc.logonPassword = r.Text(127);
                else if (k == "admin")
                    sc.admin = r.Bool();
                else if (k == "morethanoneuser")
                    sc.moreThanOneUser = r.Bool();
                else if (k == "standardusersetprofile")
                    sc.standardUserSetProfile = r.Bool();
                else if (k == "standardusersetadvance")
                    sc.standardUserSetAdvance = r.Bool();
                else if (k == "wow64")
                    sc.wow64 = r.Bool();
                else if (k == "consolesession")
                    sc.consoleSession = static_cast<DWORD>(r.Int(0, 0xFFFF));
                else if (k == "configtool")
                    sc.configTool = static_cast<ULONG>(r.Int(0, 1));
                else if (k == "windowsprofiles")
                    sc.windowsProfiles = Split(e.value, ',');
                else if (k == "diagnosticprofiles")
                    sc.diagnosticProfiles = Split(e.value, ',');
                else
                    Fail(e.line, "unknown key \"" + e.key + "\" of [World]");
            }
        } else if (IEquals(sec.name, "Timing")) {
            for (const Entry &e : sec.entries) {
                const Reader r{e};
                const std::string k = Lower(e.key);
                // Read before the key is known, as all keys of this section share one range;
                // 600000 milliseconds are ten minutes. A bad number is therefore reported even
                // under an unknown key.
                const DWORD v = static_cast<DWORD>(r.Int(0, 600000));
                if (k == "scanms")
                    sc.timing.scanMs = v;
                else if (k == "associatems")
                    sc.timing.associateMs = v;
                else if (k == "authms")
                    sc.timing.authMs = v;
                else if (k == "dhcpms")
                    sc.timing.dhcpMs = v;
                else if (k == "eaptimeoutms")
                    sc.timing.eapTimeoutMs = v;
                else if (k == "passwordchangems")
                    sc.timing.passwordChangeMs = v;
                else if (k == "retryms")
                    sc.timing.retryMs = std::max<DWORD>(v, 10);
                else if (k == "traffickbps")
                    sc.timing.trafficKBps = v;
                else if (k == "roamms")
                    sc.timing.roamMs = v;
                else if (k == "wpswalkms")
                    sc.timing.wpsWalkMs = std::max<DWORD>(v, 10);
                else if (k == "wpsstepms")
                    sc.timing.wpsStepMs = v;
                else if (k == "wpsholdms")
                    sc.timing.wpsHoldMs = v;
                else if (k == "discoverms")
                    sc.timing.discoverMs = v;
                else if (k == "groupms")
                    sc.timing.groupMs = v;
                else
                    Fail(e.line, "unknown key \"" + e.key + "\" of [Timing]");
            }
        } else if (IEquals(sec.name, "Adapter") || Suffix(sec.name, "Adapter")) {
            AdapterConf a;
            if (!sc.adapters.empty()) {
                // Further adapters differ from the first in their identity.
                const size_t n = sc.adapters.size();
                // Set before the entries, which may override it. The second adapter (n = 1) gets a
                // GUID ending in B, the sixth one ending in F, then the letters start over: the
                // eighth gets B again and is refused below if the second kept its own.
                a.guid = "{1B2C3D4E-0000-4000-8000-00000000000" + std::string(1, static_cast<char>('A' + n % 6)) + "}";
                a.mac[5] = static_cast<BYTE>(a.mac[5] + n);
            }
            for (const Entry &e : sec.entries)
                ApplyAdapterKey(a, e);
            // Needs the final device model and regions, hence after all entries.
            if (const std::string fault = radio::AdapterRegionFault(a); !fault.empty())
                Fail(sec.line, fault);
            // Compared after the entries are applied, so that given and generated GUIDs are both
            // covered.
            for (const AdapterConf &other : sc.adapters)
                if (IEquals(other.guid, a.guid))
                    Fail(sec.line, "two adapters with the GUID " + a.guid);
            sc.adapters.push_back(std::move(a));
            sawAdapter = true;
        } else if (IEquals(sec.name, "WiFiDisplay")) {
            for (const Entry &e : sec.entries)
                ApplyWiFiDisplayKey(sc.wifiDisplay, e);
        } else if (IEquals(sec.name, "NotReady")) {
            // The keys are free names here and are not checked against a list; the value is a
            // count up to a million.
            for (const Entry &e : sec.entries)
                sc.notReady.emplace_back(e.key, static_cast<int>(Reader{e}.Int(0, 1000000)));
        } else if (IEquals(sec.name, "Hold")) {
            // A key with 0 is read and checked but not held, which lets a scenario keep the line
            // and switch it off.
            for (const Entry &e : sec.entries)
                if (Reader{e}.Int(0, 1) != 0)
                    sc.held.push_back(e.key);
        } else if (auto ap = Suffix(sec.name, "AP")) {
            AccessPointConf conf;
            conf.name = *ap;
            for (const Entry &e : sec.entries)
                ApplyApKey(conf, e);
            // Has to come before the address test: an access point without a BSSID gets one here,
            // and that one may clash too.
            FinishAp(conf, sec.line);
            apAddresses.Refuse(conf.bssid, sec.line, "two access points with the BSSID ");
            sc.aps.push_back(std::move(conf));
        } else if (auto prof = Suffix(sec.name, "Profile")) {
            ProfileConf p;
            p.name = *prof;
            // Tested before the entries, so a bad name is reported first, with the section's line.
            if (p.name.size() > 127 || p.name.find('\\') != std::string::npos)
                Fail(sec.line, "a profile name has at most 127 bytes and no '\\'");
            for (const Entry &e : sec.entries)
                ApplyProfileKey(p, e);
            if (p.ssid.empty())
                Fail(sec.line, "profile " + p.name + " has no SSID");
            sc.profiles.push_back(std::move(p));
        } else if (auto wfd = Suffix(sec.name, "WFD")) {
            WfdDeviceConf d;
            d.name = *wfd;
            for (const Entry &e : sec.entries)
                ApplyWfdKey(d, e);
            // The number of devices so far is the index from which a missing address is made, so
            // each device without one gets the next.
            FinishWfdDevice(d, sec.line, sc.wfdDevices.size());
            sc.wfdDevices.push_back(std::move(d));
        } else if (auto name = Suffix(sec.name, "Enrollee")) {
            EnrolleeConf en;
            en.name = *name;
            for (const Entry &e : sec.entries)
                ApplyEnrolleeKey(en, e);
            FinishEnrollee(en, sec.line);
            enrolleeAddresses.Refuse(en.mac, sec.line, "two enrollees with the MAC ");
            sc.enrollees.push_back(std::move(en));
        } else if (IEquals(sec.name, "SoftAP")) {
            for (const Entry &e : sec.entries)
                ApplySoftApKey(sc.softAp, e);
        } else if (auto station = Suffix(sec.name, "Station")) {
            // Tested before the station is built, so kMaxStations is the number that fits, not the
            // first too many.
            if (sc.stations.size() >= kMaxStations)
                Fail(sec.line, "more than " + std::to_string(kMaxStations) + " stations");
            StationConf st;
            st.name = *station;
            if (st.name.size() > 32 || st.name.find_first_of(" \t") != std::string::npos)
                Fail(sec.line, "a station's name has at most 32 bytes and no blank");
            st.hostName = st.name;
            // The first station gets 02:5A:00:00:00:01, the second ends in 02. An entry may
            // replace it; a clash between a given and a generated address is caught by the Refuse
            // below.
            st.mac = {0x02, 0x5A, 0x00, 0x00, 0x00, static_cast<BYTE>(sc.stations.size() + 1)};
            for (const Entry &e : sec.entries)
                ApplyStationKey(st, e);
            stationAddresses.Refuse(st.mac, sec.line, "two stations with the MAC ");
            sc.stations.push_back(std::move(st));
        } else if (auto net = Suffix(sec.name, "NetAdapter")) {
            if (sc.netAdapters.size() >= kMaxNetAdapters)
                Fail(sec.line, "more than " + std::to_string(kMaxNetAdapters) + " other network adapters");
            NetAdapterConf a;
            const size_t n = sc.netAdapters.size();
            a.name = *net;
            a.connectionName = *net;
            a.description = *net;
            // 38 characters, braces included, and the closing zero.
            char guid[39];
            std::snprintf(guid, sizeof guid, "{7E3F0C11-0000-4000-8000-%012zX}", n + 1);
            a.guid = guid;
            a.mac = {0x00, 0x1E, 0x4F, 0x00, 0x10, static_cast<BYTE>(n + 1)};
            a.address = {10, 0, static_cast<BYTE>(n + 1), 2};
            for (const Entry &e : sec.entries)
                ApplyNetAdapterKey(a, e);
            sc.netAdapters.push_back(std::move(a));
            netAdapterLines.push_back(sec.line);
        } else if (auto op = Suffix(sec.name, "HS20")) {
            Hs20OperatorConf conf;
            conf.name = *op;
            for (const Entry &e : sec.entries)
                ApplyHs20OperatorKey(conf, e);
            sc.hs20Operators.push_back(std::move(conf));
        } else if (IEquals(sec.name, "Certificates")) {
            for (const Entry &e : sec.entries)
                ApplyCertStoresKey(sc.certStores, e);
        } else if (IEquals(sec.name, "P2P")) {
            for (const Entry &e : sec.entries)
                ApplyP2pDeviceKey(sc.p2p, e);
        } else if (auto peer = Suffix(sec.name, "P2P")) {
            P2pPeerConf conf;
            conf.name = *peer;
            for (const Entry &e : sec.entries)
                ApplyP2pPeerKey(conf, e);
            FinishP2pPeer(conf, sec.line);
            peerAddresses.Refuse(conf.mac, sec.line, "two peers with the MAC ");
            sc.peers.push_back(std::move(conf));
            // Ends up as the line of the last peer's section, which CheckP2pGroups gives for
            // faults that concern the peers as a whole.
            p2pLine = sec.line;
        } else {
            Fail(sec.line, "unknown section [" + sec.name + "]");
        }
    }
    // An operator may be described after its access points.
    std::vector<const AccessPointConf *> operated;
    // The pointers lead into sc.aps, which must not grow while they are in use.
    for (const AccessPointConf &conf : sc.aps)
        if (!conf.hs20Operator.empty())
            operated.push_back(&conf);
    // The sections are walked again to find the line of the access point at fault. The operator's
    // name is compared without letter case, so HS20Operator=acme finds [HS20.Acme].
    for (const Section &sec : sections)
        if (auto ap = Suffix(sec.name, "AP"); ap && !operated.empty())
            for (const AccessPointConf *op : operated)
                if (const AccessPointConf &conf = *op;
                    conf.name == *ap &&
                    std::none_of(sc.hs20Operators.begin(), sc.hs20Operators.end(),
                                 [&](const Hs20OperatorConf &op) { return IEquals(op.name, conf.hs20Operator); }))
                    Fail(sec.line, "HS20Operator: no section [HS20." + conf.hs20Operator + "]");
    // The world has at least one wireless adapter: without a section for it, one with default
    // values is added. This comes before the comparison below, so the default adapter's GUID and
    // connection name count too.
    if (!sawAdapter)
        sc.adapters.emplace_back();
    // Connections are told apart by name and by GUID.
    for (size_t i = 0; i < sc.netAdapters.size(); ++i) {
        const NetAdapterConf &a = sc.netAdapters[i];
        for (const AdapterConf &w : sc.adapters)
            if (IEquals(w.guid, a.guid) || w.connectionName == a.connectionName)
                Fail(netAdapterLines[i],
                     "[NetAdapter." + a.name + "] has the GUID or connection name of a wireless adapter");
        // Looks at earlier adapters only, so each pair is compared once and the later section gets
        // the blame. GUIDs are compared without letter case, connection names exactly.
        for (size_t j = 0; j < i; ++j)
            if (IEquals(sc.netAdapters[j].guid, a.guid) || sc.netAdapters[j].connectionName == a.connectionName)
                Fail(netAdapterLines[i], "[NetAdapter." + a.name + "] has the GUID or connection name of [NetAdapter." +
                                             sc.netAdapters[j].name + "]");
    }
    CheckP2pGroups(sc.peers, p2pLine);
    return sc;
}

} // namespace

// Gives the words a scenario uses for Security. The last line answers for a value that is none of
// the enumerators.
const char *AuthName(ApAuth a)
{
    switch (a) {
    case ApAuth::Open: return "Open";
    case ApAuth::WepOpen: return "WEP";
    case ApAuth::WepShared: return "WEPShared";
    case ApAuth::Dot1xWep: return "8021X";
    case ApAuth::WpaPsk: return "WPAPSK";
    case ApAuth::Wpa2Psk: return "WPA2PSK";
    case ApAuth::Wpa: return "WPA";
    case ApAuth::Wpa2: return "WPA2";
    case ApAuth::WpaNone: return "WPANone";
    case ApAuth::WapiPsk: return "WAPIPSK";
    case ApAuth::WapiCert: return "WAPICert";
    }
    return "?";
}

const char *CipherName(Cipher c)
{
    switch (c) {
    case Cipher::None: return "None";
    case Cipher::Wep: return "WEP";
    case Cipher::Tkip: return "TKIP";
    case Cipher::Aes: return "AES";
    case Cipher::Sms4: return "SMS4";
    }
    return "?";
}

// Reads decimal or, after 0x, hexadecimal digits with an optional sign in front: "-0x10" is -16.
// Blanks around the number are allowed, anything else beside it is not. On failure, value keeps
// what it had.
bool ParseInt(std::string_view text, long long &value)
{
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // More than two characters are needed, so a bare "0x" stays decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    unsigned long long v = 0;
    // The digits are read without sign, as from_chars for an unsigned type takes none, so "--5"
    // fails here. The pointer test refuses leftovers such as "12a", and the upper limit keeps the
    // casts and the negation below within long long.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (ec != std::errc() || ptr != text.data() + text.size() || v > 0x7FFFFFFFFFFFull)
        return false;
    value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
}

// Separators are skipped wherever they stand, so 00:11:22:33:44:55, 00-11-22-33-44-55 and
// 001122334455 read alike; what counts is twelve hexadecimal digits. The output is written only
// after the whole text has passed.
bool ParseMac(std::string_view text, std::array<BYTE, 6> &mac)
{
    text = Trim(text);
    std::string hex;
    for (char c : text) {
        if (c == ':' || c == '-')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        hex += c;
    }
    if (hex.size() != 12)
        return false;
    for (size_t i = 0; i < 6; ++i) {
        unsigned v = 0;
        std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, v, 16);
        mac[i] = static_cast<BYTE>(v);
    }
    return true;
}

// Expects six bytes. The buffer holds twelve digits, five colons and the closing zero.
std::string MacText(const BYTE *mac)
{
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return buf;
}

std::optional<Scenario> LoadScenario(const std::string &path, std::string &error, bool missingIsDefault)
{
    error.clear();
    // Taken only when it is a regular file, never waited on (a pipe in its
    // place).
    std::string text;
    if (!QnReadFile(path, text, {kMaxScenarioBytes, true})) {
        // A missing scenario is read as an empty one when the caller allows it, which gives a
        // world of defaults with one adapter. Other read errors are still reported, as errno tells
        // them apart.
        if (errno == ENOENT && missingIsDefault)
            return Interpret({});
        error =
            path + ": " + (errno == EFBIG ? std::string("the file is larger than 4 MiB") : QnLastFileError().reason);
        return std::nullopt;
    }
    try {
        Scenario sc = Interpret(ReadSections(text));
        // Store folders are relative to the scenario's own folder.
        const std::filesystem::path base = std::filesystem::absolute(path).parent_path();
        // For /srv/lab/world.ini, the folder "../certs" becomes /srv/certs. The path is worked out
        // as text, so the folder need not exist; absolute and empty entries stay as they are.
        for (std::string *folder : {&sc.certStores.userMy, &sc.certStores.machineMy, &sc.certStores.root})
            if (!folder->empty() && std::filesystem::path(*folder).is_relative())
                *folder = (base / *folder).lexically_normal().string();
        return sc;
    } catch (const Fault &f) {
        // Takes the form path:line: text, with the line where the section or entry at fault
        // stands.
        error = path + ":" + std::to_string(f.line) + ": " + f.what;
        return std::nullopt;
    }
}

// Empty when the two fit. 802.11n fits both bands; b and g end at channel 14, while a and ac start
// above it. So "g" on 36 and "ac" on 6 are faults.
std::string ChannelFault(int channel, const std::string &standard)
{
    if (!ValidChannel(channel))
        return "channel " + std::to_string(channel) + " is no 2.4 or 5 GHz channel";
    const bool fiveGHz = channel > 14;
    if (fiveGHz && (standard == "b" || standard == "g"))
        return "802.11" + standard + " has no channel " + std::to_string(channel) + " (5 GHz)";
    if (!fiveGHz && (standard == "a" || standard == "ac"))
        return "802.11" + standard + " has no channel " + std::to_string(channel) + " (2.4 GHz)";
    return {};
}

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Applies the pairs to a copy of the record and checks the whole; the record
// changes only when every pair is sound, else `error` says what is wrong.
template <class Conf, class Apply, class Finish>
bool ChangeConf(Conf &conf, const Pairs &pairs, std::string &error, Apply apply, Finish finish)
{
    // Work goes on in a copy, so a fault at the third pair also undoes the first two. Unlike in
    // ReadSections, a key may be given twice, and the later pair wins. The finish step sees one
    // record; rules between records, such as one BSSID for one access point, are kept by
    // Interpret.
    Conf changed = conf;
    try {
        int n = 0;
        for (const auto &[k, v] : pairs)
            apply(changed, Entry{k, Unquote(Trim(v)), ++n});
        finish(changed);
    } catch (const Fault &f) {
        error = f.what;
        return false;
    }
    conf = std::move(changed);
    return true;
}

// A new record of the given name from the pairs, as ChangeConf reads them.
template <class Conf, class Apply, class Finish>
std::optional<Conf> ParseConf(const std::string &name, const Pairs &pairs, std::string &error, Apply apply,
                              Finish finish)
{
    // The name is set before the pairs are applied, because the finish step uses it in messages
    // and for defaults such as an access point's BSSID.
    Conf conf;
    conf.name = name;
    if (!ChangeConf(conf, pairs, error, apply, finish))
        return std::nullopt;
    return conf;
}

} // namespace

// Splits at the first '=', so a value may be empty or contain more of them, while an empty key is
// refused. Pairs are appended to what the caller passes, and those read before a bad word stay in
// the list.
bool CommandPairs(const std::vector<std::string> &words, size_t from, Pairs &pairs, std::string &error)
{
    for (size_t i = from; i < words.size(); ++i) {
        const size_t eq = words[i].find('=');
        if (eq == std::string::npos || eq == 0) {
            error = "error: expected KEY=VALUE, got \"" + words[i] + "\"";
            return false;
        }
        pairs.emplace_back(words[i].substr(0, eq), words[i].substr(eq + 1));
    }
    return true;
}

bool ChangeAccessPoint(AccessPointConf &ap, const Pairs &pairs, std::string &error)
{
    // Lives outside the lambda, which holds it by reference, so the first EapUser empties the old
    // list and the following ones add to the new.
    bool usersGiven = false;
    // Given users replace the old ones; a new security brings its own ciphers
    // unless they are given too.
    const bool ciphersGiven =
        std::any_of(pairs.begin(), pairs.end(), [](const auto &p) { return IEquals(p.first, "Cipher"); });
    auto apply = [&](AccessPointConf &changed, const Entry &e) {
        if (IEquals(e.key, "EapUser") && !usersGiven) {
            changed.users.clear();
            usersGiven = true;
        }
        // A lone None makes FinishAp choose again: an access point with WPA2PSK and AES that
        // changes to WPAPSK gets TKIP. When Cipher is among the pairs this is skipped, since it
        // would wipe out a cipher written before the security.
        if (IEquals(e.key, "Security") && !ciphersGiven)
            changed.ciphers = {Cipher::None};
        ApplyApKey(changed, e);
    };
    return ChangeConf(ap, pairs, error, apply, [](AccessPointConf &ap) { FinishAp(ap, 0); });
}

std::optional<EnrolleeConf> ParseEnrollee(const std::string &name, const Pairs &pairs, std::string &error)
{
    return ParseConf<EnrolleeConf>(name, pairs, error, ApplyEnrolleeKey,
                                   [](const EnrolleeConf &en) { FinishEnrollee(en, 0); });
}

std::optional<WfdDeviceConf> ParseWfdDevice(const std::string &name, const Pairs &pairs, std::string &error)
{
    return ParseConf<WfdDeviceConf>(name, pairs, error, ApplyWfdKey,
                                    [](WfdDeviceConf &d) { FinishWfdDevice(d, 0, 0); });
}

// An address the device already has is kept, since FinishWfdDevice fills in only a missing one.
bool ChangeWfdDevice(WfdDeviceConf &device, const Pairs &pairs, std::string &error)
{
    return ChangeConf(device, pairs, error, ApplyWfdKey, [](WfdDeviceConf &d) { FinishWfdDevice(d, 0, 0); });
}

// Unlike ChangeAccessPoint this starts from a fresh record, so there are no earlier users or
// ciphers to clear and ApplyApKey can be used directly.
std::optional<AccessPointConf> ParseAccessPoint(const std::string &name, const Pairs &pairs, std::string &error)
{
    return ParseConf<AccessPointConf>(name, pairs, error, ApplyApKey, [](AccessPointConf &ap) { FinishAp(ap, 0); });
}

std::optional<P2pPeerConf> ParseP2pPeer(const std::string &name, const Pairs &pairs, std::string &error)
{
    return ParseConf<P2pPeerConf>(name, pairs, error, ApplyP2pPeerKey,
                                  [](P2pPeerConf &peer) { FinishP2pPeer(peer, 0); });
}

// The rule on members and group owner is tested on the result: taking GO away from a peer that
// still has members is refused, unless the same command changes both.
bool ChangeP2pPeer(P2pPeerConf &peer, const Pairs &pairs, std::string &error)
{
    return ChangeConf(peer, pairs, error, ApplyP2pPeerKey, [](P2pPeerConf &peer) { FinishP2pPeer(peer, 0); });
}

} // namespace sim
