/*
 * Checks that profile and transmit-setting records are filled and packed exactly, and that calls
 * through library function pointers cope with empty slots and "not ready" answers. The record
 * tests start from memory with a known pattern, run one function and compare fields or whole
 * bytes, so a stray or missing write shows. Transmit settings are packed into one DWORD and
 * unpacked again, and the same packing feeds the test that builds an ADVANCE_OID. The call tests
 * count how often the target was really reached.
 */
#include "core/Records.h"
#include "TestUtil.h"
#include "core/QnwlLib.h"

#include <cstring>
#include <memory>

TEST(Records, DefaultProfileConnectsNothingByItself)
{
    auto p = std::make_unique<WLANPROFILE>();
    // The memcmp below covers padding as well, so both records must start with every byte zero.
    memset(p.get(), 0, sizeof *p);
    FillDefaultProfile(*p);
    EXPECT_EQ(p->SSID.SsidLength, 0u);
    EXPECT_EQ(p->enumAuthenMode, 0);
    EXPECT_EQ(p->enumEncryStatus, 1);
    EXPECT_EQ(p->enumNetworkType, 1);

    // Every byte outside the listed fields stays zero.
    auto want = std::make_unique<WLANPROFILE>();
    memset(want.get(), 0, sizeof *want);
    want->enumNetworkType = 1;
    want->enumPreamType = 2;
    want->lRtsThre = 2347;
    want->lFragThre = 2346;
    want->enumEncryStatus = 1;
    want->wepDefaultKey = 1;
    want->lFreq = 6;
    EXPECT_EQ(memcmp(p.get(), want.get(), sizeof *p), 0);

    // Filling a used record resets the template fields and the secrets it names.
    strcpy(p->chPskKey, "old key");
    strcpy(p->WEPKey3, "12345");
    p->SSID.SsidLength = 4;
    memcpy(p->SSID.Ssid, "Home", 4);
    FillDefaultProfile(*p);
    EXPECT_STREQ(p->chPskKey, "");
    EXPECT_STREQ(p->WEPKey3, "");
    EXPECT_EQ(p->SSID.SsidLength, 0u);
    // Clearing the length alone would leave the old name in the record, so the text is checked
    // too.
    EXPECT_EQ(p->SSID.Ssid[0], 0);
}

TEST(Records, TransmitSettingRoundTrip)
{
    TransmitSettingFields f;
    f.PhyMode = 5;
    f.MCS = 7;
    f.BW = 1;
    f.ShortGI = 1;
    f.STBC = 0;
    f.TRANSNO = 2;
    f.HTMODE = 1;
    f.EXTCHA = 1;
    f.LEGACYMODE = 0;
    EXPECT_EQ(DecodeTransmitSetting(EncodeTransmitSetting(f)), f);

    // Each field holds the largest value of its width. The widths 4, 7, 3, 1, 1, 2, 3, 3 and 2 add
    // up to 26 bits, so a field packed too narrow or over its neighbour would not come back whole.
    TransmitSettingFields max{15, 127, 7, 1, 1, 3, 7, 7, 3};
    DWORD w = EncodeTransmitSetting(max);
    EXPECT_EQ(w >> 26, 0u); // bits 26-31 stay zero
    EXPECT_EQ(DecodeTransmitSetting(w), max);
}

