// The copy rule of the Hotspot 2.0 records' text fields.
#include "hotspot/HotSpotRecords.h"
#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks how texts and bytes go into the fixed fields of the records and come back out of them.
// The parameterized test puts a text into an 8-byte field with a guard behind it and compares the
// length returned, the bytes placed and the text read back. The plain tests cover MAC texts and
// the names of certificates.
struct CopyCase {
    const char *name;
    std::string text;
    std::string placed; // the field's bytes up to its size
    bool zeroAfter;
};
QN_CASE_PRINTS_ITS_NAME(CopyCase)

class HotSpotCopyRule : public ::testing::TestWithParam<CopyCase> {};

TEST_P(HotSpotCopyRule, TextsStayInsideTheirFields)
{
    const CopyCase &c = GetParam();
    struct {
        char field[8];
        char guard[4];
    } record;
    // With every byte set to 'x' first, an ending zero that was not written and a write into the
    // guard both show.
    std::memset(&record, 'x', sizeof record);
    const UCHAR length = hs20::PutText(record.field, c.text);
    EXPECT_EQ(length, c.placed.size());
    EXPECT_EQ(std::string(record.field, c.placed.size()), c.placed);
    if (c.zeroAfter) {
        EXPECT_EQ(record.field[c.placed.size()], '\0');
    }
    EXPECT_EQ(std::string(record.guard, 4), "xxxx") << "nothing past the field";
    EXPECT_EQ(hs20::FieldString(record.field), c.placed);
}

INSTANTIATE_TEST_SUITE_P(Texts, HotSpotCopyRule,
                         ::testing::Values(CopyCase{"ShorterEndsWithAZero", "abc", "abc", true},
                                           CopyCase{"AsLongFillsWithoutAZero", "abcdefgh", "abcdefgh", false},
                                           CopyCase{"LongerIsCut", "abcdefghij", "abcdefgh", false},
                                           // "é" is two bytes: the cut leaves it out whole.
                                           CopyCase{"ACutSplitsNoCharacter", "abcdefg\xC3\xA9", "abcdefg", true}),
                         testsupport::CaseName{});

TEST(HotSpotRecords, MacTextsGiveSixBytesWhateverTheirLength)
{
    UCHAR mac[6];
    hs20::MacFromText("001122aaBBcc", mac);
    EXPECT_EQ(std::memcmp(mac, "\x00\x11\x22\xAA\xBB\xCC", 6), 0);
    // The text is read in pairs of digits: "0g" gives 0x00, and "1" with its second digit missing
    // gives 0x10.
    hs20::MacFromText("0g1", mac);
    EXPECT_EQ(std::memcmp(mac, "\x00\x10\x00\x00\x00\x00", 6), 0) << "missing and invalid digits count as 0";
}

TEST(HotSpotRecords, ACertificateIsNamedByItsDataInHex)
{
    CERT_INFO cert{};
    const UCHAR blob[] = {0x0A, 0xFF, 0x10};
    cert.pBlob = blob;
    cert.BlobLength = sizeof blob;
    EXPECT_EQ(hs20::CertIdentifier(cert), "0aff10");
    // 33 bytes would need 66 hex digits, while 32 bytes already fill a field of 64.
    UCHAR big[33] = {};
    cert.pBlob = big;
    cert.BlobLength = sizeof big;
    EXPECT_EQ(hs20::CertIdentifier(cert), "") << "more than a RootCa field holds";
}

} // namespace
