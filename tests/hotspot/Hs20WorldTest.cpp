// HS20.dll on the simulated world: network selection through the entries,
// the connected parameters and the hand-over file.
#include "tests/sim/SimFixture.h"

#include "platform/win32/Files.h"
#include "sdk/HS20.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace simtest;

namespace {

// Two operators: Bluewave (home of bluewave.example and the SIM 001-01) and
// Harbor, whose access point is the stronger one and lets Bluewave's
// subscribers roam through the shared OI.
const char kOperators[] = R"(
[HS20.Bluewave]
Realm=bluewave.example
Domain=bluewave.example
RoamingConsortium=5A03BA
Plmn=001-01

[HS20.Harbor]
Realm=harbor.example
Domain=harbor.example
RoamingConsortium=4F2211,5A03BA

[AP.Bluewave]
SSID=Bluewave Passpoint
BSSID=00:11:22:33:45:01
Channel=11
Signal=-62
Security=WPA2
Cipher=AES
HS20Operator=Bluewave
EapUser=TTLS/MSCHAPV2,hsuser@bluewave.example,hs-pass
EapUser=SIM,001010123456789

[AP.Harbor]
SSID=Harbor WiFi
BSSID=00:11:22:33:45:02
Channel=1
Signal=-57
Security=WPA2
Cipher=AES
HS20Operator=Harbor
EapUser=TTLS/MSCHAPV2,hsuser@bluewave.example,hs-pass
EapUser=TTLS/MSCHAPV2,mia@harbor.example,harbor-pass

[AP.Cafe]
SSID=CafeSecure
BSSID=00:11:22:33:45:03
Channel=6
Signal=-50
Security=WPA2PSK
Cipher=AES
Key=cafe-pass-1
)";

// Takes its members from HS20Functions.inc, which is expanded twice: here to declare one null
// function pointer per listed function, and in Load() to fill those pointers. A function added to
// the list therefore needs no further edit here. The object owns the module handle, so keep a
// single instance and do not copy it.
struct Hs20Library {
    HMODULE module = nullptr;
#define HS20_FN(ret, name, params) PFN_##name name = nullptr;
#include "sdk/HS20Functions.inc"
#undef HS20_FN
    // The result tells only whether the module loaded. The pointers are looked up by the exact
    // name in the list, so that spelling must match the export.
    bool Load()
    {
        module = LoadLibraryA((std::string(QN_BIN_DIR) + "/HS20.dll").c_str());
#define HS20_FN(ret, fn, params) fn = reinterpret_cast<PFN_##fn>(GetProcAddress(module, #fn));
#include "sdk/HS20Functions.inc"
#undef HS20_FN
        return module != nullptr;
    }
    ~Hs20Library()
    {
        if (module)
            FreeLibrary(module);
    }
};