// Legacy modes 2 and 3 replace the HT mode, while 0 and 1 leave it. The last two rows both end
// with HtMode 3 but differ in BW, so the band must be chosen from the input fields and not from
// the resulting mode.
TEST(Records, AdvanceOidTakesLegacyModeAndNarrowsTheBand)
{
    struct Case {
        const char *name;
        DWORD legacy, ht, bw;
        UCHAR wantHt, wantBw;
    } cases[] = {
        {"HT mode as set", 0, 1, 1, 1, 1},
        {"legacy 2 stands in and forces 20 MHz", 2, 1, 1, 2, 0},
        {"legacy 3 stands in, band kept", 3, 1, 1, 3, 1},
        {"HT mode 3 forces 20 MHz", 1, 3, 1, 3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ADVANCE_CONFIG_DATA cfg{};
        TransmitSettingFields t;
        t.PhyMode = 9;
        t.MCS = 15;
        t.STBC = 1;
        t.ShortGI = 1;
        t.TRANSNO = 2;
        t.EXTCHA = 3;
        t.LEGACYMODE = c.legacy;
        t.HTMODE = c.ht;
        t.BW = c.bw;
        cfg.TransmitSetting = EncodeTransmitSetting(t);
        cfg.BGProtection = 1;
        cfg.TXBurst = 1;
        cfg.CountryRegion = 5;
        cfg.CountryRegionABand = 7;
        cfg.WirelessMode = 9;
        cfg.TransRate = 11;

        ADVANCE_OID oid;
        // A field that the builder forgets keeps 0xEE and fails its check; Reserved, for one, must
        // be cleared by the builder.
        memset(&oid, 0xEE, sizeof oid);
        BuildAdvanceOID(cfg, oid);
        EXPECT_EQ(oid.phyMode.HtMode, c.wantHt);
        EXPECT_EQ(oid.phyMode.BW, c.wantBw);
        EXPECT_EQ(oid.phyMode.PhyMode, 9u);
        EXPECT_EQ(oid.phyMode.TransmitNo, 2);
        EXPECT_EQ(oid.phyMode.ExtOffset, 3);
        EXPECT_EQ(oid.phyMode.MCS, 15);
        EXPECT_EQ(oid.phyMode.STBC, 1);
        EXPECT_EQ(oid.phyMode.SHORTGI, 1);
        EXPECT_EQ(oid.phyMode.Reserved, 0);
        EXPECT_EQ(oid.nBGProtection, 1u);
        EXPECT_EQ(oid.bTXBurst, 1u);
        EXPECT_EQ(oid.CountryRegIndex11BG, 5u);
        EXPECT_EQ(oid.CountryRegIndex11A, 7u);
        EXPECT_EQ(oid.QTphyMode, 9u);
        EXPECT_EQ(oid.nTXRate, 11u);
    }
}

namespace {
// Shared by both targets below, so a test must reset it before counting.
int g_calls = 0;
int CountedCall(int value)
{
    ++g_calls;
    return value;
}
void VoidCall(int)
{
    ++g_calls;
}
} // namespace

// An empty slot gives QNWL_ERROR_FAILURE, or the caller's own value with QnCallOr. Of the five
// calls only the two with a target are counted.
TEST(LibraryCalls, AnEmptySlotIsAFailedCall)
{
    g_calls = 0;
    int (*bound)(int) = CountedCall;
    int (*empty)(int) = nullptr;
    void (*emptyVoid)(int) = nullptr;
    EXPECT_EQ(QnCall(bound, 7), 7);
    EXPECT_EQ(QnCall(empty, 7), QNWL_ERROR_FAILURE);
    EXPECT_EQ(QnCallOr(-1, empty, 7), -1);
    QnCall(emptyVoid, 1);
    QnCall(VoidCall, 1);
    EXPECT_EQ(g_calls, 2);
}

// The limit counts retries, not calls: the first call plus 60 retries makes 61. An answer that
// turns good on call 61 still succeeds.
TEST(LibraryCalls, NotReadyIsRetriedAtMostSixtyTimes)
{
    struct Case {
        const char *name;
        int notReadyAnswers;
        int wantResult;
        int wantCalls;
    } cases[] = {
        {"ready at once", 0, QNWL_ERROR_SUCCESS, 1},
        {"ready after five", 5, QNWL_ERROR_SUCCESS, 6},
        {"ready on the last retry", 60, QNWL_ERROR_SUCCESS, 61},
        {"never ready", 1000, QNWL_ERROR_NOT_READY, 61},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        std::vector<int> retries;
        // The counter is compared before it goes up, so with 5 the calls numbered 0 to 4 are not
        // ready and the sixth succeeds.
        int result = qn::RetryWhileNotReady(
            [&] { return calls++ < c.notReadyAnswers ? QNWL_ERROR_NOT_READY : QNWL_ERROR_SUCCESS; },
            [&](int, int n) { retries.push_back(n); }, qn::kNotReadyRetries, 0);
        EXPECT_EQ(result, c.wantResult);
        EXPECT_EQ(calls, c.wantCalls);
        ASSERT_EQ(static_cast<int>(retries.size()), c.wantCalls - 1);
        if (!retries.empty()) {
            // Retries are numbered from 1, so after six calls the last number reported is 5.
            EXPECT_EQ(retries.back(), c.wantCalls - 1);
        }
    }
}
