// The Wi-Fi Direct window in the program on a simulated world with peers:
// switching on with the device name, discovery, connecting by push button and
// by PIN, the group with its addresses, disconnecting, the autonomous group
// answering a peer's request, persistent groups after a restart, a peer lost
// in the middle of a connection, the group gone with an unplugged adapter and
// back after the radio switch however quickly it moved, and the driver's
// events one by one.
#include "core/MenuHelpers.h"
#include "core/NetLookups.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectMediaSharingForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TrayIcon.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Registry.h"
#include "shell/MainForm.h"
#include "tests/direct/RadioBlips.h"
#include "tests/direct/WizardAnswer.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/RecordingMainWindow.h"
#include "tests/support/RunProgram.h"
#include "ui/MessageBoxDialog.h"
#include "ui/ProgressMsgForm.h"
#include "ui/ResourceForm.h"
#include "ui/ShellNotify.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kTiming = "DiscoverMs=20\nGroupMs=20\nWpsStepMs=5\nWpsHoldMs=50\n";
const std::string kPeers = R"([P2P]
Intent=7
[P2P.TV]
Name=Living Room TV
MAC=02:0C:43:71:00:01
Type=7-0050F204-1
ConfigMethods=PBC+Display
Intent=3
PIN=47231832
[P2P.Phone]
Name=Phone
MAC=02:0C:43:71:00:02
Type=10-0050F204-5
ConfigMethods=Keypad
Intent=10
)";

std::string Name(const _DEVICE_ENTRY &d)
{
    return std::string(d.chDeviceName, std::min<size_t>(d.ulStringLen, sizeof d.chDeviceName));
}

std::string Ip(const UCHAR *ip)
{
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

class WiFiDirect : public shelltest::ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Begin();
    }

    void Begin()
    {
        Start(shelltest::ScenarioText("WinOS=51\nAdmin=1\n", timing, adapter, kPeers));
        ASSERT_NE(FormWiFiDirect, nullptr);
        ASSERT_NE(FormWiFiDirectSetting, nullptr);
        // The program's message box is answered from inside its loop.
        Watch(10ms, [this] {
            if (FormMessageBox && FormMessageBox->Visible && FormMessageBox->ModalResult == mrNone) {
                messages.push_back(FormMessageBox->m_strMessage);
                FormMessageBox->ModalResult = boxAnswer;
            }
        });
    }

    std::vector<std::string> messages;
    int boxAnswer = mrOk;
    // The world's [Timing] keys, and its [Adapter]'s beside the description.
    std::string timing = kTiming;
    std::string adapter;

    TFormWiFiDirect &W() { return *FormWiFiDirect; }

    void AnswerWizard(int action, std::function<void(TFormWiFiDirectSetting &)> answer)
    {
        directtest::AnswerWizard([this](auto interval, auto tick) { Watch(interval, std::move(tick)); }, action,
                                 std::move(answer));
    }

    // On as the user switches it, keeping the computer's name.
    void SwitchOn()
    {
        AnswerWizard(ACTION_ENABLE, [](TFormWiFiDirectSetting &wizard) { wizard.BtnWiFiDirectNextClick(nullptr); });
        W().ImgWiFiDirectOffDblClick(nullptr);
        ASSERT_TRUE(Pump([this] { return W().m_bEnableWiFiDirect != 0; }));
    }

    const _WIFI_DIRECT_TOPOPOGY *Device(const std::string &name)
    {
        for (const _WIFI_DIRECT_TOPOPOGY &t : W().m_vecTopology)
            if (Name(t) == name)
                return &t;
        return nullptr;
    }

    void Scan()
    {
        W().OnScan(nullptr);
        ASSERT_TRUE(Pump([this] { return Device("Living Room TV") && Device("Phone"); }));
    }

    // Presses the device's picture, as a click on it does.
    void Select(const std::string &name)
    {
        for (int p = 0; p < TFormWiFiDirect::kRing; ++p) {
            const _DEVICE_ENTRY *e = W().EntryAt(p);
            if (e && Name(*e) == name) {
                ASSERT_TRUE(W().ImgDevice[p]->Visible);
                W().DeviceMouseDown(p, mbLeft, 5, 5);
                return;
            }
        }
        FAIL() << name << " is not drawn";
    }

    // Connects through the wizard, with the WPS page answered by `method`.
    void Connect(const std::string &name, TRadioButton *TFrameWiFiDirectSettingWPS::*method)
    {
        ASSERT_NO_FATAL_FAILURE(StartConnecting(name, method));
        ASSERT_TRUE(Pump([&] {
            const _WIFI_DIRECT_TOPOPOGY *d = Device(name);
            return d && d->bConnectToMe;
        }));
    }

    // qnsimctl's answer, "" when it failed.
    std::string Ctl(const std::vector<std::string> &args)
    {
        return testsupport::QnsimctlAnswer(args, [] { Application->ProcessMessages(); });
    }

    // The wizard configures the connection; the driver goes on with it.
    void StartConnecting(const std::string &name, TRadioButton *TFrameWiFiDirectSettingWPS::*method)
    {
        Select(name);
        AnswerWizard(ACTION_CONNECT, [method](TFormWiFiDirectSetting &wizard) {
            TFrameWiFiDirectSettingWPS &page = *wizard.FrameWiFiDirectSettingWPS;
            // Connecting opens on the WPS page, its methods on show.
            EXPECT_EQ(wizard.CurrentPage(), &page);
            EXPECT_TRUE(page.Visible);
            EXPECT_TRUE(page.rBtnPBC->Visible);
            EXPECT_TRUE(page.lblPinCodeText->Visible);
            // The page overlaps the wizard's buttons; they stay on top.
            auto stackIndex = [](const TControl *control) {
                QWidget *widget = control->Widget();
                return static_cast<int>(widget->parentWidget()->children().indexOf(widget));
            };
            EXPECT_GT(stackIndex(wizard.BtnWiFiDirectNext), stackIndex(&page));
            EXPECT_GT(stackIndex(wizard.BtnWiFiDirectCancel), stackIndex(&page));
            (page.*method)->Checked = true;
            wizard.BtnWiFiDirectNextClick(nullptr);
        });
        W().OnConnectDevice(nullptr);
        ASSERT_TRUE(W().m_bOK) << "the wizard configured the connection";
    }
};