// N is deduced from the array, so the field's own size bounds the copy. Longer text is cut, and
// text of N or more bytes leaves no terminating zero; shorter text is padded with zeros.
template <size_t N>
void Put(char (&field)[N], const std::string &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

HS20_CREDENTIAL Ttls(const std::string &name, const std::string &user, const std::string &password,
                     const std::string &realm)
{
    HS20_CREDENTIAL c{};
    c.CredenType = HS20_CRED_TTLS;
    Put(c.Name, name);
    Put(c.UserName, user);
    Put(c.Password, password);
    Put(c.Realm, realm);
    return c;
}

// The country and network codes are passed apart from the IMSI because the digits alone do not
// show whether the network code has two or three places. Here 001 and 01 correspond to Plmn=001-01
// in the scenario.
HS20_CREDENTIAL Sim(const std::string &name, const std::string &imsi, const std::string &mcc, const std::string &mnc)
{
    HS20_CREDENTIAL c{};
    c.CredenType = HS20_CRED_SIM;
    Put(c.Name, name);
    Put(c.IMSI, imsi);
    Put(c.MCC, mcc);
    Put(c.MNC, mnc);
    return c;
}

HS20_PROFILE Psk(const std::string &name, const std::string &ssid, const std::string &phrase)
{
    HS20_PROFILE p{};
    p.IsPresent = 1;
    p.IsPSK = 1;
    Put(p.Name, name);
    Put(p.Ssid, ssid);
    Put(p.PassPhrase, phrase);
    Put(p.EncpType, "AES");
    Put(p.KeyMgmtType, "WPA2");
    return p;
}

// Being a member, m_hs is destroyed before the SimTest base part, so the module is released while
// the base object still exists.
class Hs20World : public SimTest {
protected:
    // Returns void because the ASSERT macros need that. The text in extra is appended last, so a
    // test can add sections after the operators.
    void StartHotspot(const std::string &extra = {})
    {
        UseScenario(std::string(kFastTiming) + kOperators + extra);
        StartLibrary();
        ASSERT_TRUE(m_hs.Load());
        HS20_ADAPTER_ID id{};
        // The guid is copied out in this one statement, so the temporary from Lock() is gone
        // before HS20_Init runs.
        const std::string guid = sim::World::Instance().Lock()->adapters.front().conf.guid;
        // Length counts characters, not the bytes of the wide array. The loop widens one char at a
        // time, which suits plain ASCII text.
        id.Length = static_cast<UCHAR>(guid.size());
        for (size_t i = 0; i < guid.size(); ++i)
            id.Guid[i] = static_cast<WCHAR>(guid[i]);
        ASSERT_EQ(m_hs.HS20_Init(id), QNWL_ERROR_SUCCESS);
    }

    // The status code is dropped on purpose of polling: if the call fills nothing in, the zeroed
    // structure reads as not connected with an empty name.
    HS20_CONNECTED_PARAMETERS Connected()
    {
        HS20_CONNECTED_PARAMETERS p{};
        m_hs.HS20_Get_Connected_Parameters(&p);
        return p;
    }

    // Waits until the link is up through the entry named `name` at `bssid`.
    bool WaitForEntry(const std::string &name, const std::string &bssid)
    {
        // Polls until one sample meets all the conditions together, so an earlier link through
        // another entry or access point is simply waited out. Name and address are both needed: a
        // roaming link keeps the entry's name but has the partner's address.
        return WaitFor(
            [&] {
                const HS20_CONNECTED_PARAMETERS p = Connected();
                // Six two-digit groups and five colons make 17 characters, plus the terminator.
                // The digits print in upper case, so expected addresses must be written that way.
                char text[18];
                std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", p.Bssid[0], p.Bssid[1], p.Bssid[2],
                              p.Bssid[3], p.Bssid[4], p.Bssid[5]);
                return p.bConnected == 1 && std::string(p.Name) == name && text == bssid &&
                       Status().status == QnStatus_Connected;
            },
            30000);
    }

    Hs20Library m_hs;
};

struct Selection {
    const char *name;
    std::vector<HS20_CREDENTIAL> credentials;
    std::vector<HS20_PROFILE> profiles;
    ULONG prefer; // HS20PreferArgument, 0 for none
    const char *entry;
    const char *bssid;
    UCHAR eapType;
    // GoogleTest finds this overload by argument lookup and prints the case name instead of the
    // raw bytes of the structure.
    friend void PrintTo(const Selection &s, std::ostream *os) { *os << s.name; }
};

class Hs20Selection : public Hs20World, public ::testing::WithParamInterface<Selection> {};

TEST_P(Hs20Selection, TheStationJoinsTheAccessPointOfTheFirstMatchingEntry)
{
    const Selection &c = GetParam();
    StartHotspot();
    for (const HS20_CREDENTIAL &cred : c.credentials)
        ASSERT_EQ(m_hs.HS20_Add_Credential(cred), QNWL_ERROR_SUCCESS);
    for (const HS20_PROFILE &prof : c.profiles)
        ASSERT_EQ(m_hs.HS20_Add_Profile(prof), QNWL_ERROR_SUCCESS);
    // Comes after the adds because a preference refers to an entry by its list index, and an index
    // past the end is refused.
    if (c.prefer) {
        ASSERT_EQ(m_hs.HS20_Set_Prefer(c.prefer), QNWL_ERROR_SUCCESS);
    }
    ASSERT_TRUE(WaitForEntry(c.entry, c.bssid)) << "now: " << Connected().Name;
    EXPECT_EQ(Connected().ucEapType, c.eapType);
}

const HS20_CREDENTIAL kBluewaveUser = Ttls("Bluewave", "hsuser", "hs-pass", "bluewave.example");
// Same user and realm as the entry above, so it selects the same networks, but the password
// differs from the account's and the login fails.
const HS20_CREDENTIAL kWrongPassword = Ttls("Bluewave old", "hsuser", "old-pass", "bluewave.example");
const HS20_CREDENTIAL kHarborUser = Ttls("Harbor", "mia", "harbor-pass", "harbor.example");
const HS20_CREDENTIAL kBluewaveSim = Sim("SIM card", "001010123456789", "001", "01");
const HS20_PROFILE kCafe = Psk("Cafe", "CafeSecure", "cafe-pass-1");

