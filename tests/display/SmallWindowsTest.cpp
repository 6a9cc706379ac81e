// The small windows of Wi-Fi Display: the device details, the input panel's
// messages, and the warning box's do-not-remind choice.
#include "display/WDPUIBCForm.h"
#include "display/WFADispDevDetailInfoForm.h"
#include "display/WiFiDisplayMessages.h"
#include "display/WiFiDisplayWarning.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/NamedCases.h"
#include "ui/ResourceForm.h"

#include "core/QnwlLib.h"
#include "sim/world/Scenario.h"

#include <gtest/gtest.h>

#include <cstring>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Works the small forms of a started program through their global pointers, calling their handlers
// directly instead of sending real input. The details form is filled from a table entry and its
// labels are read back. The input panel posts messages to a window handle, behind which a recorder
// turns them into text for comparison. The warning box is shown and closed, and its choice is read
// back from the stored configuration. The fixture starts the program first, since the forms exist
// only from then on.
class SmallWindows : public shelltest::ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Start(shelltest::ScenarioText("WinOS=51\nAdmin=1\n", "", "", ""));
    }
};

TEST_F(SmallWindows, TheDetailsShowThePeersCapabilities)
{
    // Zeroed first, so a capability that is not set below must show as "No" or "Not Support" and
    // cannot come from stray memory.
    WDP_TABLE_ENTRY e{};
    e.DevInfo = 0x0090; // session available, TDLS preferred
    e.MaxThroughput = 300;
    e.CoupledSinkStatus = 2;
    // The same six bytes serve for both addresses, which are shown differently: the coupled sink's
    // in upper case, the TDLS peer's in lower case.
    const UCHAR coupled[6] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    std::memcpy(e.CoupledSinkMac, coupled, 6);
    e.SessionCtrlPort = 7236;
    e.ExtCapability = WDP_CAP_UIBC | WDP_CAP_STANDBY;
    // The bytes are in reading order: C0 A8 31 05 is 192.168.49.5.
    const UCHAR ip[4] = {0xC0, 0xA8, 0x31, 0x05};
    std::memcpy(e.TDLSIP, ip, 4);
    std::memcpy(e.TDLSMac, coupled, 6);

    TFormWFADispDevDetailInfo *d = FormWFADispDevDetailInfo;
    d->UpdateDetailInfoForm(e);
    const std::vector<std::pair<TLabel *, std::string>> expected = {
        {d->lblSrcCoupSink, UIStr(STR_NO)},
        {d->lblSinkCoupSink, UIStr(STR_NO)},
        {d->lblSessionAvail, UIStr(STR_YES)},
        {d->lblServiceDiscovery, UIStr(STR_NO)},
        {d->lblPreferP2P, UIStr(STR_NO)},
        {d->lblHDCP, UIStr(STR_NO)},
        {d->lbl8021AS, UIStr(STR_NO)},
        {d->lblMaxThroughput, "300 Mbps"},
        {d->lblCoupStatus, "Teardown Coupling"},
        {d->lblCoupSinkMacAddr, "0A:1B:2C:3D:4E:5F"},
        {d->lblSessionCtrlPort, "7236"},
        {d->lbTDLSIP, "192.168.49.5"},
        {d->lbTDLSMAC, "0a:1b:2c:3d:4e:5f"},
        {d->lbUIBC, "Support"},
        {d->lbI2C, "Not Support"},
        {d->lbPreferDisplayMode, "Not Support"},
        {d->lbStandby, "Support"},
    };
    for (const auto &[label, text] : expected) {
        SCOPED_TRACE(std::string(label->Name));
        EXPECT_EQ(std::string(label->Caption), text);
    }
    // A status with no name of its own is shown by number. Filling the same form a second time
    // must also replace the earlier text.
    e.CoupledSinkStatus = 7;
    d->UpdateDetailInfoForm(e);
    EXPECT_EQ(std::string(d->lblCoupStatus->Caption), "Unknown (7)");

    // Each row's caption ends in one colon at most.
    for (TWinControl *holder : {static_cast<TWinControl *>(d), static_cast<TWinControl *>(d->grpBoxDevInfo)})
        for (int i = 0; i < holder->ControlCount; ++i)
            if (auto *caption = dynamic_cast<TLabel *>(holder->Controls[i])) {
                // Only labels get here, as the cast passes over other controls. The form and its
                // group box are both walked because Controls lists direct children only.
                EXPECT_EQ(std::string(caption->Caption).find("::"), std::string::npos) << caption->Name();
            }
}