// The window with the keyboard alone: it opens on its switch, and Enter
// switches Wi-Fi Direct on as a double click does (the wizard answered with
// Enter too); the Menu key and Shift+F10 open this computer's menu on the
// switch, whose Scan finds the devices; Tab reaches each device, the arrows
// move from one to the next, choosing it, and a device's menu connects it.
TEST_F(WiFiDirect, TheWindowIsWorkedWithTheKeysAlone)
{
    using shelltest::PressKey;
    TFormWiFiDirect &w = W();
    w.Show();
    ASSERT_TRUE(Activate(&w)) << "the window the keys go to";
    EXPECT_EQ(w.FocusedControl(), w.ImgWiFiDirectOff) << "the switch, the one thing to do while off";
    AnswerWizard(ACTION_ENABLE, [](TFormWiFiDirectSetting &wizard) { shelltest::PressKey(&wizard, Qt::Key_Return); });
    PressKey(&w, Qt::Key_Return);
    ASSERT_TRUE(Pump([&] { return w.m_bEnableWiFiDirect != 0; }));
    ASSERT_TRUE(Pump([&] { return w.FocusedControl() == w.ImgWiFiDirectOn; })) << "the focus stays on the switch";
    ASSERT_TRUE(Activate(&w)) << "back from the wizard";

    // This computer's menu, opened from the switch.
    PressKey(&w, Qt::Key_Menu);
    PressKey(&w, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(dialogs.menus.size(), 2u);
    std::vector<std::string> items;
    for (int i = 0; i < w.MyPopupMenu->Items->Count; ++i)
        if (!w.MyPopupMenu->Items->Items[i]->IsLine())
            items.push_back(w.MyPopupMenu->Items->Items[i]->Caption);
    for (const shelltest::RecordedDialogs::OpenedMenu &menu : dialogs.menus) {
        EXPECT_EQ(menu.name, "MyPopupMenu");
        EXPECT_EQ(menu.from, w.ImgWiFiDirectOn);
        EXPECT_EQ(menu.shown, items);
        for (TUIStrId item : {STR_WIFIDIRECT_SCAN, STR_WIFIDIRECT_OPEN_PROFILE, STR_WIFIDIRECT_ENABLE_AUTOGO})
            EXPECT_EQ(std::count(menu.shown.begin(), menu.shown.end(), UIStr(item)), 1) << UIStr(item);
    }
    dialogs.choose = UIStr(STR_WIFIDIRECT_SCAN);
    PressKey(&w, Qt::Key_Menu);
    ASSERT_TRUE(Pump([this] { return Device("Living Room TV") && Device("Phone"); })) << "Scan from the menu";

    // Tab reaches the devices; the arrows go from one to the next.
    std::vector<TControl *> reached;
    for (size_t press = 0; press <= w.TabStops().size(); ++press) {
        PressKey(&w, Qt::Key_Tab);
        reached.push_back(w.FocusedControl());
    }
    for (int p : {1, 2}) {
        ASSERT_TRUE(w.ImgDevice[p]->Visible);
        EXPECT_GE(std::count(reached.begin(), reached.end(), w.ImgDevice[p]), 1) << "Tab passes ImgDevice" << p;
    }
    while (w.FocusedControl() != w.ImgDevice[1] && reached.size() < 40) {
        PressKey(&w, Qt::Key_Tab);
        reached.push_back(w.FocusedControl());
    }
    ASSERT_EQ(w.FocusedControl(), w.ImgDevice[1]);
    EXPECT_EQ(Name(w.m_SeleteDeviceEntry), "Living Room TV") << "the focus chooses the device";
    PressKey(&w, Qt::Key_Right);
    EXPECT_EQ(w.FocusedControl(), w.ImgDevice[2]);
    EXPECT_EQ(Name(w.m_SeleteDeviceEntry), "Phone");
    EXPECT_EQ(std::string(w.lblMACAddress->Caption), "02-0C-43-71-00-02") << "and shows it";
    PressKey(&w, Qt::Key_Right);
    EXPECT_EQ(w.FocusedControl(), w.ImgDevice[2]) << "the last device";
    PressKey(&w, Qt::Key_Left);
    EXPECT_EQ(w.FocusedControl(), w.ImgDevice[1]);

    // The device's menu, from the keys; its Connect, the wizard answered
    // with the keys too.
    dialogs.choose.clear();
    PressKey(&w, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(dialogs.menus.back().name, "DevicePopupMenu");
    EXPECT_EQ(dialogs.menus.back().from, w.ImgDevice[1]);
    AnswerWizard(ACTION_CONNECT, [](TFormWiFiDirectSetting &wizard) {
        directtest::ChooseByKeys(&wizard, wizard.FrameWiFiDirectSettingWPS->rBtnPBC);
        EXPECT_TRUE(wizard.FrameWiFiDirectSettingWPS->rBtnPBC->Checked);
        shelltest::PressKey(&wizard, Qt::Key_Return);
    });
    dialogs.choose = UIStr(STR_WIFIDIRECT_CONNECT);
    PressKey(&w, Qt::Key_Menu);
    ASSERT_TRUE(Pump([&] {
        const _WIFI_DIRECT_TOPOPOGY *d = Device("Living Room TV");
        return d && d->bConnectToMe;
    })) << "connected from the device's menu";

    // This computer owns the group now: from its switch, Tab goes on to the
    // button of its information box, passing no device that would hide it.
    ASSERT_TRUE(Pump([&] { return (w.MyDeviceData.EntryStatus & ENTRYSTATUS_GOREADY) != 0; }));
    ASSERT_TRUE(Activate(&w));
    for (size_t press = 0; press <= w.TabStops().size() && w.FocusedControl() != w.ImgWiFiDirectOn; ++press)
        PressKey(&w, Qt::Key_Tab);
    ASSERT_EQ(w.FocusedControl(), w.ImgWiFiDirectOn);
    ASSERT_TRUE(w.BtnSetGOKey->Visible) << "this computer's information shows with its switch";
    const std::vector<TImage *> devices = w.ShownDevices();
    for (size_t press = 0; press <= w.TabStops().size() && w.FocusedControl() != w.BtnSetGOKey; ++press) {
        PressKey(&w, Qt::Key_Tab);
        ASSERT_EQ(std::count(devices.begin(), devices.end(), w.FocusedControl()), 0)
            << "a device on the way: " << w.FocusedControl()->Name();
    }
    EXPECT_EQ(w.FocusedControl(), w.BtnSetGOKey);
}

// This computer's menu, opened on the focused switch while a discovery runs,
// stays open while the driver reports the peers it found and the window
// draws them (rebuilding the menu); the choice made then acts, once.
TEST_F(WiFiDirect, TheSwitchsMenuStaysOpenThroughADiscoveryThatFindsPeers)
{
    QNWLAPI.bSupportWiFiDirectPersist = 1;
    ASSERT_NO_FATAL_FAILURE(SwitchOn());
    W().Show();
    ASSERT_TRUE(Activate(&W()));
    W().FocusByKey(W().ImgWiFiDirectOn);
    ASSERT_EQ(W().FocusedControl(), W().ImgWiFiDirectOn);
    BOOL persist = 0;
    QnCall(QNWLAPI.QNWL_QueryP2PPersistState, &persist);
    dialogs.choose = UIStr(persist ? STR_WIFIDIRECT_DISABLE_P2PPERSIST : STR_WIFIDIRECT_ENABLE_P2PPERSIST);
    size_t drawnWhileOpen = 0;
    dialogs.whileOpen = [&](TPopupMenu &) {
        EXPECT_TRUE(Pump([this] { return W().ShownDevices().size() >= 2; }))
            << "no peers drawn while the menu was open";
        drawnWhileOpen = W().ShownDevices().size();
    };
    W().OnScan(nullptr);
    const size_t mark = Mark();
    shelltest::PressKey(&W(), Qt::Key_Menu);
    dialogs.whileOpen = nullptr;
    ASSERT_EQ(dialogs.menus.size(), 1u);
    EXPECT_EQ(dialogs.menus[0].name, "MyPopupMenu");
    EXPECT_GE(drawnWhileOpen, 2u);
    EXPECT_EQ(Calls("QNWL_SetAndWriteP2PPersist(", mark).size(), 1u) << "the choice made while the peers came";
}

// A device's menu acts on the device it opened for, wherever the window's
// focus went while it was open (the focus chooses the device it lands on).
TEST_F(WiFiDirect, ADevicesMenuConnectsTheDeviceItOpenedFor)
{
    ASSERT_NO_FATAL_FAILURE(SwitchOn());
    ASSERT_NO_FATAL_FAILURE(Scan());
    W().Show();
    ASSERT_TRUE(Activate(&W()));
    ASSERT_TRUE(W().ImgDevice[1]->Visible && W().ImgDevice[2]->Visible);
    W().FocusByKey(W().ImgDevice[1]);
    ASSERT_EQ(Name(W().m_SeleteDeviceEntry), "Living Room TV");
    std::string wizardFor;
    AnswerWizard(ACTION_CONNECT, [&](TFormWiFiDirectSetting &wizard) {
        wizardFor = Name(W().m_SeleteDeviceEntry);
        wizard.ModalResult = mrCancel;
    });
    dialogs.choose = UIStr(STR_WIFIDIRECT_CONNECT);
    dialogs.whileOpen = [this](TPopupMenu &) { W().FocusByKey(W().ImgDevice[2]); };
    shelltest::PressKey(&W(), Qt::Key_Menu);
    dialogs.whileOpen = nullptr;
    ASSERT_EQ(dialogs.menus.size(), 1u);
    EXPECT_EQ(dialogs.menus[0].name, "DevicePopupMenu");
    EXPECT_EQ(Name(W().m_SeleteDeviceEntryForConnect), "Living Room TV");
    EXPECT_EQ(wizardFor, "Living Room TV") << "the wizard connects what the menu opened for";
}

TEST_F(WiFiDirect, SwitchingOnAsksTheNameAndSwitchingOffKeepsItOff)
{
    AnswerWizard(ACTION_ENABLE, [](TFormWiFiDirectSetting &wizard) {
        TFrameWiFiDirectSettingDeviceName &page = *wizard.FrameWiFiDirectSettingDeviceName;
        page.rGrpDeviceName->ItemIndex = 1;
        page.editDeviceName->Text = std::string(33, 'n');
        wizard.BtnWiFiDirectNextClick(nullptr); // refused: too long
        page.editDeviceName->Text = "Desk PC";
        wizard.BtnWiFiDirectNextClick(nullptr);
    });
    W().ImgWiFiDirectOffDblClick(nullptr);
    ASSERT_TRUE(Pump([this] { return W().m_bEnableWiFiDirect != 0; }));
    EXPECT_EQ(messages, std::vector<std::string>{UIStr(STR_DEVICE_NAME_LENGTH)});
    EXPECT_EQ(Name(W().MyDeviceData), "Desk PC");
    char stored[64] = {};
    QnCall(QNWLAPI.QNWL_ReadWiFiDirectDeviceName, stored);
    EXPECT_STREQ(stored, "Desk PC");
    EXPECT_TRUE(W().ImgWiFiDirectOn->Visible);
    EXPECT_FALSE(W().lblHintToEnable->Visible);

    W().ImgWiFiDirectOnDblClick(nullptr);
    EXPECT_FALSE(W().m_bEnableWiFiDirect);
    EXPECT_TRUE(W().ImgWiFiDirectOff->Visible);
    BOOL flag = 1;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &flag);
    EXPECT_EQ(flag, 0) << "switched off by the user: the stored flag is off";
}

TEST_F(WiFiDirect, DiscoveryDrawsThePeersOnTheRing)
{
    ASSERT_NO_FATAL_FAILURE(SwitchOn());
    ASSERT_NO_FATAL_FAILURE(Scan());
    EXPECT_FALSE(W().MyPopupMenu->Items->Items[0]->Enabled) << "no second scan within five seconds";
    // Two devices start at ring position 1.
    EXPECT_EQ(W().m_nIndexInVecForDevice0, -1);
    EXPECT_FALSE(W().ImgDevice[0]->Visible);
    EXPECT_TRUE(W().ImgDevice[1]->Visible);
    EXPECT_TRUE(W().ImgDevice[2]->Visible);
    std::vector<std::string> labels;
    for (TLabel *l : W().lblDevice)
        if (l->Visible)
            labels.push_back(l->Caption);
    EXPECT_EQ(labels, (std::vector<std::string>{"Living R..", "Phone"}));
    EXPECT_EQ(W().ImgDevice[1]->PopupMenu, W().DevicePopupMenu);

    W().DeviceMouseDown(1, mbLeft, 3, 3);
    EXPECT_EQ(std::string(W().lblMACAddress->Caption), "02-0C-43-71-00-01");
    EXPECT_EQ(std::string(W().lblPreSharedKey->Caption), UIStr(STR_WIFIDIRECT_CLIENT));
}

// The window, on with the devices of an earlier scan drawn, opens on the
// first of them, and the focus stays with that device through every refresh
// from the world: the scan the window starts as it opens (which finds the
// same devices again one by one), a device arriving, others leaving and
// coming back while its picture changes place. Once it leaves itself, the
// focus stays on no control: no refresh puts it on a device, not even the
// same one found again.
class WiFiDirectFocus : public WiFiDirect {
protected:
    void SetUp() override
    {
        // Slow enough that the program's loop runs between two findings.
        timing = "DiscoverMs=80\nGroupMs=20\nWpsStepMs=5\nWpsHoldMs=50\n";
        WiFiDirect::SetUp();
    }

    // The device whose picture has the window's focus, by name; else what has it.
    std::string FocusedDevice()
    {
        const TControl *focused = W().FocusedControl();
        if (!focused)
            return "no control";
        for (int p = 0; p < TFormWiFiDirect::kRing + TFormWiFiDirect::kSub; ++p) {
            const TImage *picture =
                p < TFormWiFiDirect::kRing ? W().ImgDevice[p] : W().ImgDeviceSub[p - TFormWiFiDirect::kRing];
            if (picture == focused) {
                const _DEVICE_ENTRY *entry = W().EntryAt(p);
                return entry ? Name(*entry) : "an empty picture";
            }
        }
        return focused->Name();
    }

    // Lets the program run until `done`, noting where the focus is at every turn.
    bool RunNoting(const std::function<bool()> &done)
    {
        return Pump([&] {
            Note();
            return done();
        });
    }
    void Note()
    {
        const std::string now = FocusedDevice();
        if (seen.empty() || seen.back() != now)
            seen.push_back(now);
    }
    std::vector<std::string> Drawn()
    {
        std::vector<std::string> names;
        for (int p = 0; p < TFormWiFiDirect::kRing; ++p)
            if (const _DEVICE_ENTRY *e = W().EntryAt(p); e && W().ImgDevice[p]->Visible)
                names.push_back(Name(*e));
        return names;
    }
    // The devices the last scan started from `mark` on has found so far.
    size_t FoundByTheScan(size_t mark)
    {
        const std::vector<std::string> lines = Journal();
        size_t found = 0;
        bool started = false;
        for (size_t i = mark; i < lines.size(); ++i) {
            if (lines[i] == "QNWL_QueryWifiDirectStatus event " + std::to_string(WIFIDIRECTEVENT_DISCOVERY_START)) {
                started = true;
                found = 0;
            } else if (started && lines[i] == "QNWL_QueryWifiDirectStatus event " +
                                                  std::to_string(WIFIDIRECTEVENT_STATUS_UPDATE_DISCOVERY)) {
                ++found;
            }
        }
        return found;
    }

    std::vector<std::string> seen;
};

TEST_F(WiFiDirectFocus, TheWindowOpensOnADeviceAndRefreshesNeverMoveItsFocus)
{
    ASSERT_NO_FATAL_FAILURE(SwitchOn());
    ASSERT_NO_FATAL_FAILURE(Scan());
    // The scan's time is up, as its timer says: the window scans as it opens.
    W().TimerDisableScanTimer(nullptr);
    ASSERT_EQ(Drawn(), (std::vector<std::string>{"Living Room TV", "Phone"}));

    size_t mark = Mark();
    bool noting = true;
    Watch(5ms, [&] {
        if (noting)
            Note();
    });
    W().Show();
    ASSERT_TRUE(Activate(&W()));
    Note();
    ASSERT_EQ(seen, std::vector<std::string>{"Living Room TV"}) << "where the window opens";
    EXPECT_FALSE(W().FocusedControl()->NeverFirstFocus);

    // The scan it started as it opened finds both again: the focus never
    // leaves the television meanwhile.
    ASSERT_TRUE(RunNoting([&] { return FoundByTheScan(mark) == 2 && Drawn().size() == 2; }))
        << "the scan as the window opens never found both again";
    noting = false;
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"Living Room TV", "Phone"}));
    EXPECT_EQ(seen, std::vector<std::string>{"Living Room TV"}) << "through the scan as the window opens";

    // A device arrives while a scan listens, others leave and one comes
    // back: the television's picture moves as they do, the focus with it.
    const auto settled = [&](const std::vector<std::string> &drawn, const char *step) {
        ASSERT_TRUE(Pump([&] { return Drawn() == drawn; })) << step << ": " << testing::PrintToString(Drawn());
        EXPECT_EQ(FocusedDevice(), "Living Room TV") << step;
    };
    ASSERT_EQ(Ctl({"p2p", "add", "Printer", "Name=Office Printer", "MAC=02:0C:43:71:00:03", "Type=3-0050F204-1",
                   "ConfigMethods=PBC"}),
              "ok\n");
    W().OnScan(nullptr);
    settled({"Living Room TV", "Phone", "Office Printer"}, "the printer arrived");
    ASSERT_FALSE(Ctl({"p2p", "set", "Phone", "Present=0"}).empty());
    settled({"Living Room TV", "Office Printer"}, "the phone left");
    ASSERT_FALSE(Ctl({"p2p", "set", "Printer", "Present=0"}).empty());
    settled({"Living Room TV"}, "the printer left");
    ASSERT_FALSE(Ctl({"p2p", "set", "Phone", "Present=1"}).empty());
    W().OnScan(nullptr);
    settled({"Living Room TV", "Phone"}, "the phone came back");

    // The television leaves: no device takes the focus, neither then nor
    // when the television is found again.
    ASSERT_FALSE(Ctl({"p2p", "set", "TV", "Present=0"}).empty());
    ASSERT_TRUE(Pump([&] { return Drawn() == std::vector<std::string>{"Phone"}; }));
    EXPECT_EQ(FocusedDevice(), "no control");
    ASSERT_FALSE(Ctl({"p2p", "set", "TV", "Present=1"}).empty());
    mark = Mark();
    W().OnScan(nullptr);
    ASSERT_TRUE(Pump([&] { return FoundByTheScan(mark) == 2 && Drawn().size() == 2; }))
        << "the television never came back";
    EXPECT_EQ(FocusedDevice(), "no control");
    // The scan's time running out drops nothing it found again.
    W().TimerDisableScanTimer(nullptr);
    EXPECT_EQ(Drawn().size(), 2u);
}

