// Messages a peer sends that the session cannot take: each ends the
// session with its status text (and the message's own CSeq where it can be
// read), and the server goes on.
#include "display/WDPSocket.h"
#include "display/WiFiDisplayMessages.h"
#include "sim/wdp/Rtsp.h"
#include "tests/display/EngineFixture.h"
#include "tests/support/NamedCases.h"

#include <sys/socket.h>

namespace wdptest {
namespace {

// Sends a source bad or ill-timed RTSP requests over a real connection, then tries the RTSP parser
// alone. For the first part, a table gives the bytes, the status line and the CSeq to expect; the
// test starts the server, sends the bytes, reads until the source closes and connects once more.
// The parser tests need no engine or socket: they call the wdp functions on strings in memory and
// check split messages, capability values and the Session header.
struct RtspCase {
    const char *name;
    std::string bytes;
    std::string status; // the status line the source answers with
    int cseq = 0;       // the CSeq it answers with: 0 where none can be read
};
QN_CASE_PRINTS_ITS_NAME(RtspCase)

class RtspInputTest : public EngineTest, public ::testing::WithParamInterface<RtspCase> {};

TEST_P(RtspInputTest, EndsTheSessionWithItsStatus)
{
    MakeBareEngines();
    ASSERT_TRUE(source->StartRTSPServer());
    const int fd = wdpnet::Connect(address.c_str(), QNWDP_RTSP_PORT, 3000);
    ASSERT_GE(fd, 0);
    // The length comes from the string's size, so control bytes such as those of the Garbage case
    // go out as they are.
    wdpnet::SendAll(
        fd, std::span<const BYTE>(reinterpret_cast<const BYTE *>(GetParam().bytes.data()), GetParam().bytes.size()));
    const std::string answer = ReadUntilClosed(fd); // ends when the source closes
    // The descriptor is const, so Close is given a copy it may change.
    int copy = fd;
    wdpnet::Close(copy);
    // Searching with rfind from position 0 is a test for a prefix: the CSeq line must come
    // directly after the status line. NoCSeq, for one, expects "RTSP/1.0 400 Bad Request", then
    // "CSeq: 0".
    EXPECT_EQ(answer.rfind(GetParam().status + "\r\nCSeq: " + std::to_string(GetParam().cseq) + "\r\n", 0), 0u)
        << answer;
    EXPECT_TRUE(WaitJournal("QNWDP_Callback(1,"));
    // The server still takes the next sink.
    const int next = wdpnet::Connect(address.c_str(), QNWDP_RTSP_PORT, 3000);
    EXPECT_GE(next, 0);
    int nextCopy = next;
    wdpnet::Close(nextCopy);
}

// The two HeaderTooLong cases have no closing blank line, so the source must answer on size alone
// and not wait for the end. BodyTooLong sends no body at all: the announced length of 99999 is
// enough. One case spells its header "cseq", which must be read like "CSeq".
INSTANTIATE_TEST_SUITE_P(
    Bad, RtspInputTest,
    ::testing::Values(
        RtspCase{"Garbage", "\x01\x02 hello\r\n\r\n", "RTSP/1.0 400 Bad Request"},
        RtspCase{"NoCSeq", "OPTIONS * RTSP/1.0\r\n\r\n", "RTSP/1.0 400 Bad Request"},
        RtspCase{"HeaderLineWithoutColon", "OPTIONS * RTSP/1.0\r\nCSeq: 9\r\nno colon\r\n\r\n",
                 "RTSP/1.0 400 Bad Request", 9},
        RtspCase{"OtherVersion", "OPTIONS * RTSP/2.0\r\nCSeq: 3\r\n\r\n", "RTSP/1.0 505 RTSP Version Not Supported", 3},
        RtspCase{"HeaderTooLong", "OPTIONS * RTSP/1.0\r\nX: " + std::string(5000, 'a'),
                 "RTSP/1.0 413 Request Entity Too Large"},
        RtspCase{"HeaderTooLongAfterItsCSeq", "OPTIONS * RTSP/1.0\r\ncseq: 12\r\nX: " + std::string(5000, 'a'),
                 "RTSP/1.0 413 Request Entity Too Large", 12},
        RtspCase{"BodyTooLong", "SET_PARAMETER * RTSP/1.0\r\nCSeq: 4\r\nContent-Length: 99999\r\n\r\n",
                 "RTSP/1.0 413 Request Entity Too Large", 4},
        RtspCase{"PlayBeforeSetup", "PLAY rtsp://x/wfd1.0 RTSP/1.0\r\nCSeq: 1\r\n\r\n",
                 "RTSP/1.0 455 Method Not Valid in This State", 1},
        RtspCase{"UnknownMethod", "RECORD rtsp://x/wfd1.0 RTSP/1.0\r\nCSeq: 2\r\n\r\n", "RTSP/1.0 501 Not Implemented",
                 2}),
    testsupport::CaseName{});

TEST(RtspParseTest, AMessageSplitAnywhereIsWholeOnlyAtItsEnd)
{
    const std::string m = "SET_PARAMETER rtsp://a/wfd1.0 RTSP/1.0\r\nCSeq: 7\r\nContent-Length: 21\r\n\r\n"
                          "wfd_trigger_method: P";
    // Starts with no bytes at all and stops one short of the end, where the headers are whole but
    // only 20 of the 21 body bytes are there.
    for (size_t cut = 0; cut < m.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(wdp::ParseRtspMessage(std::span<const char>(m.data(), cut)).state, wdp::RtspParseState::Incomplete);
    }
    const auto r = wdp::ParseRtspMessage(std::span<const char>(m.data(), m.size()));
    ASSERT_EQ(r.state, wdp::RtspParseState::Complete);
    // The count covers headers and body together, so a reader can drop exactly this many bytes
    // from its buffer.
    EXPECT_EQ(r.consumed, m.size());
    EXPECT_EQ(r.message.method, "SET_PARAMETER");
    EXPECT_EQ(r.message.CSeq(), 7);
    EXPECT_EQ(r.message.body, "wfd_trigger_method: P");
}

TEST(RtspParseTest, CapabilityValuesRoundTrip)
{
    // The three masks have 17, 30 and 12 bits set, so a digit lost in formatting or parsing
    // changes the value that comes back.
    wdp::WfdVideoFormats f;
    f.profile = 3;
    f.level = 0x1F;
    f.cea = 0x1FFFF;
    f.vesa = 0x3FFFFFFF;
    f.hh = 0xFFF;
    const auto back = wdp::ParseVideoFormats(wdp::FormatVideoFormats(f));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cea, f.cea);
    EXPECT_EQ(back->vesa, f.vesa);
    EXPECT_EQ(back->hh, f.hh);
    EXPECT_EQ(back->level, f.level);