// One input on the panel and the messages it posts, as "msg(w,l)".
struct PanelCase {
    std::string name;
    BOOL generic;
    // With generic input, 0 turns a left press into a zoom-in message, while 2 leaves it a plain
    // press.
    int zoomMode;
    std::function<void(TWDPUIBCControlPanelForm &)> input;
    // The whole expected sequence: an input that should post nothing is tested by having no entry
    // here.
    std::vector<std::string> posted;
};
QN_CASE_PRINTS_ITS_NAME(PanelCase)

std::string Msg(UINT msg, long w, long l)
{
    // Used for expected and recorded messages alike, so both are written the same way and can be
    // compared as text.
    return std::to_string(msg) + "(" + std::to_string(w) + "," + std::to_string(l) + ")";
}

class Panel : public SmallWindows, public ::testing::WithParamInterface<PanelCase> {};

struct Recorder : IMessageTarget {
    std::vector<std::string> posted;
    LRESULT HandleWindowMessage(UINT msg, WPARAM w, LPARAM l) override
    {
        // The first parameter is unsigned. Going through a signed type of the same width brings a
        // negative move back, so -30 is recorded as -30 and not as a huge number.
        posted.push_back(Msg(msg, static_cast<long>(static_cast<intptr_t>(w)), static_cast<long>(l)));
        return 0;
    }
};

TEST_P(Panel, PostsTheMessagesOfItsMode)
{
    const PanelCase &c = GetParam();
    // Declared before the handle is made and still alive when the handle is destroyed at the end,
    // so no message is delivered to a recorder that is gone.
    Recorder recorder;
    const HWND target = CreateWindowHandle(&recorder, "");
    TWDPUIBCControlPanelForm &p = *WDPUIBCControlPanelForm;
    p.m_hPostHandle = target;
    // The panel is one form of the running program, so each case sets its mode in full before any
    // input.
    p.m_bGeneric = c.generic;
    p.m_iZoomMode = c.zoomMode;
    p.FormMouseEnter(nullptr);
    c.input(p);
    // Posted as the input comes, delivered by the message loop.
    EXPECT_TRUE(Pump([&] { return recorder.posted.size() >= c.posted.size(); }))
        << testing::PrintToString(recorder.posted);
    EXPECT_EQ(recorder.posted, c.posted);
    DestroyWindowHandle(target);
}

const TShiftState kShift = TShiftState() << ssShift;

