// The certification test mode's handlers, against a window that records
// what it is asked, and the engines on the stand-ins.
#include "display/WDPSigma.h"
#include "tests/display/EngineFixture.h"
#include "tests/support/NamedCases.h"

#include <cstring>

namespace wdptest {
namespace {

// Drives the certification handlers with hand-made status records, test parameters and actions,
// and checks what they ask of the window and the engines. The window notes its calls as text in
// one list, which tests compare whole, so order and extra calls count too; engine calls are looked
// up in the journal. The fixture builds the handler on this window and a bare source and sink. The
// role a test puts in the window decides whether a request is handled as source or as sink.
struct RecordingWindow : IWDPSigmaWindow {
    int role = 0;
    std::vector<std::string> calls;
    std::string connectedMac;

    void Note(const std::string &s) { calls.push_back(s); }
    int Role() override { return role; }
    void ShowStatus(const std::string &text) override { Note("ShowStatus " + text); }
    void SetConnectedMac(const std::string &mac) override
    {
        connectedMac = mac;
        Note("SetConnectedMac " + mac);
    }
    // An empty address still leaves the space after the type, so the expected text is then
    // "SetStatusConnect 0 " with a blank at its end.
    BOOL SetStatusConnect(int type, const std::string &mac) override
    {
        Note("SetStatusConnect " + std::to_string(type) + " " + mac);
        return TRUE;
    }
    BOOL QueryWDPTable() override
    {
        Note("QueryWDPTable");
        return TRUE;
    }
    BOOL StartWDPConnect() override
    {
        Note("StartWDPConnect");
        return TRUE;
    }
    void BtnWDPTeardownClick() override { Note("BtnWDPTeardownClick"); }
    void SetUIDeviceType(int type) override { Note("SetUIDeviceType " + std::to_string(type)); }
    void WriteTestConfig(UCHAR mode, USHORT devInfo) override
    {
        Note("WriteTestConfig " + std::to_string(mode) + " " + std::to_string(devInfo));
    }
    void SetWDPEventHandleToDriver() override { Note("SetWDPEventHandleToDriver"); }
    void ForgetPeerAddress() override { Note("ForgetPeerAddress"); }
    void StopSessionTimers() override { Note("StopSessionTimers"); }
    void GetUpdateDiscovery() override { Note("GetUpdateDiscovery"); }
    void OpenTextEditor() override { Note("OpenTextEditor"); }
    void AskOperator(const std::string &text, const std::string &caption) override
    {
        // The caption is noted ahead of the text, the reverse of the parameter order, and expected
        // strings must follow that.
        Note("AskOperator " + caption + " " + text);
    }
    // Returns at once and notes nothing, so the tests do not wait and need not list pauses among
    // the expected calls.
    void Pause(DWORD) override {}
    void TurnOnWiFiDirect() override { Note("TurnOnWiFiDirect"); }
    void ShowWiFiDisplayButton() override { Note("ShowWiFiDisplayButton"); }
};

class SigmaTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The order matters: the base fixture comes first, then the engines, because the handler
        // is built from the dereferenced source and sink.
        EngineTest::SetUp();
        MakeBareEngines();
        sigma = std::make_unique<WDPSigma>(window, *source, *sink);
    }
    void TearDown() override
    {
        // The handler goes before the base fixture is torn down, as it was built on that fixture's
        // engines.
        sigma.reset();
        EngineTest::TearDown();
    }

    // Makes a zeroed record with single bytes set by offset, so a test names only what it cares
    // about. Byte 0 picks the event: in these tests 1 starts a connection, 2 sends a frame, 3
    // resets and 4 refreshes the table. Offsets must lie within Data.
    static WDP_STATUS_RECORD Record(std::initializer_list<std::pair<size_t, BYTE>> bytes)
    {
        WDP_STATUS_RECORD r{};
        for (const auto &[at, value] : bytes)
            r.Data[at] = value;
        return r;
    }

    // Declared ahead of the handler that uses it: members are destroyed in reverse order, so the
    // window outlives it.
    RecordingWindow window;
    std::unique_ptr<WDPSigma> sigma;
};