// An SSID made for a group of this computer's own: "DIRECT-", two random
// characters and the adapter's vendor postfix, cut to the 32 bytes an SSID
// holds without splitting a character of the postfix.
TEST_F(WiFiDirect, AGeneratedSsidKeepsWholeCharactersOfThePostfix)
{
    struct Postfix {
        const char *vendor;
        const char *kept; // after "DIRECT-" and the two characters
    };
    const Postfix cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", "ABCDEFGHIJKLMNOPQRSTUVW"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"\xE6\x9D\xB1\xE4\xBA\xAC\xE6\x9D\xB1\xE4\xBA\xAC\xE6\x9D\xB1\xE4\xBA\xAC\xE6\x9D\xB1\xE4\xBA\xAC",
         "\xE6\x9D\xB1\xE4\xBA\xAC\xE6\x9D\xB1\xE4\xBA\xAC\xE6\x9D\xB1\xE4\xBA\xAC\xE6\x9D\xB1"},
        {"x\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7",
         "x\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7"},
    };
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    wizard.m_enumActionTpye = ACTION_AUTONOMOUSGO;
    for (const Postfix &c : cases) {
        SCOPED_TRACE(c.vendor);
        W().m_strVenderSSID = c.vendor;
        const std::string ssid = wizard.GetOrGenerateSSID();
        ASSERT_EQ(ssid.rfind("DIRECT-", 0), 0u) << ssid;
        ASSERT_GE(ssid.size(), 9u);
        EXPECT_EQ(ssid.substr(9), c.kept);
    }
}