INSTANTIATE_TEST_SUITE_P(
    Inputs, Panel,
    ::testing::Values(PanelCase{"HidMovesAreRelative",
                                FALSE,
                                2,
                                [](TWDPUIBCControlPanelForm &p) {
                                    // HID moves are posted as differences from the last position,
                                    // which starts at (0,0). So (40,30) is posted as it is, then
                                    // (10,10) gives 10-40=-30 and 10-30=-20, and (15,8) gives 5
                                    // and -2.
                                    p.FormMouseMove(nullptr, {}, 40, 30);
                                    p.FormMouseMove(nullptr, {}, 10, 10);
                                    p.FormMouseMove(nullptr, {}, 15, 8);
                                },
                                {Msg(MSG_UIBC_HID_MOUSE_MOVE, 40, 30), Msg(MSG_UIBC_HID_MOUSE_MOVE, -30, -20),
                                 Msg(MSG_UIBC_HID_MOUSE_MOVE, 5, -2)}},
                      PanelCase{"GenericZoomInClick",
                                TRUE,
                                0,
                                [](TWDPUIBCControlPanelForm &p) {
                                    // In this mode the left press becomes the zoom message with
                                    // its position, yet its release is still posted as an ordinary
                                    // mouse-up. The right press posts nothing.
                                    p.FormMouseDown(nullptr, mbLeft, {}, 100, 50);
                                    p.FormMouseUp(nullptr, mbLeft, {}, 100, 50);
                                    p.FormMouseDown(nullptr, mbRight, {}, 1, 1);
                                },
                                {Msg(MSG_UIBC_ZOOM_IN, 100, 50), Msg(MSG_UIBC_GENERIC_MOUSE_UP, 100, 50)}},
                      PanelCase{"GenericPress",
                                TRUE,
                                2,
                                [](TWDPUIBCControlPanelForm &p) {
                                    // Generic moves carry the position itself, not a difference,
                                    // so the move and the press both show (7,9).
                                    p.FormMouseMove(nullptr, {}, 7, 9);
                                    p.FormMouseDown(nullptr, mbLeft, {}, 7, 9);
                                },
                                {Msg(MSG_UIBC_GENERIC_MOUSE_MOVE, 7, 9), Msg(MSG_UIBC_GENERIC_MOUSE_DOWN, 7, 9)}},
                      PanelCase{"GenericShiftA",
                                TRUE,
                                2,
                                [](TWDPUIBCControlPanelForm &p) {
                                    // The key-down message holds two codes, Shift (16) first and
                                    // then the key (65). The key-up message holds only the key,
                                    // with 0 in second place, though Shift is still down.
                                    WORD key = 65;
                                    p.FormKeyDown(nullptr, key, kShift);
                                    p.FormKeyUp(nullptr, key, kShift);
                                },
                                {Msg(MSG_UIBC_GENERIC_KEY_DOWN, 16, 65), Msg(MSG_UIBC_GENERIC_KEY_UP, 65, 0)}},
                      PanelCase{
                          "HidShiftA",
                          FALSE,
                          2,
                          [](TWDPUIBCControlPanelForm &p) {
                              // The HID message describes the keyboard's state: first whether
                              // Shift is held, then the key that is down. Shift alone gives (1,0),
                              // A with it (1,65), and the release without Shift (0,0).
                              WORD shift = 16;
                              WORD key = 65;
                              p.FormKeyDown(nullptr, shift, kShift);
                              p.FormKeyDown(nullptr, key, kShift);
                              p.FormKeyUp(nullptr, key, {});
                          },
                          {Msg(MSG_UIBC_HID_KEY, 1, 0), Msg(MSG_UIBC_HID_KEY, 1, 65), Msg(MSG_UIBC_HID_KEY, 0, 0)}},
                      PanelCase{"HidButtons",
                                FALSE,
                                2,
                                [](TWDPUIBCControlPanelForm &p) {
                                    // Four inputs post only three messages. The button messages
                                    // carry no position, and the last message is a move by (0,0),
                                    // so the pointer stays where it is.
                                    p.FormMouseDown(nullptr, mbLeft, {}, 3, 3);
                                    p.FormMouseDown(nullptr, mbRight, {}, 3, 3);
                                    p.FormMouseDown(nullptr, mbMiddle, {}, 3, 3);
                                    p.FormMouseUp(nullptr, mbLeft, {}, 3, 3);
                                },
                                {Msg(MSG_UIBC_HID_LEFT_BUTTON, 0, 0), Msg(MSG_UIBC_HID_RIGHT_BUTTON, 0, 0),
                                 Msg(MSG_UIBC_HID_MOUSE_MOVE, 0, 0)}}),
    testsupport::CaseName{});

TEST_F(SmallWindows, APanelWithoutATargetPostsNothing)
{
    TWDPUIBCControlPanelForm &p = *WDPUIBCControlPanelForm;
    p.m_hPostHandle = nullptr;
    p.FormMouseMove(nullptr, {}, 4, 4);
    p.FormMouseDown(nullptr, mbLeft, {}, 4, 4);
    // Still 0 and not 4: without a target the move is not even remembered as the last position.
    EXPECT_EQ(p.m_iLastXLocation, 0);
}

TEST_F(SmallWindows, TheWarningsDoNotRemindChoiceIsKept)
{
    TWiFiDisplayWaning &box = *WiFiDisplayWaning;
    EXPECT_EQ(std::string(box.Message->Caption), UIStr(STR_WARN_REMINDER));
    EXPECT_EQ(std::string(box.CheckDonotReminder->Caption), UIStr(STR_DONOT_REMINDER));
    // The stored value is 1 while the warning is to be shown. It is written first so that the
    // result does not depend on an earlier setting.
    const LONG one = 1;
    QnCall(QNWLAPI.QNWL_WriteWDPUIConfig, &one);

    box.Show();
    box.Hide(); // not checked: the warning stays on
    // Neither of the two valid values, so a read that fills in nothing cannot pass for a stored
    // choice.
    LONG stored = -1;
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_ReadWDPUIConfig, &stored), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(stored, 1);

    box.Show();
    // The stored value is the opposite of the box: checked means do not remind, which is kept as
    // 0. Here it is the OK button that saves the choice and also closes the window.
    box.CheckDonotReminder->Checked = true;
    box.BtnOKClick(nullptr);
    EXPECT_FALSE(box.Visible);
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_ReadWDPUIConfig, &stored), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(stored, 0);
}

} // namespace