// Signal strength must not decide: Bluewave at -62 has to beat Harbor at -57, and Harbor has to
// beat Cafe at -50 when it comes first in order. In the refused case both entries lead to the same
// address, so only the entry name shows which one got in. Case names become test names and must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, Hs20Selection,
    ::testing::Values(
        // The operator's own access point although the partner's is stronger.
        Selection{"HomeBeatsRoaming", {kBluewaveUser}, {}, 0, "Bluewave", "00:11:22:33:45:01", 0},
        Selection{"SimJoinsItsNetwork", {kBluewaveSim}, {}, 0, "SIM card", "00:11:22:33:45:01", 2},
        Selection{"ProfileJoinsItsNetwork", {}, {kCafe}, 0, "Cafe", "00:11:22:33:45:03", 3},
        // Nothing ordered: credentials in list order, then profiles.
        Selection{"ListOrderWithoutWeights", {kHarborUser}, {kCafe}, 0, "Harbor", "00:11:22:33:45:02", 0},
        Selection{"PreferredEntryFirst",
                  {kHarborUser},
                  {kCafe},
                  HS20PreferArgument({HS20_ENTRY_PROFILE, 0, 1}),
                  "Cafe",
                  "00:11:22:33:45:03",
                  3},
        // A refused entry is not tried again; the next one is.
        Selection{"RefusedEntryGivesWayToTheNext",
                  {kWrongPassword, kBluewaveUser},
                  {},
                  0,
                  "Bluewave",
                  "00:11:22:33:45:01",
                  0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Hs20World, WithoutItsHomeApTheSubscriberRoamsThroughThePartner)
{
    StartHotspot();
    // Removed before the credential is added, so the home access point cannot be joined first.
    ASSERT_EQ(Ctl({"ap", "remove", "Bluewave"}), 0);
    ASSERT_EQ(m_hs.HS20_Add_Credential(kBluewaveUser), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForEntry("Bluewave", "00:11:22:33:45:02"));
    std::string report;
    ASSERT_EQ(Ctl({"hs20"}, &report), 0);
    // The value is the credential's name, not Harbor's SSID.
    EXPECT_NE(report.find("link=\"Bluewave\""), std::string::npos) << report;
}

TEST_F(Hs20World, TheWeightTableOrdersAndDeletingTheLinkedEntryGivesTheLinkUp)
{
    StartHotspot();
    ASSERT_EQ(m_hs.HS20_Add_Credential(kHarborUser), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_hs.HS20_Add_Profile(kCafe), QNWL_ERROR_SUCCESS);
    HS20_WEIGHT_TABLE t{};
    // Gives the ten slots weights 100, 90 and so on down to 10, with none of them naming an entry.
    // The two assignments below then fill slots 0 and 1 at those same weights, putting the profile
    // ahead of the credential, the reverse of the unweighted order.
    for (int k = 0; k < 10; ++k)
        t.Entry[k] = {0, HS20_ENTRY_FREE, HS20_ENTRY_FREE, static_cast<UCHAR>(100 - 10 * k)};
    t.Entry[0] = {1, HS20_ENTRY_PROFILE, 0, 100};
    t.Entry[1] = {1, HS20_ENTRY_CREDENTIAL, 0, 90};
    ASSERT_EQ(m_hs.HS20_Set_Weight(t), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForEntry("Cafe", "00:11:22:33:45:03"));
    ASSERT_EQ(m_hs.HS20_Del_Profile(0), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForEntry("Harbor", "00:11:22:33:45:02"));
    ASSERT_EQ(m_hs.HS20_Reset_Default(), QNWL_ERROR_SUCCESS);
    EXPECT_TRUE(WaitFor([&] { return Status().status != QnStatus_Connected && Connected().bConnected == 0; }));
    // Order matters: the first call finds the remembered link and returns nonzero, and the second
    // finds nothing left and returns 0.
    EXPECT_NE(m_hs.HS20_Del_Connected_Parameters(), 0) << "the last link is remembered until forgotten";
    EXPECT_EQ(m_hs.HS20_Del_Connected_Parameters(), 0);
}

TEST_F(Hs20World, TheHandOverFileIsTheUsersOwnAndNeverFollowsALink)
{
    StartHotspot();
    ASSERT_EQ(m_hs.HS20_Add_Credential(kBluewaveUser), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_hs.HS20_Add_Profile(kCafe), QNWL_ERROR_SUCCESS);
    // The path must fit both the one-byte Length and the Path array, or the two would disagree.
    const auto handOver = [](const std::string &path) {
        HS20_INI_PATH p{};
        p.Length = static_cast<UCHAR>(path.size());
        std::memcpy(p.Path, path.data(), std::min(path.size(), sizeof p.Path));
        return p;
    };
    const fs::path file = m_dir / "HS20.ini";
    ::umask(022);
    ASSERT_EQ(m_hs.HS20_Write_IniFile(handOver(file.string())), QNWL_ERROR_SUCCESS);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // With umask 022 a file created with mode 0666 would show 0644, so 0600 proves that the writer
    // restricts the mode itself.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(file);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char *line : {"[Credential 0]", "CredenType=0", "Password=\"hs-pass\"", "Realm=\"bluewave.example\"",
                             "[Profile 0]", "IsPSK=1", "PassPhrase=\"cafe-pass-1\"", "Name=\"Cafe\""})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    std::ifstream journal(Journal());
    const std::string logged((std::istreambuf_iterator<char>(journal)), std::istreambuf_iterator<char>());
    // The passwords just found in the hand-over file must not appear in the journal.
    EXPECT_EQ(logged.find("hs-pass"), std::string::npos);
    EXPECT_EQ(logged.find("cafe-pass-1"), std::string::npos);

    const fs::path target = m_dir / "elsewhere.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // link is tried.
    std::ofstream(target) << "keep";
    const fs::path link = m_dir / "linked.ini";
    fs::create_symlink(target, link);
    // Four separate reasons for refusal: a symbolic link, a relative path, another extension, and
    // a path with a parent step in it.
    for (const std::string &bad : {link.string(), std::string("relative/HS20.ini"), (m_dir / "HS20.txt").string(),
                                   (m_dir / "x" / ".." / "HS20.ini").string()}) {
        SCOPED_TRACE(bad);
        // Without this, the details left by the previous path could satisfy the checks below.
        QnClearLastFileError();
        EXPECT_EQ(m_hs.HS20_Write_IniFile(handOver(bad)), QNWL_ERROR_FAILURE);
        // The caller learns which file and why.
        EXPECT_FALSE(QnLastFileError().path.empty());
        EXPECT_FALSE(QnLastFileError().reason.empty());
    }
    // Reading the target again shows that the refused write did not reach it through the link.
    std::ifstream kept(target);
    std::string word;
    kept >> word;
    EXPECT_EQ(word, "keep");
}

