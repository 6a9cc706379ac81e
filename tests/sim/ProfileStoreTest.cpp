// The profile store in the registry store and the ".prof" files.
#include "SimFixture.h"

#include "sim/world/Profiles.h"

using namespace simtest;

namespace {

class ProfileStore : public SimTest {
protected:
    WLANPROFILE Home()
    {
        WLANPROFILE p =
            MakeProfile("QuenorHome", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled, "home-secret-77");
        std::snprintf(p.WEPKey3, sizeof p.WEPKey3, "abcde");
        p.dwLenEapFastConfigBlob = 3;
        std::memcpy(p.pEapFastConfigBlob, "\x01\x02\x03", 3);
        return p;
    }

    std::vector<WLANPROFILE> List()
    {
        ULONG n = 0;
        const int count = m_lib.QNWL_ReadProfileList(nullptr, &n);
        EXPECT_EQ(static_cast<ULONG>(count), n);
        std::vector<WLANPROFILE> out(n);
        if (n) {
            EXPECT_EQ(m_lib.QNWL_ReadProfileList(out.data(), &n), static_cast<int>(n));
        }
        return out;
    }

    std::string FileText(const fs::path &p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ProfileStore, WriteListReadExportDeleteAndImportKeepTheRecordWhole)
{
    UseScenario(kFastTiming);
    StartLibrary();
    const WLANPROFILE home = Home();
    ASSERT_EQ(m_lib.QNWL_WriteProfile("Home", &home), QNWL_ERROR_SUCCESS);
    const WLANPROFILE office = MakeProfile("Office", Ndis802_11AuthModeOpen, Ndis802_11WEPDisabled);
    ASSERT_EQ(m_lib.QNWL_WriteProfile("Office", &office), QNWL_ERROR_SUCCESS);

    ULONG n = 1;
    std::vector<WLANPROFILE> one(1);
    EXPECT_EQ(m_lib.QNWL_ReadProfileList(one.data(), &n), QNWL_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(n, 2u);
    const std::vector<WLANPROFILE> list = List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].strProfileName, "Home");
    EXPECT_EQ(list[0].nProfileID, 1);
    EXPECT_STREQ(list[1].strProfileName, "Office");
    EXPECT_EQ(list[1].nProfileID, 2);
    char id[128] = {};
    ASSERT_EQ(m_lib.QNWL_GetNextProfileID(id), QNWL_ERROR_SUCCESS);
    EXPECT_STREQ(id, "3");
    EXPECT_EQ(m_lib.QNWL_CheckDuplicatedProfileName("home"), QNWL_ERROR_PROFILE_EXIST); // names are case-blind
    EXPECT_EQ(m_lib.QNWL_CheckDuplicatedProfileName("Cafe"), QNWL_ERROR_SUCCESS);

    WLANPROFILE read{};
    ASSERT_EQ(m_lib.QNWL_ReadProfileData(&read, "Home"), QNWL_ERROR_SUCCESS);
    WLANPROFILE expected = home;
    std::snprintf(expected.strProfileName, sizeof expected.strProfileName, "Home");
    expected.nProfileID = 1;
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);

    const fs::path file = m_dir / "home.prof";
    ASSERT_EQ(m_lib.QNWL_ExportProfile("Home", file.c_str()), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    const std::string bytes = FileText(file);
    EXPECT_EQ(bytes.find("home-secret-77"), std::string::npos) << "the key is sealed in the file";
    EXPECT_NE(bytes.find("QuenorHome"), std::string::npos);

    ASSERT_EQ(m_lib.QNWL_DeleteProfile("Home", FALSE), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(m_lib.QNWL_ReadProfileData(&read, "Home"), QNWL_ERROR_FAILURE);
    ASSERT_EQ(m_lib.QNWL_ImportProfile(file.c_str()), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(m_lib.QNWL_ImportProfile(file.c_str()), QNWL_ERROR_PROFILE_EXIST);
    WLANPROFILE back{};
    ASSERT_EQ(m_lib.QNWL_ReadProfileData(&back, "Home"), QNWL_ERROR_SUCCESS);
    expected.nProfileID = 3; // a new id in this store
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
}

TEST_F(ProfileStore, FilesThatHoldNoUsableProfileOrSeveralAreRefused)
{
    UseScenario(kFastTiming);
    StartLibrary();
    const WLANPROFILE home = Home();
    ASSERT_EQ(m_lib.QNWL_WriteProfile("Home", &home), QNWL_ERROR_SUCCESS);
    const fs::path good = m_dir / "good.prof";
    ASSERT_EQ(m_lib.QNWL_ExportProfile("Home", good.c_str()), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_DeleteProfile("Home", FALSE), QNWL_ERROR_SUCCESS);
    const std::string bytes = FileText(good);

    WLANPROFILE a = home, b = home;
    std::snprintf(a.strProfileName, sizeof a.strProfileName, "A");
    std::snprintf(b.strProfileName, sizeof b.strProfileName, "B");
    const fs::path two = m_dir / "two.prof";
    ASSERT_TRUE(sim::ExportProfiles({a, b}, two.string()));

    struct Row {
        const char *name;
        std::string content;
        int result;
    };
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x40;
    const Row rows[] = {
        {"empty file", "", QNWL_ERROR_PROFILE_NOT_FOUND},
        {"not a profile file", "[Profile]\nSSID=x\n", QNWL_ERROR_PROFILE_NOT_FOUND},
        {"cut short", bytes.substr(0, bytes.size() - 100), QNWL_ERROR_PROFILE_NOT_FOUND},
        {"one byte changed", flipped, QNWL_ERROR_PROFILE_NOT_FOUND},
        {"two profiles", FileText(two), QNWL_ERROR_PROFILE_MORE_THAN_ONE},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path p = m_dir / "case.prof";
        std::ofstream(p, std::ios::binary | std::ios::trunc) << row.content;
        EXPECT_EQ(m_lib.QNWL_ImportProfile(p.c_str()), row.result);
        EXPECT_TRUE(List().empty());
    }
    EXPECT_EQ(m_lib.QNWL_ImportProfile((m_dir / "missing.prof").c_str()), QNWL_ERROR_PROFILE_NOT_FOUND);

    // Another user's key cannot open the sealed secrets.
    fs::remove(m_dir / "config" / "QnUI" / "qnwlapi.key");
    EXPECT_EQ(m_lib.QNWL_ImportProfile(good.c_str()), QNWL_ERROR_PROFILE_NOT_FOUND);
    EXPECT_TRUE(List().empty());
}

TEST_F(ProfileStore, ANewNameInTheRecordRenamesTheStoredProfile)
{
    UseScenario(kFastTiming);
    StartLibrary();
    WLANPROFILE p = Home();
    ASSERT_EQ(m_lib.QNWL_WriteProfile("Home", &p), QNWL_ERROR_SUCCESS);
    const WLANPROFILE other = MakeProfile("Office", Ndis802_11AuthModeOpen, Ndis802_11WEPDisabled);
    ASSERT_EQ(m_lib.QNWL_WriteProfile("Office", &other), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&p), QNWL_ERROR_SUCCESS);
    std::snprintf(p.strProfileName, sizeof p.strProfileName, "Home");
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&p), QNWL_ERROR_SUCCESS);
    char active[128] = {};
    ASSERT_EQ(m_lib.QNWL_ReadActiveProfileName(active), QNWL_ERROR_SUCCESS);
    ASSERT_STREQ(active, "Home");