TEST_F(SigmaTest, ConnectionEventWithAMacOverTDLS)
{
    // Bytes 68 to 73 hold the peer's address and byte 74 the link flag, here 1 for TDLS. Each
    // address byte becomes two upper-case digits, so 0x0a is shown as "0A".
    sigma->DoWDPSigmaEvent(
        Record({{0, 1}, {68, 0x0a}, {69, 0x1b}, {70, 0x2c}, {71, 0x3d}, {72, 0x4e}, {73, 0x5f}, {74, 1}}));
    EXPECT_EQ(window.connectedMac, "0A:1B:2C:3D:4E:5F");
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"ShowStatus WDPEVENT_START_WDP_CONNECTION", "SetConnectedMac 0A:1B:2C:3D:4E:5F",
                                        "SetStatusConnect 1 0A:1B:2C:3D:4E:5F", "StartWDPConnect"}));
    EXPECT_EQ(sigma->m_chTDLS, 1);
}

TEST_F(SigmaTest, ConnectionEventOverWiFiDirectKeepsTheKnownMac)
{
    // With flag 0 the address bytes are not stored; the table is queried instead. The address
    // handed on is empty here because nothing has supplied one.
    sigma->DoWDPSigmaEvent(Record({{0, 1}, {74, 0}}));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ShowStatus WDPEVENT_START_WDP_CONNECTION", "QueryWDPTable",
                                                      "SetStatusConnect 0 ", "StartWDPConnect"}));
}

TEST_F(SigmaTest, ConnectionEventWithAnotherFlagOnlyStoresTheMac)
{
    // Flag 2 is neither of the two links: the address is stored, but no status is set and no
    // connection starts. The bytes left out of the record are zero, hence "01:00:00:00:00:00".
    sigma->DoWDPSigmaEvent(Record({{0, 1}, {68, 1}, {74, 2}}));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ShowStatus WDPEVENT_START_WDP_CONNECTION",
                                                      "SetConnectedMac 01:00:00:00:00:00"}));
}

TEST_F(SigmaTest, ResetTakesTheRoleAndTurnsTestModeOn)
{
    // Filled beforehand so that the check below can tell a cleared list from one that was never
    // touched.
    sigma->m_VideoList[0] = 7;
    // Bytes 4 and 5 carry the device type. 01 00 appears as DevType=1 in the status text and as
    // the second argument of WriteTestConfig.
    sigma->DoWDPSigmaEvent(Record({{0, 3}, {4, 0x01}, {5, 0x00}}));
    EXPECT_TRUE(sigma->m_bIsWDPSigma);
    EXPECT_EQ(sigma->m_VideoList[0], 0);
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"ShowStatus WDPEVENT_RESET_DEFAULT\nDevType=1", "BtnWDPTeardownClick",
                                        "WriteTestConfig 1 1", "SetWDPEventHandleToDriver", "ForgetPeerAddress",
                                        "StopSessionTimers"}));
}

// The driver's own table refresh (a link came or went) leaves the status
// line to the session; the test bed's shows its name.
TEST_F(SigmaTest, ATableRefreshShowsItsNameOnlyInTestMode)
{
    sigma->DoWDPSigmaEvent(Record({{0, 4}}));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"GetUpdateDiscovery"}));
    // Emptied so that the next comparison sees only the calls of the second event.
    window.calls.clear();
    sigma->m_bIsWDPSigma = TRUE;
    sigma->DoWDPSigmaEvent(Record({{0, 4}}));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ShowStatus WDPEVENT_QUERY_WDP_TABLE", "GetUpdateDiscovery"}));
}

struct FrameCase {
    const char *name;
    int role;
    // In each case either this or setParameter is -1, which means that kind of message is not
    // asked for; the other one selects the frame.
    signed char rtsp;
    signed char setParameter;
    BYTE testParameters;              // byte 0
    std::vector<std::string> journal; // lines that must appear, in order
    std::vector<std::string> absent;  // prefixes that must not
};
QN_CASE_PRINTS_ITS_NAME(FrameCase)

