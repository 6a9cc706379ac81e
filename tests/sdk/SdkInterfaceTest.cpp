// The record layouts are checked where they are declared (static_assert in
// the sdk headers), so compiling this unit checks every size and offset. The
// tests below check what the compiler cannot: the entry-point lists.
#include "sdk/HS20.h"
#include "sdk/QnCertMgr.h"
#include "sdk/QnWLAPI.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr bool IsSetRequest(ULONG oid)
{
    return (oid & QT_OID_SET_BIT) != 0;
}

// A code in the wrong family would reach the driver as the other kind.
static_assert(IsSetRequest(QT_OID_SET_LOCAL_IP) && IsSetRequest(SET_P2P_EVENT_READY) &&
              IsSetRequest(SET_P2P_EVENT_READY_XP) && IsSetRequest(QT_OID_802_11_INFRASTRUCTURE_MODE) &&
              IsSetRequest(OID_SET_HT_PHYMODE) && IsSetRequest(QT_OID_P2P_CONNECT_PIN) &&
              IsSetRequest(QT_OID_P2P_CONNECT_PIN_XP) && IsSetRequest(QT_OID_802_11_DELETE_BA) &&
              IsSetRequest(QT_OID_802_11_DELETE_BA_XP) && IsSetRequest(QT_OID_HS20_SIGMA_ENABLE) &&
              IsSetRequest(QT_OID_HS20_SIGMA_REQUEST) && IsSetRequest(QT_OID_HS20_SIGMA_ASSOCIATE) &&
              IsSetRequest(QT_OID_HS20_SIGMA_HESSID) && IsSetRequest(QT_OID_WDP_SESSION) &&
              IsSetRequest(QT_OID_WDP_TDLS_ENABLE) && IsSetRequest(QT_OID_WDP_DO_TDLS));
static_assert(!IsSetRequest(OID_802_11_BSSID) && !IsSetRequest(QT_OID_802_11_BA_PEER_LIST) &&
              !IsSetRequest(QT_OID_802_11_BA_PEER_LIST_XP) && !IsSetRequest(QT_OID_HS20_SUPPORT) &&
              !IsSetRequest(QT_OID_WDP_STATUS) && !IsSetRequest(QT_OID_WDP_VIDEO_ARRAY) &&
              !IsSetRequest(QT_OID_WDP_PEER_P2P_INTERFACE) && !IsSetRequest(QT_OID_WDP_PEER_P2P_DEVICE));
static_assert(QnOidForWinOS(30, SET_P2P_EVENT_READY_XP, SET_P2P_EVENT_READY) == 0x0DF101D6);
static_assert(QnOidForWinOS(31, SET_P2P_EVENT_READY_XP, SET_P2P_EVENT_READY) == 0xFFF101D6);

// Bit fields of one word must not overlap.
constexpr DWORD Mask(QnBitField f)
{
    return QnSetBits(0, f, 0xFFFFFFFFu);
}
constexpr bool Disjoint(std::initializer_list<QnBitField> fields)
{
    DWORD seen = 0;
    for (QnBitField f : fields) {
        if (seen & Mask(f))
            return false;
        seen |= Mask(f);
    }
    return true;
}
static_assert(Disjoint({CCX2_Enable, CCX2_CCKMEnable, CCX2_RMEnable, CCX2_DCRMEnable, CCX2_CACEnable,
                        CCX2_FastRoamEnable, CCX2_NetworkEAP, CCX2_RotateProfile, CCX2_dBmToRoam, CCX2_TuLimit,
                        CCX2_MFP, CCX2_RFRoamEnable, CCX2_VoiceRate}));
static_assert(Disjoint({TRANSMIT_PhyMode, TRANSMIT_MCS, TRANSMIT_BW, TRANSMIT_ShortGI, TRANSMIT_STBC, TRANSMIT_TRANSNO,
                        TRANSMIT_HTMODE, TRANSMIT_EXTCHA, TRANSMIT_LEGACYMODE}));
static_assert(Mask(CCX2_MFP) == 0x04000000 && Mask(CCX2_dBmToRoam) == 0x0000FF00);
static_assert(Mask(TRANSMIT_LEGACYMODE) == 0x03000000);