TEST_F(WiFiDirect, PeersConnectByPushButtonAndByPinAndOneIsDisconnected)
{
    ASSERT_NO_FATAL_FAILURE(SwitchOn());
    ASSERT_NO_FATAL_FAILURE(Scan());
    // The TV's intent is lower: this computer owns the group.
    ASSERT_NO_FATAL_FAILURE(Connect("Living Room TV", &TFrameWiFiDirectSettingWPS::rBtnPBC));
    ASSERT_TRUE(Pump([this] { return W().m_WiFiDirectQnstatus == static_cast<int>(QnStatus_Connected); }));
    EXPECT_EQ(W().m_ulMyRule, WIFI_DIRECT_IS_GO);
    EXPECT_EQ(Ip(W().MyDeviceData.IpAddrs), "127.0.49.1");
    // The peer's address comes with a later group update.
    EXPECT_TRUE(
        Pump([this] { return Device("Living Room TV") && Ip(Device("Living Room TV")->IpAddrs) == "127.0.49.10"; }));
    ASSERT_TRUE(Pump([this] { return W().m_strMyWiFiDirectIPAddress == "127.0.49.1"; }));

    // The group update shows the group only: the next scan finds the phone.
    Scan();
    // The phone types the PIN this computer shows.
    ASSERT_NO_FATAL_FAILURE(Connect("Phone", &TFrameWiFiDirectSettingWPS::rBtnPIN_RegSpec));
    EXPECT_TRUE(Pump([this] { return W().m_nNumOfMyGroup == 3; }));
    EXPECT_TRUE(Pump([this] { return Device("Phone") && Ip(Device("Phone")->IpAddrs) == "127.0.49.11"; }));
    const std::vector<std::string> pins = Calls("QNWL_SetWifiDirectWpseConfig(");
    for (const std::string &line : pins)
        EXPECT_EQ(line.find(std::to_string(FormWiFiDirectSetting->m_lDefPin)), std::string::npos) << line;

    Select("Phone");
    W().OnDisconnectDevice(nullptr);
    EXPECT_EQ(messages.back(), ReplaceEveryS(UIStr(STR_MSG_CONFIRM_DISCONNECT), "Phone"));
    ASSERT_TRUE(Pump([this] { return Device("Phone") == nullptr || !Device("Phone")->bConnectToMe; }));
    EXPECT_EQ(W().m_nNumOfMyGroup, 2);
    EXPECT_TRUE(Device("Living Room TV")->bConnectToMe);
}

// Connect from the Wi-Fi Display window names the device by its address.
// One that cannot be connected is said, with why, and nothing is asked of
// the driver: one the last scan did not find (an address written with
// hyphens finds nothing), a member of another group, and an owner of a
// group while this computer owns one.
TEST_F(WiFiDirect, AWiFiDisplayConnectThatCannotBeMadeSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(SwitchOn());
    ASSERT_EQ(Ctl({"p2p", "add", "Camera", "Name=Travel Camera", "MAC=02:0C:43:71:00:04", "Type=4-0050F204-1",
                   "ConfigMethods=PBC"}),
              "ok\n");
    ASSERT_EQ(Ctl({"p2p", "add", "Printer", "Name=Office Printer", "MAC=02:0C:43:71:00:03", "Type=3-0050F204-1",
                   "ConfigMethods=PBC", "GO=1", "Members=Camera"}),
              "ok\n");
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_NO_FATAL_FAILURE(Connect("Living Room TV", &TFrameWiFiDirectSettingWPS::rBtnPBC));
    ASSERT_TRUE(Pump([this] { return W().m_WiFiDirectQnstatus == static_cast<int>(QnStatus_Connected); }));
    W().OnScan(nullptr);
    ASSERT_TRUE(Pump([this] { return Device("Office Printer") && Device("Phone"); }));

    struct Case {
        const char *name;
        const char *mac;
        const char *message;
    };
    for (const Case &c : {Case{"Somebody", "02:0C:43:71:00:99", TFormWiFiDirect::kNotFoundMessage},
                          Case{"Phone", "02-0C-43-71-00-02", TFormWiFiDirect::kNotFoundMessage},
                          Case{"Travel Camera", "02:0C:43:71:00:04", TFormWiFiDirect::kInAnotherGroupMessage},
                          Case{"Office Printer", "02:0C:43:71:00:03", TFormWiFiDirect::kOwnsAGroupMessage}}) {
        SCOPED_TRACE(c.mac);
        messages.clear();
        const size_t mark = Mark();
        W().WiFiDisplayConnectDevice(c.name, c.mac);
        EXPECT_EQ(messages, std::vector<std::string>{ReplaceEveryS(c.message, c.name)});
        EXPECT_TRUE(Calls("QNWL_SetWifiDirectWpseConfig(", mark).empty());
        EXPECT_FALSE(FormWiFiDirectSetting->Visible);
    }
}

// Where the connection is when the peer goes out of range: the journal line
// that shows it got there, and the timing that holds it there.
struct VanishCase {
    const char *name;
    const char *reached;
    const char *timing;
};
void PrintTo(const VanishCase &c, std::ostream *os)
{
    *os << c.name;
}

class PeerVanishes : public WiFiDirect, public ::testing::WithParamInterface<VanishCase> {
protected:
    void SetUp() override
    {
        timing = GetParam().timing;
        WiFiDirect::SetUp();
    }
};

TEST_P(PeerVanishes, AConnectionWhosePeerGoesEndsWithAFailureBeforeItsProgressRunsOut)
{
    const VanishCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(SwitchOn());
    ASSERT_NO_FATAL_FAILURE(Scan());
    // The peer goes while the progress box shows, from inside its loop.
    bool gone = false;
    size_t mark = 0;
    Watch(10ms, [&] {
        if (gone || !FormProgressMsg->Visible || Calls(c.reached, mark).empty())
            return;
        gone = true;
        loopDuringSimCtl = false;
        EXPECT_EQ(SimCtl({"p2p", "set", "TV", "Present=0"}), 0);
        loopDuringSimCtl = true;
    });
    mark = Mark();
    ASSERT_NO_FATAL_FAILURE(StartConnecting("Living Room TV", &TFrameWiFiDirectSettingWPS::rBtnPBC));
    // The progress runs for two minutes; the failure comes well before.
    ASSERT_TRUE(Pump([&] { return !messages.empty(); }, 30s));
    EXPECT_TRUE(gone);
    EXPECT_EQ(messages, std::vector<std::string>{UIStr(STR_MSG_ERRCODE_CANTFIND)});
    EXPECT_FALSE(FormProgressMsg->Visible);
    EXPECT_FALSE(W().TimerShowProgressBar->Enabled);
    EXPECT_NE(W().m_WiFiDirectQnstatus, static_cast<int>(QnStatus_Connected));
    EXPECT_TRUE(Pump([this] { return Device("Living Room TV") == nullptr; })) << "out of range, off the ring";
}