class SigmaFrameTest : public SigmaTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SigmaFrameTest, SendsWhatTheRoleAsks)
{
    const FrameCase &c = GetParam();
    window.role = c.role;
    TEST_PARAMETERS p{};
    // In the cases, 0x04 selects the generic input capability and 0x08 the HID one; setParameter
    // then says whether it goes on (1) or off (0).
    p.word = c.testParameters;
    sigma->m_TestParameters = p;
    WDP_STATUS_RECORD r = Record({{0, 2}, {4, 1}});
    r.SendFrame.RtspMsgType = c.rtsp;
    r.SendFrame.SetParameter = c.setParameter;
    sigma->DoWDPSigmaEvent(r);
    const auto lines = Journal();
    size_t at = 0;
    // Looks for the wanted lines as prefixes, in order, with other lines allowed between them. The
    // position moves past each match, so the same line wanted twice must be in the journal twice.
    // After a miss the position is beyond the end, and the wanted lines that follow are reported
    // as missing too.
    for (const std::string &want : c.journal) {
        while (at < lines.size() && lines[at].rfind(want, 0) != 0)
            ++at;
        EXPECT_LT(at, lines.size()) << "missing " << want;
        ++at;
    }
    for (const std::string &prefix : c.absent)
        EXPECT_EQ(Count(prefix), 0u) << prefix;
}

// The same request has different results by role. Standby (3) gives DoWork(2) on a sink in role 1
// but no engine call in role 3, and the HID capability acts on a sink but not on a source. For the
// other kind of message, 0 is pause, 1 play, 2 teardown and 4 a play trigger.
INSTANTIATE_TEST_SUITE_P(
    Frames, SigmaFrameTest,
    ::testing::Values(
        FrameCase{"GenericCapabilityOnSourceSendsTwoAndFour",
                  0,
                  -1,
                  1,
                  0x04,
                  {"QNWDP_DoWork(\"\", 24, data)", "QNWDP_DoWork(\"\", 24, data)"},
                  {}},
        FrameCase{"GenericCapabilityOffOnSinkSwitchesGenericOff", 1, -1, 0, 0x04, {"DoWork(6)"}, {"QNWDP_DoWork"}},
        FrameCase{"HidCapabilityOnSink", 2, -1, 1, 0x08, {"DoWork(13)"}, {}},
        FrameCase{"HidCapabilityOnSourceDoesNothing", 0, -1, 1, 0x08, {}, {"QNWDP_DoWork(\"\", 24"}},
        FrameCase{"StandbyInRoleThreeOnlyLogs", 3, -1, 3, 0, {}, {"DoWork(", "QNWDP_DoWork"}},
        FrameCase{"StandbyOnSink", 1, -1, 3, 0, {"DoWork(2)"}, {}},
        FrameCase{"TriggerPlayOnSourceWithoutSinkSendsNothing", 0, 4, -1, 0, {}, {"QNWDP_TriggerMethod"}},
        FrameCase{"PlayOnSink", 1, 1, -1, 0, {"DoWork(3)"}, {}},
        FrameCase{"PauseOnSourceIsARoleMismatch", 0, 0, -1, 0, {}, {"DoWork("}},
        FrameCase{"TeardownOnSink", 2, 2, -1, 0, {"Stop()"}, {}}),
    testsupport::CaseName{});

TEST_F(SigmaTest, FormatChangeOnSourceTakesTheTableRow)
{
    window.role = 0;
    // No server is started in this test, and the capture library would otherwise load only then;
    // without it no resolution call would reach the journal.
    source->LoadWMTDll();
    struct Row {
        BYTE index;
        int width, height, rate, native, bit;
    };
    // The native value tells which of three format tables the row belongs to, and the bit is the
    // row's place in that table: index 22 is 1024x768 at 30, native 1, bit 2.
    for (const Row &row : {Row{7, 1280, 720, 30, 0, 5}, Row{22, 1024, 768, 30, 1, 2}, Row{51, 800, 480, 30, 2, 0}}) {
        SCOPED_TRACE(row.index);
        sigma->DoWDPSigmaSetParameterEvent(FRAME_CONFIG_CAPRENEGO, row.index);
        EXPECT_EQ(source->m_iSigmaWidth, row.width);
        EXPECT_EQ(source->m_iSigmaHeight, row.height);
        EXPECT_EQ(source->m_iSigmaFrameRate, row.rate);
        EXPECT_EQ(source->m_iSigmaNative, row.native);
        EXPECT_EQ(WDPSource::DecideVideoFormatBit(row.width, row.height, row.rate, row.native), row.bit);
    }
    EXPECT_EQ(Count("WFD_SetCaptureResolution(1024, 768)"), 1u);
    // An index that names no row changes nothing.
    const size_t before = Count("WFD_SetCaptureResolution");
    sigma->DoWDPSigmaSetParameterEvent(FRAME_CONFIG_CAPRENEGO, 19);
    EXPECT_EQ(Count("WFD_SetCaptureResolution"), before);
}

