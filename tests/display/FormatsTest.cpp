// The source's display formats: what the screen's modes offer, and what a
// negotiated mask means.
#include "display/WDPSource.h"
#include "tests/display/EngineFixture.h"
#include "tests/support/NamedCases.h"

namespace wdptest {
namespace {

using FormatsTest = EngineTest;

TEST_F(FormatsTest, ScreenModesOfferTheirSizesAtEveryRate)
{
    UseScenario("DisplayModes=1920x1080@60, 1280x720@60, 1024x768@59, 1280x1024@60/16\n");
    MakeEngines();
    // The expected mask adds up as 0x1E1 for bits 0 and 5 to 8, 0x3C00 for 10 to 13, and 0x18000
    // for 15 and 16.
    const VIDEO_FORMATS &f = source->VideoFormats();
    // 0, 5, 6, 7, 8, 10, 11, 12, 13, 15, 16; 1024x768 is below 60 Hz, and
    // the 16-bit mode counts for nothing.
    EXPECT_EQ(f.ulCEASup, 0x1BDE1u);
    EXPECT_EQ(f.ulVESASup, 0u);
    EXPECT_EQ(f.ulHHSup, 0u);
    EXPECT_EQ(f.ucProfile, 3);
    EXPECT_EQ(f.ucLevel, 31);
}

// A rate of 0 stands for no format; the width and height of such a case are not compared.
struct MaskCase {
    const char *name;
    int table; // 0 CEA, 1 VESA, 2 HH
    ULONG mask;
    int width, height, rate;
};
QN_CASE_PRINTS_ITS_NAME(MaskCase)

class MaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, LowestRowGivesTheFormat)
{
    const MaskCase &c = GetParam();
    // No row has these values, so an output that was left unwritten shows up as a mismatch.
    int w = -7, h = -7, r = -7;
    if (c.table == 0)
        WDPSource::JudgeCEAResolution(c.mask, w, h, r);
    else if (c.table == 1)
        WDPSource::JudgeVESAResolution(c.mask, w, h, r);
    else
        WDPSource::JudgeHHResolution(c.mask, w, h, r);
    EXPECT_EQ(r, c.rate);
    if (c.rate) {
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

// 0x1000 | 0x20 sets bits 12 and 5; the lower one wins and gives 1280x720 at 30 Hz. Bit 20 lies
// past the CEA rows, so it yields no format, just like an empty mask.
INSTANTIATE_TEST_SUITE_P(Masks, MaskTest,
                         ::testing::Values(MaskCase{"Cea720p60", 0, 0x40, 1280, 720, 60},
                                           MaskCase{"CeaLowestOfTwo", 0, 0x1000 | 0x20, 1280, 720, 30},
                                           MaskCase{"CeaBeyondTheTable", 0, 1u << 20, 0, 0, 0},
                                           MaskCase{"Vesa1024x768p60", 1, 0x8, 1024, 768, 60},
                                           MaskCase{"HhLastRow", 2, 1u << 11, 848, 480, 60},
                                           MaskCase{"Empty", 1, 0, 0, 0, 0}),
                         testsupport::CaseName{});

// The way back from a format to its row: 1280x720 at 30 Hz is CEA bit 5. A triple that matches no
// row gives 0, which is also the first row's number, while an unknown table gives -1.
TEST(FormatBitTest, TriplesFindTheirRow)
{
    EXPECT_EQ(WDPSource::DecideVideoFormatBit(1280, 720, 30, 0), 5);
    EXPECT_EQ(WDPSource::DecideVideoFormatBit(1024, 768, 30, 1), 2);
    EXPECT_EQ(WDPSource::DecideVideoFormatBit(848, 480, 60, 2), 11);
    EXPECT_EQ(WDPSource::DecideVideoFormatBit(1280, 720, 29, 0), 0);
    EXPECT_EQ(WDPSource::DecideVideoFormatBit(-1, -1, 60, 0), 0);
    EXPECT_EQ(WDPSource::DecideVideoFormatBit(1280, 720, 30, 3), -1);
}

TEST_F(FormatsTest, NegotiatedHighProfileAndLevelReachTheEncoder)
{
    UseScenario("DisplayModes=1280x720@60\n");
    MakeEngines();
    // The encoder calls are made while the session is set up, so they can be counted as soon as it
    // plays.
    ASSERT_TRUE(StartSession());
    // The largest common picture at the rate nearest 30 Hz, high profile,
    // level 4.2.
    EXPECT_EQ(Count("WFD_SetVideoCodecParameter(100, 42)"), 1u);
    // The prefix runs to the closing bracket, so it pins every argument, and a count of 1 also
    // rules out a second call.
    EXPECT_EQ(Count("WFD_SetCaptureResolution(1280, 720)"), 1u);
    EXPECT_EQ(Count("WFD_SetFPS(30)"), 1u);
    EXPECT_EQ(Count("WFD_StartMpegtsCapture(0, 0, 0)"), 1u);
    EXPECT_EQ(Count("WFD_SetIPInfo(55650, 55050, \"" + address + "\")"), 1u);
}

} // namespace
} // namespace wdptest