struct ListedName {
    const char *library;
    const char *name;
};

const std::vector<ListedName> &AllListedNames()
{
    static const std::vector<ListedName> names = {
#define QNWL_FN(ret, name, params) {"QnWLAPI.dll", #name},
#include "sdk/QnWLAPIFunctions.inc"
#undef QNWL_FN
#define QNCERT_FN(ret, name, params) {"QnCertMgr.dll", #name},
#include "sdk/QnCertMgrFunctions.inc"
#undef QNCERT_FN
#define HS20_FN(ret, name, params) {"HS20.dll", #name},
#include "sdk/HS20Functions.inc"
#undef HS20_FN
    };
    return names;
}

// A name listed twice would give two slots (or two exports) for one entry
// point; a name in the wrong list would be looked up in the wrong library.
TEST(SdkEntryPointLists, NamesAreUniqueAndBelongToTheirLibrary)
{
    std::set<std::string> seen;
    for (const ListedName &n : AllListedNames()) {
        SCOPED_TRACE(n.name);
        EXPECT_TRUE(seen.insert(n.name).second) << "listed more than once";
        const std::string_view lib = n.library;
        const std::string_view name = n.name;
        const std::string_view prefix = lib == "QnWLAPI.dll"     ? "QNWL_"
                                        : lib == "QnCertMgr.dll" ? "QnCertMgr_"
                                                                 : "HS20_";
        EXPECT_EQ(name.substr(0, prefix.size()), prefix) << "in the list of " << lib;
    }
}

// A stand-in exports its list and the loader's QnAbsentExports: nothing of
// the C++ runtime, which another library of the process might bind to.
TEST(SdkEntryPointLists, StandInsExportOnlyTheirList)
{
    for (const char *library : {"QnWLAPI.dll", "QnCertMgr.dll", "HS20.dll"}) {
        SCOPED_TRACE(library);
        std::set<std::string> listed = {"QnAbsentExports"};
        for (const ListedName &n : AllListedNames())
            if (std::string_view(n.library) == library)
                listed.insert(n.name);
        std::string out;
        testsupport::RunOptions options;
        options.output = &out;
        ASSERT_EQ(testsupport::RunProgram(
                      {QN_NM, "-D", "--defined-only", "--format=just-symbols", std::string(QN_BIN_DIR "/") + library},
                      options),
                  0)
            << out;
        std::set<std::string> exported;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                exported.insert(line);
        EXPECT_EQ(exported, listed);
    }
}

TEST(SdkBitFields, TransmitSettingRoundTrip)
{
    struct Case {
        QnBitField field;
        DWORD value;
    };
    const Case cases[] = {{TRANSMIT_PhyMode, 5}, {TRANSMIT_MCS, 7},    {TRANSMIT_BW, 1},
                          {TRANSMIT_ShortGI, 1}, {TRANSMIT_STBC, 0},   {TRANSMIT_TRANSNO, 2},
                          {TRANSMIT_HTMODE, 1},  {TRANSMIT_EXTCHA, 1}, {TRANSMIT_LEGACYMODE, 0}};
    DWORD word = 0xFFFFFFFFu; // stale bits must be overwritten, not or-ed in
    for (const Case &c : cases)
        word = QnSetBits(word, c.field, c.value);
    word &= 0x03FFFFFFu; // bits 26-31 are zero in the record
    for (const Case &c : cases)
        EXPECT_EQ(QnGetBits(word, c.field), c.value) << "field at bit " << c.field.first;
    // A value wider than its field does not spill into the next one.
    EXPECT_EQ(QnGetBits(QnSetBits(0, TRANSMIT_BW, 0xF), TRANSMIT_ShortGI), 0u);
}

TEST(SdkBitFields, HotspotPreferGoesInTheLowThreeBytes)
{
    const HS20_PREFER prefer{HS20_ENTRY_PROFILE, 7, 1};
    EXPECT_EQ(HS20PreferArgument(prefer), 0x00010701u);
}

} // namespace