INSTANTIATE_TEST_SUITE_P(Steps, PeerVanishes,
                         ::testing::Values(VanishCase{"WhileNegotiating", "QNWL_SetWifiDirectWpseConfig(",
                                                      "DiscoverMs=20\nGroupMs=60000\n"},
                                           VanishCase{"DuringTheWpsExchange", "QNWL_SetWPSMode(",
                                                      "DiscoverMs=20\nGroupMs=20\nWpsStepMs=60000\n"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WiFiDirect, AfterTheAdapterIsUnpluggedAndPluggedTheWindowShowsNoGroup)
{
    ASSERT_NO_FATAL_FAILURE(SwitchOn());
    ASSERT_NO_FATAL_FAILURE(Scan());
    // The phone's intent is higher: this computer joins its group.
    ASSERT_NO_FATAL_FAILURE(Connect("Phone", &TFrameWiFiDirectSettingWPS::rBtnPIN_RegSpec));
    ASSERT_TRUE(Pump([this] { return W().m_WiFiDirectQnstatus == static_cast<int>(QnStatus_Connected); }));
    // This computer's picture clicked: its group and address.
    W().ImgWiFiDirectOnClick(nullptr);
    ASSERT_TRUE(W().lblSSID->Visible);
    ASSERT_NE(std::string(W().lblSSID->Caption), "");

    ASSERT_FALSE(Ctl({"unplug"}).empty());
    ASSERT_TRUE(Pump([] { return FormMain->m_bPreStatusDeviceExist == 0; }));
    const size_t mark = Mark();
    ASSERT_FALSE(Ctl({"plug"}).empty());
    ASSERT_TRUE(Pump([] { return FormMain->m_bPreStatusDeviceExist == 1; }));
    ASSERT_TRUE(Pump([&] { return !Calls("QNWL_SetWifiDirectWpseConfig({mode=1,", mark).empty(); }))
        << "the stored flag switches it on again";
    EXPECT_TRUE(W().m_bEnableWiFiDirect);

    EXPECT_NE(Ctl({"p2p", "status"}).find("role=none"), std::string::npos) << Ctl({"p2p", "status"});
    EXPECT_EQ(W().m_ulMyRule, WIFI_DIRECT_IS_DEVICE);
    EXPECT_EQ(W().m_nNumOfMyGroup, 0);
    EXPECT_NE(W().m_WiFiDirectQnstatus, static_cast<int>(QnStatus_Connected));
    EXPECT_FALSE(W().lblSSID->Visible);
    EXPECT_EQ(std::string(W().lblSSID->Caption), "");
    EXPECT_EQ(std::string(W().lblPreSharedKey->Caption), UIStr(STR_WIFIDIRECT_CLIENT)) << "its role, not an address";
    for (const _WIFI_DIRECT_TOPOPOGY &t : W().m_vecTopology)
        EXPECT_FALSE(t.bConnectToMe) << Name(t);
    for (TImage *image : W().ImgDevice)
        EXPECT_FALSE(image->Visible);
}

TEST_F(WiFiDirect, AnAutonomousGroupTakesInAPeerThatAsksFromTheBalloon)
{
    SwitchOn();
    AnswerWizard(ACTION_AUTONOMOUSGO, [](TFormWiFiDirectSetting &wizard) { wizard.BtnWiFiDirectNextClick(nullptr); });
    W().OnAutonomousGO(nullptr);
    ASSERT_TRUE(W().m_bEnableAutonomousGO);
    ASSERT_TRUE(Pump([this] { return (W().MyDeviceData.EntryStatus & ENTRYSTATUS_GOREADY) != 0; }));
    EXPECT_EQ(W().m_ulMyRule, WIFI_DIRECT_IS_GO);
    EXPECT_TRUE(W().BtnSetGOKey->Visible);
    EXPECT_GE(FindPopupMenuItem(W().MyPopupMenu, UIStr(STR_WIFIDIRECT_DISCONNECT).c_str()), 0);

    AnswerWizard(ACTION_WPS, [](TFormWiFiDirectSetting &wizard) {
        wizard.FrameWiFiDirectSettingWPS->rBtnPBC->Checked = true;
        wizard.BtnWiFiDirectNextClick(nullptr);
    });
    TTrayIcon *tray = QnNotifyIcon(FormMain->Handle, TFormMain::TRAY_ICON_ID);
    ASSERT_NE(tray, nullptr);
    const int shown = tray->BalloonShowCount();
    ASSERT_EQ(SimCtl({"p2p", "request", "TV"}), 0);
    ASSERT_TRUE(Pump([&] { return tray->BalloonShowCount() > shown; }));
    EXPECT_EQ(std::string(tray->BalloonTitle), UIStr(STR_TRAY_WIFIDIRECT_MSG_TITLE));
    EXPECT_NE(std::string(tray->BalloonHint).find("Living Room TV"), std::string::npos);
    ASSERT_TRUE(Pump([this] {
        const _WIFI_DIRECT_TOPOPOGY *tv = Device("Living Room TV");
        return tv && tv->bConnectToMe;
    }));
}

// The autonomous group the user started, on a key and channel of the user's
// own, is taken off the air by the radio switch, an unplugged adapter, a
// sleep with the switch off and the end of the program; each time it comes
// back as the user set it up, its DHCP server kept on, and the window shows
// what the driver has: no group while it is off the air (the menu offers to
// start one), the group and this computer's address once it is back.
class WiFiDirectAutonomousGroup : public WiFiDirect {
protected:
    // Starts the group through the switch's menu and the wizard.
    void StartGroup(const std::string &key, const std::string &channel)
    {
        AnswerWizard(ACTION_AUTONOMOUSGO, [key, channel](TFormWiFiDirectSetting &wizard) {
            TFrameWiFiDirectSettingAutonomousGO &page = *wizard.FrameWiFiDirectSettingAutonomousGO;
            page.editlPreshedKey->Text = key;
            TComboBox *channels = page.cboxOperatingChannel;
            const int count = channels->Items->Count;
            for (int i = 0; i < count; ++i)
                if (std::string(channels->Items->Strings[i]) == channel)
                    channels->ItemIndex = i;
            wizard.BtnWiFiDirectNextClick(nullptr);
        });
        W().OnAutonomousGO(nullptr);
        ASSERT_TRUE(W().m_bOK) << "the wizard started the group";
    }

    std::string Status() { return Ctl({"p2p", "status"}); }
    // The switch off, as the program sees it.
    void RadioOff()
    {
        ASSERT_FALSE(Ctl({"radio", "off"}).empty());
        ASSERT_TRUE(Pump([] { return !FormMain->m_bRadio; })) << "the radio seen off";
    }
    bool DriverOwnsGroup(const std::string &channel)
    {
        const std::string st = Status();
        return st.find("role=owner") != std::string::npos && st.find("autonomous=1") != std::string::npos &&
               st.find(" channel=" + channel + " key=default dhcp=on") != std::string::npos;
    }
    bool MenuOffers(TUIStrId caption) { return FindPopupMenuItem(W().MyPopupMenu, UIStr(caption).c_str()) >= 0; }

    // The window as the driver has it: the group on the air or none.
    void ExpectWindowShowsGroup(const std::string &ssid)
    {
        W().ImgWiFiDirectOnClick(nullptr);
        EXPECT_TRUE(MenuOffers(STR_WIFIDIRECT_DISCONNECT));
        EXPECT_FALSE(MenuOffers(STR_WIFIDIRECT_ENABLE_AUTOGO));
        EXPECT_TRUE(W().lblSSID->Visible);
        EXPECT_EQ(std::string(W().lblSSID->Caption), ssid);
        EXPECT_EQ(std::string(W().lblPreSharedKey->Caption), "127.0.49.1");
    }
    void ExpectWindowShowsNoGroup()
    {
        W().ImgWiFiDirectOnClick(nullptr);
        EXPECT_TRUE(MenuOffers(STR_WIFIDIRECT_ENABLE_AUTOGO));
        EXPECT_FALSE(MenuOffers(STR_WIFIDIRECT_DISCONNECT));
        EXPECT_FALSE(W().lblSSID->Visible);
        EXPECT_NE(std::string(W().lblPreSharedKey->Caption), "0.0.0.0");
    }

    std::string StoredText(const char *name)
    {
        HKEY key = nullptr;
        std::string text(128, '\0');
        DWORD size = static_cast<DWORD>(text.size()), type = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quenor\\QnWLAPI", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {};
        const bool read =
            RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(text.data()), &size) == ERROR_SUCCESS;
        RegCloseKey(key);
        return read ? std::string(text.c_str()) : std::string();
    }
    DWORD StoredNumber(const char *name)
    {
        HKEY key = nullptr;
        DWORD value = 0, size = sizeof value, type = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quenor\\QnWLAPI", 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size);
            RegCloseKey(key);
        }
        return value;
    }
};

