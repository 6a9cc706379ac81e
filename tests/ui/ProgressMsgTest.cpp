// The progress box: untimed and timed progress, finishing early, PIN text, cancel.
#include "UiTestSupport.h"

#include "core/QnwlLib.h"
#include "ui/ProgressMsgForm.h"
#include "ui/ResourceForm.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Globals, because the library's entry is a plain function pointer and a function behind it cannot
// carry any state of a test.
std::array<UCHAR, 6> g_disconnectedMac{};
int g_disconnectCalls = 0;

int FakeDisconnect(const UCHAR *mac)
{
    ++g_disconnectCalls;
    // Takes the six bytes over during the call, so the check does not rely on the caller's buffer
    // afterwards.
    std::copy(mac, mac + 6, g_disconnectedMac.begin());
    return QNWL_ERROR_SUCCESS;
}

bool SamePixels(TPicture *a, TPicture *b)
{
    // False if either picture is empty, so two missing pictures do not pass as equal. Only the
    // pixel data is compared, not width and height.
    return a->Graphic() && b->Graphic() && a->Graphic()->Pixels().Data == b->Graphic()->Pixels().Data;
}

// Sets up the shared pictures for every test but leaves the box to NewBox, so that a test can
// write its skin file first.
class ProgressMsgTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Must be in FormResource before a box is made, as the box shows pictures from it.
        resource.reset(new TFormResource(nullptr, dir));
        FormResource = resource.get();
    }
    void TearDown() override
    {
        // The box goes before the resource form whose pictures it shows.
        delete FormProgressMsg;
        FormResource = nullptr;
        resource.reset();
        // QNWLAPI is global, so what a test set there is undone or it would reach the next one.
        QNWLAPI.bProgPinOnly = 0;
        QNWLAPI.QNWL_DisConnectWifiDirectPerDevice = nullptr;
        UiTest::TearDown();
    }
    TFormProgressMsg *NewBox()
    {
        FormProgressMsg = NewForm<TFormProgressMsg>(nullptr);
        return FormProgressMsg;
    }
    std::unique_ptr<TFormResource> resource;
};

} // namespace

TEST_F(ProgressMsgTest, UntimedBoxShowsZeroUntilClosed)
{
    TFormProgressMsg *box = NewBox();
    EXPECT_EQ(box->m_nBarWidth, 140);
    // Without the timer there is no progress to show: the box stays at 0% with an empty bar until
    // somebody closes it.
    box->m_bUseTimer = 0;
    box->m_strMessage = "Connecting";
    box->Show();
    EXPECT_EQ(box->lblMessageText->Caption(), "Connecting\n0%");
    EXPECT_EQ(box->ImgProgressBar->Width(), 0);
    EXPECT_TRUE(SamePixels(box->ImgSandGlass->Picture, resource->ImgSG01->Picture));
    EXPECT_FALSE(box->TimerProgress->Enabled());
    EXPECT_TRUE(box->Visible());
    box->Close();
    EXPECT_FALSE(box->Visible());
}

TEST_F(ProgressMsgTest, TimedBoxStepsTenTimesAndFinishesQuicklyOnSuccess)
{
    TFormProgressMsg *box = NewBox();
    box->m_nDuration = 120000;
    box->m_bUseTimer = 1;
    box->m_strMessage = "Connecting";
    box->Show();
    // A tenth of the duration: 120000 / 10 = 12000 ms for each step.
    EXPECT_EQ(box->TimerProgress->Interval(), 12000u);
    EXPECT_TRUE(box->TimerProgress->Enabled());
    EXPECT_EQ(box->lblMessageText->Caption(), "Connecting\n10%");
    EXPECT_EQ(box->ImgProgressBar->Width(), 14) << "the bar shows the 10% the box says from the start";

    // The first step shows 10% again, the same as at the start, so step n shows n times 10 and the
    // tenth closes the box instead of showing 100%.
    for (int step = 1; step <= 10; ++step) {
        SCOPED_TRACE(step);
        // Success is reported before the fourth step. The percentages still go through every step;
        // only the interval drops, from 12000 to 100 ms, so the rest takes under a second.
        if (step == 4)
            box->m_bSuccess = 1;
        ASSERT_TRUE(box->Visible());
        // The handler is called directly, so the test does not wait for the timer.
        box->TimerProgressTimer(box->TimerProgress);
        if (step < 10) {
            EXPECT_EQ(box->lblMessageText->Caption(), "Connecting\n" + PercentText(step * 10));
            EXPECT_EQ(box->ImgProgressBar->Width(), 140 * step / 10);
            EXPECT_TRUE(SamePixels(box->ImgSandGlass->Picture, box->m_pSandGlass[step - 1]));
        }
        EXPECT_EQ(box->TimerProgress->Interval(), step < 4 ? 12000u : 100u);
    }
    EXPECT_FALSE(box->Visible()) << "closed on the tenth step";
    EXPECT_FALSE(box->TimerProgress->Enabled());
    // The flag and the counter are back at their start, so the next use of the box does not begin
    // as a finished one.
    EXPECT_EQ(box->m_bSuccess, 0);
    EXPECT_EQ(box->nProgressBar, 0);
}