    wdp::WfdUibcCapability cap;
    cap.generic = cap.hid = true;
    cap.genericCaps = {"Keyboard", "Mouse"};
    cap.hidCaps = {"Keyboard/USB", "Mouse/USB"};
    cap.port = 10600;
    const auto capBack = wdp::ParseUibcCapability(wdp::FormatUibcCapability(cap));
    ASSERT_TRUE(capBack);
    EXPECT_TRUE(capBack->generic && capBack->hid);
    EXPECT_EQ(capBack->hidCaps, cap.hidCaps);
    EXPECT_EQ(capBack->port, 10600);
    // Text that gives no capability and text that is malformed both come back as an empty result,
    // not as a struct of zeros.
    EXPECT_FALSE(wdp::ParseUibcCapability("none"));
    EXPECT_FALSE(wdp::ParseVideoFormats("00 00 zz"));
}

TEST(RtspParseTest, TheSessionHeadersIdAndTimeOut)
{
    // A timeout of 0 stands for none that can be used: missing, empty, negative or too large for
    // the type. The name is matched in any case, spaces around the parts are dropped, and other
    // parameters are passed over, as "7;x=1;timeout=5" shows.
    const struct {
        const char *header, *id;
        unsigned timeout;
    } cases[] = {
        {"12345678;timeout=60", "12345678", 60},
        {"12345678 ; Timeout = 30 ", "12345678", 30},
        {"12345678", "12345678", 0},
        {"12345678;timeout=", "12345678", 0},
        {"12345678;timeout=-5", "12345678", 0},
        {"12345678;timeout=99999999999", "12345678", 0},
        {"7;x=1;timeout=5", "7", 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(wdp::SessionId(c.header), c.id);
        EXPECT_EQ(wdp::SessionTimeout(c.header), c.timeout);
    }
}

} // namespace
} // namespace wdptest