TEST_F(WiFiDirectAutonomousGroup, ComesBackAsTheUserSetItUpAndTheWindowShowsWhatTheDriverHas)
{
    ASSERT_NO_FATAL_FAILURE(SwitchOn());
    ASSERT_NO_FATAL_FAILURE(StartGroup("attic-group-key", "13"));
    ASSERT_TRUE(Pump([this] { return DriverOwnsGroup("13"); })) << Status();
    ASSERT_TRUE(Pump([this] { return (W().MyDeviceData.EntryStatus & ENTRYSTATUS_GOREADY) != 0; }));
    const std::string ssid = W().m_strGroupSSID;
    ASSERT_FALSE(ssid.empty());
    ExpectWindowShowsGroup(ssid);
    ASSERT_EQ(StoredNumber("DhcpServer"), 1u);
    ASSERT_EQ(StoredText("WiFiDirectDefaultPSK"), "attic-group-key");

    const auto restart = [this](const std::string &adapterKeys) {
        Application->DestroyForms();
        adapter = adapterKeys;
        Begin();
    };
    const auto on = [this] { ASSERT_FALSE(Ctl({"radio", "on"}).empty()); };
    const struct {
        const char *name;
        std::function<void()> off; // takes the group off the air, or nothing
        std::function<void()> back;
    } sequences[] = {
        {"the switch off and on", [this] { RadioOff(); }, on},
        {"an unplug and a plug", [this] { ASSERT_FALSE(Ctl({"unplug"}).empty()); },
         [this] { ASSERT_FALSE(Ctl({"plug"}).empty()); }},
        {"a sleep with the switch off",
         [this] {
             ASSERT_FALSE(Ctl({"suspend"}).empty());
             RadioOff();
             ASSERT_FALSE(Ctl({"resume"}).empty());
         },
         on},
        {"a restart", nullptr, [&] { restart(""); }},
        {"a start with the switch off", [&] { restart("HardwareRadio=0\n"); }, on},
    };
    for (const auto &seq : sequences) {
        SCOPED_TRACE(seq.name);
        const size_t mark = Mark();
        if (seq.off) {
            seq.off();
            ASSERT_TRUE(Pump([this] { return Status().find("role=none") != std::string::npos; })) << Status();
            // Off the air: a window that still has Wi-Fi Direct on has no group either.
            ASSERT_TRUE(Pump(
                [this] { return !W().m_bEnableWiFiDirect || !(W().MyDeviceData.EntryStatus & ENTRYSTATUS_GOREADY); }));
            if (W().m_bEnableWiFiDirect)
                ExpectWindowShowsNoGroup();
        }
        seq.back();
        ASSERT_TRUE(Pump([this] { return DriverOwnsGroup("13"); })) << Status();
        ASSERT_TRUE(Pump([this] { return (W().MyDeviceData.EntryStatus & ENTRYSTATUS_GOREADY) != 0; }));
        EXPECT_NE(Status().find("ssid=\"" + ssid + "\""), std::string::npos) << Status();
        ExpectWindowShowsGroup(ssid);
        for (const std::string &call : Calls("QNWL_DisableDhcpServer(", mark))
            ADD_FAILURE() << "the user's DHCP server was switched off: " << call;
        EXPECT_EQ(StoredNumber("DhcpServer"), 1u);
    }

    // The wizard offers the user's key and channel again once the group is
    // left; left, it stays off the air through the switch.
    W().OnAutonomousGO(nullptr);
    ASSERT_TRUE(Pump([this] { return Status().find("role=none") != std::string::npos; })) << Status();
    AnswerWizard(ACTION_AUTONOMOUSGO, [](TFormWiFiDirectSetting &wizard) {
        TFrameWiFiDirectSettingAutonomousGO &page = *wizard.FrameWiFiDirectSettingAutonomousGO;
        EXPECT_EQ(std::string(page.editlPreshedKey->Text), "attic-group-key");
        EXPECT_EQ(std::string(page.cboxOperatingChannel->Text), "13");
        wizard.BtnWiFiDirectCancelClick(nullptr);
    });
    W().OnAutonomousGO(nullptr);
    EXPECT_FALSE(W().m_bOK);
    const size_t mark = Mark();
    RadioOff();
    ASSERT_FALSE(Ctl({"radio", "on"}).empty());
    ASSERT_TRUE(Pump([&] { return !Calls("QNWL_SetWifiDirectWpseConfig({mode=1,", mark).empty(); }));
    Settle(300ms);
    EXPECT_NE(Status().find("role=none"), std::string::npos) << Status();
}

// A group the driver no longer takes (its channel 13 ruled out by the region
// the user chose since, 0, which ends at 11) stays off the air, a balloon says so, and the window
// offers to start one.
TEST_F(WiFiDirectAutonomousGroup, OneTheDriverRefusesIsSaidInABalloon)
{
    ASSERT_NO_FATAL_FAILURE(SwitchOn());
    ASSERT_NO_FATAL_FAILURE(StartGroup("attic-group-key", "13"));
    ASSERT_TRUE(Pump([this] { return DriverOwnsGroup("13"); })) << Status();
    ADVANCE_CONFIG_DATA config{};
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_ReadAdvanceCfgData, &config), 1);
    config.CountryRegion = 0;
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_WriteAdvanceCfgData, config), 1);

    TTrayIcon *tray = QnNotifyIcon(FormMain->Handle, TFormMain::TRAY_ICON_ID);
    ASSERT_NE(tray, nullptr);
    const int shown = tray->BalloonShowCount();
    RadioOff();
    ASSERT_FALSE(Ctl({"radio", "on"}).empty());
    ASSERT_TRUE(Pump([&] { return tray->BalloonShowCount() > shown; }));
    EXPECT_EQ(std::string(tray->BalloonHint), TFormWiFiDirect::kGroupNotBackMessage);
    EXPECT_NE(Status().find("role=none"), std::string::npos) << Status();
    ExpectWindowShowsNoGroup();
}

// The radio off and on again sooner than the program's radio poll sees it
// (the driver's events tell it that the group went), bouncing, and slowly:
// the group is back on the air as the user set it up each time, the window
// shows it, and nothing stored changes.
class WiFiDirectGroupThroughTheSwitch : public WiFiDirectAutonomousGroup,
                                        public ::testing::WithParamInterface<directtest::RadioBlip> {};

TEST_P(WiFiDirectGroupThroughTheSwitch, ComesBackAsItWasAndStoresNothing)
{
    ASSERT_NO_FATAL_FAILURE(SwitchOn());
    ASSERT_NO_FATAL_FAILURE(StartGroup("attic-group-key", "13"));
    ASSERT_TRUE(Pump([this] { return DriverOwnsGroup("13"); })) << Status();
    ASSERT_TRUE(Pump([this] { return (W().MyDeviceData.EntryStatus & ENTRYSTATUS_GOREADY) != 0; }));
    const std::string ssid = W().m_strGroupSSID;
    ASSERT_NO_FATAL_FAILURE(ExpectWindowShowsGroup(ssid));
    const shelltest::StoreSnapshot stored;
    const size_t mark = Mark();

    // The poll has just looked: the next look is a second away.
    FormMain->TimerRadioStatus->Enabled = false;
    FormMain->TimerRadioStatus->Enabled = true;
    directtest::MoveTheSwitch(
        GetParam(),
        [this](const std::string &to) {
            ASSERT_FALSE(Ctl({"radio", to}).empty());
        },
        [this](std::chrono::milliseconds time) { Settle(time); },
        [this] { ASSERT_TRUE(Pump([] { return !FormMain->m_bRadio; })) << "the radio seen off"; });

    ASSERT_TRUE(Pump([this] { return DriverOwnsGroup("13"); })) << Status();
    ASSERT_TRUE(Pump([this] { return (W().MyDeviceData.EntryStatus & ENTRYSTATUS_GOREADY) != 0; }));
    EXPECT_NE(Status().find("ssid=\"" + ssid + "\""), std::string::npos) << Status();
    ExpectWindowShowsGroup(ssid);
    for (const std::string &call : Calls("QNWL_DisableDhcpServer(", mark))
        ADD_FAILURE() << "the user's DHCP server was switched off: " << call;
    EXPECT_EQ(stored.Changes(), "");
}

INSTANTIATE_TEST_SUITE_P(Blips, WiFiDirectGroupThroughTheSwitch, ::testing::ValuesIn(directtest::kRadioBlips),
                         testsupport::CaseName{});