TEST_F(SigmaTest, VideoListMakesTheMasks)
{
    // Index 7 is bit 5 of the first mask (0x20), 22 is bit 2 of the second (0x4) and 52 is bit 1
    // of the third (0x2), one above index 51. The 9 that follows the 0 adds nothing to any mask.
    BYTE list[WDP_VIDEO_ARRAY_SIZE] = {7, 22, 52, 0, 9};
    ULONG cea = 0, vesa = 0, hh = 0;
    WDPSigma::VideoListMasks(list, cea, vesa, hh);
    EXPECT_EQ(cea, 0x20u);
    EXPECT_EQ(vesa, 0x4u);
    EXPECT_EQ(hh, 0x2u);
}

TEST_F(SigmaTest, PresetSetsTheRoleAndTheEdidChoice)
{
    TEST_PARAMETERS p{};
    // The low bits give device type 2. Bit 23 is the EDID choice: set, it leads to work item 25,
    // and clear, to 26.
    p.word = 0x02 | (1u << 23);
    sigma->DoPresetTestParameter(p);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"SetUIDeviceType 2"}));
    EXPECT_EQ(Count("QNWDP_DoWork(null, 25, null)"), 1u);
    p.word = 0;
    sigma->DoPresetTestParameter(p);
    EXPECT_EQ(Count("QNWDP_DoWork(null, 26, null)"), 1u);
}

TEST_F(SigmaTest, SourceActions)
{
    window.role = 0;
    sigma->DoWDPSigmaAction(ACTION_UIBC_GEN, 0, 2, 0);
    sigma->DoWDPSigmaAction(ACTION_UIBC_HID, 0, 1, 0);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"AskOperator Warning! Please don't move cursor and watch cursor",
                                                      "OpenTextEditor"}));
    // No session: the I2C read finds no sink port and fails quietly.
    sigma->DoWDPSigmaAction(ACTION_I2CREAD, 0, 0, 0);
    sigma->DoWDPSigmaAction(ACTION_FRAMESKIP, 0, 0, 0);
    EXPECT_EQ(Count("WFD_SetFPS(5)"), 0u); // the capture library loads with the first server start
}

TEST_F(SigmaTest, SinkInputTestsSendNothingWhileTheBackChannelIsClosed)
{
    window.role = 1;
    sigma->DoWDPSigmaAction(ACTION_UIBC_GEN, 1, 0, 0);
    sigma->DoWDPSigmaAction(ACTION_UIBC_HID, 2, 0, 0);
    // This request does not depend on the input channel, so it still reaches the sink engine as
    // DoWork(4) while the two input tests before it inject nothing.
    sigma->DoWDPSigmaAction(ACTION_IDRREQ, 0, 0, 0);
    EXPECT_EQ(Count("DoWork(4)"), 1u);
    EXPECT_TRUE(injector.Events().empty());
}

TEST_F(SigmaTest, SinkKeyboardTestReachesTheSourceDesktop)
{
    window.role = 1;
    route = true;
    ASSERT_TRUE(StartSession());
    // The back channel may come up after the session has started, so the test waits for it; keys
    // sent earlier would have no channel to travel on.
    ASSERT_TRUE(Pump([&] { return source->UIBCServerRunning(); }));
    ASSERT_NE(sink->SnUIBC(), 0);
    sigma->DoWDPSigmaAction(ACTION_UIBC_GEN, 1, 0, 0);
    // 26 codes, each down and up.
    ASSERT_TRUE(Pump([&] { return injector.Events().size() >= 52; }));
    // Codes 48 to 73 are 26 keys, which makes 52 events at indexes 0 to 51: the first presses 48
    // and the last releases 73. The wait above guarantees that index 51 exists.
    EXPECT_EQ(injector.Events().front(), QnKeyEvent(48, true));
    EXPECT_EQ(injector.Events()[51], QnKeyEvent(73, false));
}

} // namespace
} // namespace wdptest
