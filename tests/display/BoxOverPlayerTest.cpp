// The Wi-Fi Display window as sink on an X server of the test's own, without
// a window manager, where the player's picture is a window of its own: a box
// that the session shows opens over that window, and is kept with it.
#include "display/WDPTDLSProgressMsg.h"
#include "display/WiFiDisplayForm.h"
#include "tests/display/WindowSupport.h"
#include "tests/shell/BareProgram.h"
#include "tests/support/Loopback.h"
#include "tests/support/ScenarioBuilder.h"
#include "ui/MessageBoxDialog.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using displaytest::PeerDevice;

// Started before any test, before Qt is: the whole program runs there.
class OwnDisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override { bare::UseOwnDisplay(); }
};
const auto *const kOwnDisplay = ::testing::AddGlobalTestEnvironment(new OwnDisplayEnvironment);

constexpr const char *kTvMac = "02:0C:43:71:00:01";
constexpr const char *kPhoneMac = "02:0C:43:71:00:02";

// A TCP port of the address held by a listener of this process.
class HeldPort {
public:
    HeldPort(const std::string &address, int port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
        m_held = ::bind(m_fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) == 0 && ::listen(m_fd, 1) == 0;
    }
    ~HeldPort() { ::close(m_fd); }
    bool Held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

using BoxOverPlayer = bare::ProgramTest;

// Another program holds the sink's I2C port: the box that says so opens as
// the player starts, and the player's window comes after it. The box is
// brought over the player's window and kept with it; answered, the session
// plays on.
TEST_F(BoxOverPlayer, ThePortTakenBoxOfTheSinkLiesOverThePlayersWindow)
{
    const std::string address = testsupport::OwnLoopbackAddress();
    const std::string phoneAddress = testsupport::OwnLoopbackAddress();
    testsupport::ScenarioBuilder builder;
    displaytest::WithTelevision(builder, address, kTvMac)
        .Set("WFD.Phone", "MAC", kPhoneMac)
        .Set("WFD.Phone", "Role", "Source");
    displaytest::WithPhoneOverTDLS(builder, phoneAddress);
    Start(builder.Text());
    TFormWiFiDisplay *w = FormWiFiDisplay;
    ASSERT_NE(w, nullptr);
    const HeldPort i2c(address, 13050);
    ASSERT_TRUE(i2c.Held());
    ASSERT_TRUE(Pump([&] { return WorldStatus().status == QnStatus_Connected; }, 10s));
    w->Show();
    w->rbPSink->Checked = true;
    w->GetUpdateDiscovery();
    w->TimerConnectRTSPServer->Interval = 500;
    w->TimerRTSPRetry->Interval = 1000;
    // The phone sends its test pattern.
    PeerDevice phone(dir, "qnwfdsource", phoneAddress, {phoneAddress, "7236"}, {"DISPLAY"});
    ASSERT_TRUE(Pump([&] { return phone.Said("qnwfdsource: Listening"); }, 60s)) << phone.Output();

    // Looked at from inside the box's own loop, and answered once it lies
    // over the player's window; a box that never does is answered after a
    // bound and the test fails.
    std::string message;
    unsigned long player = 0;
    bool overPlayer = false;
    bool answered = false;
    std::chrono::steady_clock::time_point seenAt{};
    Watch(20ms, [&] {
        if (answered || !FormMessageBox || !FormMessageBox->Visible || FormMessageBox->ModalResult != 0)
            return;
        if (message.empty()) {
            message = FormMessageBox->m_strMessage;
            seenAt = std::chrono::steady_clock::now();
        }
        player = w->m_Sink.PlayerWindow();
        const unsigned long box = XWindowOf(FormMessageBox);
        overPlayer = player && box && desk->KeptWith(box) == player && desk->LiesOver(box, player);
        if (overPlayer || std::chrono::steady_clock::now() - seenAt > 30s) {
            answered = true;
            FormMessageBox->BtnOK->Click();
        }
    });
    for (int i = 0; i < w->lvWDPList->Items->Count; ++i)
        if (w->lvWDPList->Items->Item[i]->SubItems->Strings[2] == kPhoneMac)
            w->lvWDPList->Selected = w->lvWDPList->Items->Item[i];
    w->OnSortPopupMenu(nullptr);
    ASSERT_TRUE(w->ID_TRAY_TDLS_CONNECT->Visible);
    w->OnTDLSConnectClick(nullptr);
    ASSERT_FALSE(FormWDPTDLSProgressMsg->m_bFail);

    ASSERT_TRUE(Pump([&] { return answered; }, 60s)) << "no box said the port is taken";
    std::string said = TFormWiFiDisplay::kI2CTakenMessage;
    said.replace(said.find("%s"), 2, "TCP port 13050 of " + address + " is held by another program of yours");
    EXPECT_EQ(message, said);
    EXPECT_NE(player, 0u) << "the player's window never showed: " << testing::PrintToString(Calls("StreamDll_"));
    EXPECT_TRUE(overPlayer) << "the box is not kept over the player's window " << player;
    EXPECT_TRUE(Pump([&] { return w->m_Sink.GetPlayerStateText() == "Playing" && w->BtnWDPTeardown->Enabled; }))
        << w->m_Sink.GetPlayerStateText();

    w->BtnWDPTeardownClick(nullptr);
    EXPECT_TRUE(Pump([&] { return phone.Ended(); }, 30s));
    EXPECT_TRUE(Pump([&] { return w->m_Sink.PlayerWindow() == 0; })) << "the player's window outlived its session";
}

} // namespace