// The switch's menu opened as early as the window allows, again and again,
// in a program started with the radio off as a kill left it (Wi-Fi Direct
// and persistent groups on), while the radio comes on and the start-up
// switches Wi-Fi Direct on: each menu stays open a moment, as a user reads
// it, while the window rebuilds it, and then its item is chosen. What the
// window rebuilt away is not run; nothing is run through a dead item (the
// sanitizer builds see each).
class WiFiDirectEarlyMenus : public WiFiDirect {
protected:
    void SetUp() override
    {
        adapter = "HardwareRadio=0\n";
        ProgramTest::SetUp();
        StoreNumber("WiFiDirectFlag", 1);
        StoreNumber("P2PPersist", 1);
        QNWLAPI.bSupportWiFiDirectPersist = 1;
    }
    void StoreNumber(const char *name, DWORD value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quenor\\QnWLAPI", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
        RegCloseKey(key);
    }

    // Holds each menu open while the program's loop runs, then chooses the
    // item shown under `choose`, as the user saw it.
    struct SlowReader : shelltest::RecordedDialogs {
        std::chrono::milliseconds open{40};
        std::string choose;
        int opened = 0;
        TMenuItem *PopupMenu(TPopupMenu &menu, int, int) override
        {
            ++opened;
            TMenuItem *seen = nullptr;
            for (int i = 0; i < menu.Items->Count; ++i)
                if (std::string(menu.Items->Items[i]->Caption) == choose)
                    seen = menu.Items->Items[i];
            const auto until = std::chrono::steady_clock::now() + open;
            while (std::chrono::steady_clock::now() < until)
                Application->ProcessMessages();
            return seen;
        }
    } reader;
};

TEST_F(WiFiDirectEarlyMenus, TheSwitchsMenuOpenedWhileTheStartUpRebuildsItRunsOnlyWhatIsThere)
{
    Begin();
    SetDialogHook(&reader);
    W().Show();
    const auto openMenus = [this](int times, const std::string &choose) {
        reader.choose = choose;
        for (int i = 0; i < times; ++i) {
            // A right click on the switch, as the mouse gives it; the Menu key otherwise.
            if (W().ImgWiFiDirectOn->Visible) {
                W().ImgWiFiDirectOnMouseDown(W().ImgWiFiDirectOn, mbRight, {}, 5, 5);
                W().MyPopupMenu->PopupComponent = W().ImgWiFiDirectOn;
                W().MyPopupMenu->Popup(W().Left + 40, W().Top + 210);
            } else {
                W().ImgWiFiDirectOff->PopupByKey();
                Application->ProcessMessages();
            }
        }
    };
    openMenus(5, UIStr(STR_WIFIDIRECT_SCAN));
    ASSERT_FALSE(Ctl({"radio", "on"}).empty());
    // Through the start-up that switches Wi-Fi Direct on and rebuilds the menu.
    openMenus(40, UIStr(STR_WIFIDIRECT_DISABLE_P2PPERSIST));
    ASSERT_TRUE(Pump([this] { return W().m_bEnableWiFiDirect != 0; }));
    openMenus(10, UIStr(STR_WIFIDIRECT_SCAN));
    EXPECT_GT(reader.opened, 0);
    SetDialogHook(&dialogs);
}

TEST_F(WiFiDirect, APersistentGroupIsRejoinedAfterARestart)
{
    QNWLAPI.bSupportWiFiDirectPersist = 1;
    SwitchOn();
    BOOL persist = 0;
    QnCall(QNWLAPI.QNWL_QueryP2PPersistState, &persist);
    if (!persist)
        W().OnP2PPersistEnableDisable(nullptr);
    Scan();
    // The phone's intent is higher: this computer joins its group.
    ASSERT_NO_FATAL_FAILURE(Connect("Phone", &TFrameWiFiDirectSettingWPS::rBtnPIN_RegSpec));
    EXPECT_EQ(W().m_ulMyRule, WIFI_DIRECT_IS_CLIENT);
    char active[128] = {};
    QnCall(QNWLAPI.QNWL_ReadActiveWifiDirectWpseProfileName, active);
    ASSERT_STRNE(active, "") << "the group was stored";

    Application->DestroyForms();
    Begin();
    QNWLAPI.bSupportP2PAutoReconnect = 1;
    ASSERT_TRUE(Pump([this] { return W().m_bEnableWiFiDirect != 0; })) << "the stored flag switches it on";
    const size_t mark = Mark();
    W().OnScan(nullptr);
    ASSERT_TRUE(Pump([&] { return !Calls("QNWL_DisConnectWifiDirectPerDevice(", mark).empty(); }));
    ASSERT_TRUE(Pump([this] {
        const _WIFI_DIRECT_TOPOPOGY *phone = Device("Phone");
        return phone && phone->bConnectToMe;
    }));
    EXPECT_EQ(W().m_ulMyRule, WIFI_DIRECT_IS_CLIENT);
}

TEST_F(WiFiDirect, ARestartWithWiFiDirectOnRunsTheStartUpOnce)
{
    SwitchOn();
    Application->DestroyForms();
    const size_t mark = Mark();
    Begin();
    // The start-up thread is started where the driver's Wi-Fi Direct is
    // taken down, on the main thread, while the window is made.
    EXPECT_EQ(Calls("QNWL_DisableWifiDirect(", mark).size(), 1u);
    ASSERT_TRUE(Pump([this] { return W().m_bEnableWiFiDirect != 0; })) << "the stored flag switches it on";
    // No second thread hands the event to the driver again.
    Settle(300ms);
    EXPECT_EQ(Calls("QNWL_InitWifiDirect(", mark).size(), 1u);
}

// ---------------------------------------------------------------------------
// The driver's events, one code each, through the event thread and the
// acknowledgement.

struct EventCase {
    const char *name;
    std::vector<std::string> args; // after "p2p event"
    std::function<bool(WiFiDirect &, testsupport::RecordingMainWindow &, size_t mark)> effect;
};
void PrintTo(const EventCase &c, std::ostream *os)
{
    *os << c.name;
}

class WiFiDirectEvents : public WiFiDirect, public ::testing::WithParamInterface<EventCase> {
public:
    bool Called(const std::string &call, size_t mark) const { return !Calls(call, mark).empty(); }
    const std::vector<std::string> &Texts() const { return messages; }
};