    // The editor stores under the former key with the new name inside.
    std::snprintf(p.strProfileName, sizeof p.strProfileName, "Home 2");
    ASSERT_EQ(m_lib.QNWL_WriteProfile("Home", &p), QNWL_ERROR_SUCCESS);
    const std::vector<WLANPROFILE> list = List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].strProfileName, "Home 2");
    EXPECT_EQ(list[0].nProfileID, 1) << "a rename keeps the id";
    ASSERT_EQ(m_lib.QNWL_ReadActiveProfileName(active), QNWL_ERROR_SUCCESS);
    EXPECT_STREQ(active, "Home 2");

    // A rename onto another profile's name would lose that profile.
    std::snprintf(p.strProfileName, sizeof p.strProfileName, "office");
    EXPECT_EQ(m_lib.QNWL_WriteProfile("Home 2", &p), QNWL_ERROR_FAILURE);
    EXPECT_EQ(List().size(), 2u);
}

TEST_F(ProfileStore, NamesThatWouldLeaveTheStoreAreRefused)
{
    UseScenario(kFastTiming);
    StartLibrary();
    const WLANPROFILE p = Home();
    for (const char *name : {"", "a\\b", "..\\Radio", "line\nbreak"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m_lib.QNWL_WriteProfile(name, &p), QNWL_ERROR_FAILURE);
    }
    const std::string longName(128, 'x');
    EXPECT_EQ(m_lib.QNWL_WriteProfile(longName.c_str(), &p), QNWL_ERROR_FAILURE);
    EXPECT_TRUE(List().empty());
}

TEST_F(ProfileStore, TheScenarioSeedsAnEmptyStoreOnceAndNamesTheActiveProfile)
{
    const std::string scenario = std::string(kFastTiming) +
                                 "[AP.Home]\nSSID=QuenorHome\nSecurity=WPA2PSK\nKey=home-secret-77\n"
                                 "[Profile.Home]\nSSID=QuenorHome\nSecurity=WPA2PSK\nKey=home-secret-77\n";
    UseScenario(scenario);
    StartLibrary();
    const std::vector<WLANPROFILE> list = List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].strProfileName, "Home");
    EXPECT_EQ(list[0].enumAuthenMode, Ndis802_11AuthModeWPA2PSK);
    EXPECT_EQ(list[0].enumEncryStatus, Ndis802_11Encryption3Enabled);
    char active[128] = {};
    ASSERT_EQ(m_lib.QNWL_ReadActiveProfileName(active), QNWL_ERROR_SUCCESS);
    EXPECT_STREQ(active, "Home");

    // The seeded profile connects.
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&list[0]), QNWL_ERROR_SUCCESS);
    EXPECT_TRUE(WaitForAddress());

    // A user who deleted it does not get it back.
    ASSERT_EQ(m_lib.QNWL_DeleteProfile("Home", TRUE), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_ReadActiveProfileName(active), QNWL_ERROR_SUCCESS);
    EXPECT_STREQ(active, "");
    EXPECT_TRUE(WaitFor([&] { return Status().status == QnStatus_Disconnected; }));
    sim::World::Instance().Reload();
    EXPECT_TRUE(List().empty());
}

} // namespace