TEST_F(Hs20World, TheListsHoldTenEntriesAndRefuseIndexesPastTheirEnds)
{
    StartHotspot();
    // Even turns add a credential and odd ones a profile, five of each, so the limit of ten is
    // shared by both lists. Repeated identical entries are accepted.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(i % 2 ? m_hs.HS20_Add_Profile(kCafe) : m_hs.HS20_Add_Credential(kHarborUser), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(m_hs.HS20_Add_Credential(kHarborUser), QNWL_ERROR_FAILURE);
    EXPECT_EQ(m_hs.HS20_Add_Profile(kCafe), QNWL_ERROR_FAILURE);
    HS20_CREDENTIAL out{};
    // Each list holds indexes 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(m_hs.HS20_Get_Credential(&out, 5), QNWL_ERROR_FAILURE);
    EXPECT_EQ(m_hs.HS20_Del_Profile(5), QNWL_ERROR_FAILURE);
    EXPECT_EQ(m_hs.HS20_Set_Prefer(HS20PreferArgument({HS20_ENTRY_PROFILE, 5, 1})), QNWL_ERROR_FAILURE);
    // Index 0 exists in both lists, so it is the kind 7 that gets refused.
    EXPECT_EQ(m_hs.HS20_Set_Prefer(HS20PreferArgument({7, 0, 1})), QNWL_ERROR_FAILURE);
    // A weight table naming entries that do not exist orders nothing wrongly.
    HS20_WEIGHT_TABLE t{};
    for (HS20_WEIGHT_ENTRY &e : t.Entry)
        e = {1, HS20_ENTRY_CREDENTIAL, 200, 100};
    EXPECT_EQ(m_hs.HS20_Set_Weight(t), QNWL_ERROR_SUCCESS);
    std::string report;
    ASSERT_EQ(Ctl({"hs20"}, &report), 0);
    // Still five and five, so the refused calls neither added nor removed an entry.
    EXPECT_NE(report.find("credentials=5 profiles=5"), std::string::npos) << report;
}

} // namespace