TEST_P(WiFiDirectEvents, EachCodeHasItsEffectAndIsAcknowledged)
{
    const EventCase &c = GetParam();
    SwitchOn();
    Settle(100ms);
    testsupport::RecordingMainWindow main;
    const size_t mark = Mark();
    const size_t acks = Calls("QNWL_OIDSetInfo(", mark).size();
    std::vector<std::string> args{"p2p", "event"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(SimCtl(args), 0);
    ASSERT_TRUE(Pump([&] { return Calls("QNWL_OIDSetInfo(", mark).size() > acks; })) << "acknowledged";
    EXPECT_TRUE(Pump([&] { return c.effect(*this, main, mark); })) << "the event's effect";
}

INSTANTIATE_TEST_SUITE_P(
    Codes, WiFiDirectEvents,
    ::testing::Values(EventCase{"SwitchToConcurrent",
                                {"14"},
                                [](WiFiDirect &, testsupport::RecordingMainWindow &m, size_t) {
                                    return m.Calls() == std::vector<std::string>{"ActionForSigma(14)"};
                                }},
                      EventCase{"SwitchToStation",
                                {"15"},
                                [](WiFiDirect &, testsupport::RecordingMainWindow &m, size_t) {
                                    return m.Calls() == std::vector<std::string>{"ActionForSigma(15)"};
                                }},
                      EventCase{"SigmaOn",
                                {"20"},
                                [](WiFiDirect &, testsupport::RecordingMainWindow &, size_t) {
                                    return QNWLAPI.bWiFiDirectSigmaTest == 1;
                                }},
                      EventCase{"DhcpServerOff",
                                {"9"},
                                [](WiFiDirect &t, testsupport::RecordingMainWindow &, size_t mark) {
                                    return static_cast<WiFiDirectEvents &>(t).Called("QNWL_DisableDhcpServer(", mark);
                                }},
                      EventCase{"DhcpServerOn",
                                {"8"},
                                [](WiFiDirect &t, testsupport::RecordingMainWindow &, size_t mark) {
                                    return static_cast<WiFiDirectEvents &>(t).Called("QNWL_EnableDhcpServer(", mark);
                                }},
                      EventCase{"CrossConnection",
                                {"17"},
                                [](WiFiDirect &t, testsupport::RecordingMainWindow &, size_t mark) {
                                    return static_cast<WiFiDirectEvents &>(t).Called("QNWL_EnableDhcpServer(", mark);
                                }},
                      EventCase{"ErrorShowsItsMessage",
                                {"21", "4"},
                                [](WiFiDirect &t, testsupport::RecordingMainWindow &, size_t) {
                                    const auto &texts = static_cast<WiFiDirectEvents &>(t).Texts();
                                    return texts == std::vector<std::string>{UIStr(STR_MSG_ERRCODE_CANTFIND)};
                                }},
                      EventCase{"ErrorOfAnUnknownCode",
                                {"21", "12"},
                                [](WiFiDirect &t, testsupport::RecordingMainWindow &, size_t) {
                                    const auto &texts = static_cast<WiFiDirectEvents &>(t).Texts();
                                    return texts == std::vector<std::string>{"Wi-Fi Direct Error Code : 0xc"};
                                }},
                      EventCase{"StoppedProgressShowsNothing",
                                {"21", "15"},
                                [](WiFiDirect &t, testsupport::RecordingMainWindow &, size_t) {
                                    return static_cast<WiFiDirectEvents &>(t).Texts().empty();
                                }},
                      EventCase{"Disconnect",
                                {"10"},
                                [](WiFiDirect &t, testsupport::RecordingMainWindow &, size_t mark) {
                                    return static_cast<WiFiDirectEvents &>(t).Called("QNWL_WlanDisconnectEx(", mark);
                                }},
                      EventCase{"PseudoProfile",
                                {"7", "6"},
                                [](WiFiDirect &, testsupport::RecordingMainWindow &m, size_t) {
                                    return m.queuedProfiles.size() == 1 &&
                                           m.queuedProfiles[0].enumNetworkType == Quenor802_11NetworkTypeP2P &&
                                           m.queuedProfiles[0].lRtsThre == 2347;
                                }},
                      EventCase{"DisplayPinGoesToTheDriver",
                                {"13"},
                                [](WiFiDirect &t, testsupport::RecordingMainWindow &, size_t mark) {
                                    return FormWiFiDirectSetting->Visible &&
                                           FormWiFiDirectSetting->m_enumActionTpye == ACTION_DISPLAY_PIN &&
                                           static_cast<WiFiDirectEvents &>(t).Called("QNWL_SetWifiDirectWpseConfig(",
                                                                                     mark);
                                }},
                      EventCase{"UnknownCodeIsOnlyAcknowledged",
                                {"27"},
                                [](WiFiDirect &t, testsupport::RecordingMainWindow &m, size_t) {
                                    return m.Calls().empty() && static_cast<WiFiDirectEvents &>(t).Texts().empty();
                                }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Pages of the wizard and the media-sharing window.

TEST_F(WiFiDirect, WizardPagesRefuseBadInputWithTheirMessages)
{
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    TFrameWiFiDirectSettingWPS &wps = *wizard.FrameWiFiDirectSettingWPS;
    struct PinCase {
        const char *pin;
        BOOL bDefault;
        const char *message;
    };
    for (const PinCase &c : {PinCase{"12345670", TRUE, ""}, PinCase{"12345678", TRUE, "Pin Code error"},
                             PinCase{"123", FALSE, "Invaild Pin Code"}, PinCase{"1234", TRUE, ""}}) {
        SCOPED_TRACE(c.pin);
        EXPECT_EQ(wps.CheckEditPinCode(c.pin, c.bDefault), c.message);
    }

    TFrameWiFiDirectSettingAutonomousGO &go = *wizard.FrameWiFiDirectSettingAutonomousGO;
    struct KeyCase {
        std::string key;
        BOOL accepted;
    };
    for (const KeyCase &c : {KeyCase{"short", FALSE}, KeyCase{std::string(64, 'a'), TRUE},
                             KeyCase{std::string(63, 'z'), TRUE}, KeyCase{std::string(63, 'a') + "g", FALSE},
                             KeyCase{"direct-key\t1", FALSE}, KeyCase{"direct-key-1\n", FALSE}}) {
        SCOPED_TRACE(c.key);
        go.editlPreshedKey->Text = c.key;
        EXPECT_EQ(go.CheckKey(), c.accepted);
    }
}

// The media server's settings file beside the program, as the test found it
// again at its end: the window reads it, the library writes it.
class KeepMediaServerSettings {
public:
    KeepMediaServerSettings() : m_path(QnExeDir() + "QnMediaServer.ini")
    {
        std::error_code ec;
        m_had = std::filesystem::exists(m_path, ec);
        if (m_had) {
            std::ifstream in(m_path, std::ios::binary);
            m_text.assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    ~KeepMediaServerSettings()
    {
        std::error_code ec;
        if (m_had)
            std::ofstream(m_path, std::ios::binary | std::ios::trunc) << m_text;
        else
            std::filesystem::remove(m_path, ec);
    }

private:
    std::string m_path;
    bool m_had = false;
    std::string m_text;
};

// Start, Stop and Restart, and what the window shows of the server: the name
// and folder the server was started with, read back from its settings each
// time the window opens, within a run and after a restart; a Restart the new
// start would refuse says why before it stops anything.
TEST_F(WiFiDirect, TheMediaServerStartsAndStopsThroughItsWindow)
{
    const KeepMediaServerSettings kept;
    TFormWiFiDirectMediaSharing &media = *FormWiFiDirectMediaSharing;
    ::setenv("USERPROFILE", dir.c_str(), 1);
    media.Show();
    const std::string folder = media.editSharingFolder->Text;
    EXPECT_EQ(folder, (dir / "Media Sharing").string());
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    media.editServerName->Text = "";
    media.BtnMediaSharingStartClick(nullptr);
    EXPECT_EQ(messages.back(), UIStr(STR_WIFIDIRECT_SERVER_FRIENDLY_NAME_REQUIRED));

    // A folder whose path the media server cannot take whole is refused with
    // the reason.
    const std::filesystem::path deep = dir / std::string(200, 'm') / std::string(100, 'n');
    std::filesystem::create_directories(deep);
    media.editSharingFolder->Text = deep.string();
    media.editServerName->Text = "Living room media";
    size_t mark = Mark();
    media.BtnMediaSharingStartClick(nullptr);
    EXPECT_NE(messages.back().find("longer than the 255 bytes"), std::string::npos) << messages.back();
    EXPECT_TRUE(Calls("QNWL_SetMediaServerFriendlyName(", mark).empty());
    media.editSharingFolder->Text = folder;

    media.editServerName->Text = "hB-Media";
    media.BtnMediaSharingStartClick(nullptr);
    ASSERT_TRUE(Pump([&] { return std::string(media.lblServiceStatus->Caption) == UIStr(STR_SERVICE_START); }));
    EXPECT_FALSE(media.BtnMediaSharingStart->Enabled);
    // A service still starting takes no stop: the window's first look may
    // come while it starts.
    constexpr int kRunning = 4;
    const auto running = [] { return GetServiceStatus(QNWLAPI.strMediaServerName.c_str()) == kRunning; };
    ASSERT_TRUE(Pump(running));

    // Opened again, and after a restart, the window shows what the server runs with.
    const auto expectShown = [&](const char *when) {
        SCOPED_TRACE(when);
        FormWiFiDirectMediaSharing->Show();
        EXPECT_EQ(std::string(FormWiFiDirectMediaSharing->editServerName->Text), "hB-Media");
        EXPECT_EQ(std::string(FormWiFiDirectMediaSharing->editSharingFolder->Text), folder);
    };
    media.SysBtnCloseClick(nullptr);
    expectShown("opened again");
    Application->DestroyForms();
    Begin();
    expectShown("after a restart");
    EXPECT_TRUE(running()) << "it runs on";

    // A Restart the new start would refuse stops nothing; one it takes ends
    // with the server running.
    TFormWiFiDirectMediaSharing &again = *FormWiFiDirectMediaSharing;
    again.editServerName->Text = "";
    mark = Mark();
    again.BtnMediaSharingReStartClick(nullptr);
    EXPECT_EQ(messages.back(), UIStr(STR_WIFIDIRECT_SERVER_FRIENDLY_NAME_REQUIRED));
    EXPECT_TRUE(Calls("QNWL_StopMediaServer(", mark).empty());
    EXPECT_TRUE(running());
    again.SysBtnCloseClick(nullptr);
    again.Show();
    ASSERT_EQ(std::string(again.editServerName->Text), "hB-Media");
    mark = Mark();
    again.BtnMediaSharingReStartClick(nullptr);
    EXPECT_EQ(Calls("QNWL_StopMediaServer(", mark).size(), 1u);
    EXPECT_EQ(Calls("QNWL_StartMediaServer(", mark).size(), 1u);
    ASSERT_TRUE(Pump(running));

    again.BtnMediaSharingCancelClick(nullptr);
    ASSERT_TRUE(Pump([&] { return std::string(again.lblServiceStatus->Caption) == UIStr(STR_SERVICE_STOP); }));
    EXPECT_TRUE(again.BtnMediaSharingStart->Enabled);
    ::unsetenv("USERPROFILE");
}

} // namespace