// The picture the box shows: left of the filled width the bar's own
// picture, right of it the empty bar's, at every step.
TEST_F(ProgressMsgTest, TheBarIsDrawnAsFarAsItsPercentageSays)
{
    TFormProgressMsg *box = NewBox();
    box->m_nDuration = 120000;
    box->m_bUseTimer = 1;
    box->m_strMessage = "Connecting";
    box->Show();
    const TPixelBuffer &fill = resource->ImgProgressBar->Picture->Graphic()->Pixels();
    const TPixelBuffer &empty = resource->ImgProgressBarBack->Picture->Graphic()->Pixels();
    ASSERT_EQ(fill.Width, 140);
    ASSERT_EQ(empty.Width, 140);
    // One row through the middle of the bar is enough, as the bar fills from left to right.
    const int left = box->ImgProgressBarBack->Left, top = box->ImgProgressBarBack->Top, row = empty.Height / 2;
    std::vector<int> shown;
    // As shown, then after each step but the last, which closes the box.
    for (int step = 0; step < 10; ++step) {
        SCOPED_TRACE(step);
        const std::string text = box->lblMessageText->Caption;
        // The percentage stands on the second line of the text; atoi stops at the percent sign.
        const int percent = std::atoi(text.substr(text.find('\n') + 1).c_str());
        shown.push_back(percent);
        const int width = 140 * percent / 100;
        EXPECT_EQ(box->ImgProgressBar->Width(), width);
        const QImage shot = box->Widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The columns on both sides of the border and at both ends: at 10% the width is 14, so 0
        // and 13 must be filled, 14 and 139 empty.
        for (int x : {0, width - 1, width, 139}) {
            // A width of 0 would make the last filled column -1.
            if (x < 0)
                continue;
            const TPixelBuffer &expected = x < width ? fill : empty;
            EXPECT_EQ(shot.pixel(left + x, top + row), expected.At(x, row))
                << "column " << x << (x < width ? " is filled" : " is empty");
        }
        box->TimerProgressTimer(box->TimerProgress);
    }
    // 10 comes twice: once when the box opens and once after the first step.
    EXPECT_EQ(shown, (std::vector<int>{10, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
}

TEST_F(ProgressMsgTest, ShortIntervalsShrinkButNeverStopTheTimer)
{
    TFormProgressMsg *box = NewBox();
    box->m_nDuration = 500;
    box->m_bUseTimer = 1;
    box->Show();
    box->m_bSuccess = 1;
    // The steps start at 500 / 10 = 50 ms. After success they go to 5 and then to 1, where they
    // stay: an interval of 0 would stop a TTimer, and the box would never close.
    for (unsigned expected : {5u, 1u, 1u}) {
        box->TimerProgressTimer(box->TimerProgress);
        EXPECT_EQ(box->TimerProgress->Interval(), expected);
    }
}

TEST_F(ProgressMsgTest, PinTextAndFontSizes)
{
    // Written before the box is made, because the box has its sizes right after creation. The 0 in
    // ImgSGPos hides the sand glass, yet its position is still taken over.
    WriteFile("QnSkin.ini", "[ProgressMsgBox]\nPinFontSize=5\nTextFontSize=12\nImgSGPos=0,10,20\n");
    TFormProgressMsg *box = NewBox();
    EXPECT_EQ(box->m_nPinFontSize, 8) << "raised to 8";
    EXPECT_EQ(box->m_nTextFontSize, 12);
    EXPECT_FALSE(box->ImgSandGlass->Visible());
    EXPECT_EQ(box->ImgSandGlass->Left(), 10);

    struct Case {
        BOOL pinOnly;
        const char *pin;
        const char *text;
        int size;
    };
    // A PIN normally follows the percentage in the text's own size. With bProgPinOnly it replaces
    // the whole text and takes the PIN size, but only if there is a PIN; otherwise the usual text
    // remains, so the box is never blank.
    const std::vector<Case> cases = {
        {0, "", "Connecting\n10%", 12},
        {0, "12345670", "Connecting\n10%   12345670", 12},
        {1, "12345670", "12345670", 8},
        {1, "", "Connecting\n10%", 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pinOnly << " " << c.pin);
        QNWLAPI.bProgPinOnly = c.pinOnly;
        box->m_nDuration = 120000;
        box->m_bUseTimer = 1;
        box->m_strMessage = "Connecting";
        // Set again for each case, since closing the box clears it.
        box->m_strPIN = c.pin;
        box->Show();
        EXPECT_EQ(box->lblMessageText->Caption(), c.text);
        EXPECT_EQ(box->lblMessageText->Font->Size(), c.size);
        box->Close();
        EXPECT_EQ(box->m_strPIN, "") << "closing forgets the PIN";
    }
}

TEST_F(ProgressMsgTest, CancelDisconnectsThePeerAndCloses)
{
    TFormProgressMsg *box = NewBox();
    QNWLAPI.QNWL_DisConnectWifiDirectPerDevice = &FakeDisconnect;
    // The box asks for the peer's address through this function, so the test needs no real
    // connection.
    box->m_fnPeerMac = [] { return std::array<BYTE, 6>{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}; };
    box->m_bUseTimer = 0;
    box->Show();
    // Reset after Show, so only what the cancel button does is counted.
    g_disconnectCalls = 0;
    box->BtnProgCancelClick(nullptr);
    EXPECT_EQ(g_disconnectCalls, 1);
    // All six bytes in their order, so the peer that was asked for is the one disconnected.
    EXPECT_EQ(g_disconnectedMac, (std::array<UCHAR, 6>{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_FALSE(box->Visible());
}
