// Every pop-up menu of the program's windows, opened as a user opens it (the
// Menu key, Shift+F10, a right click, its control focused and not) while the
// window refreshes meanwhile (its focus moved, an event from the world, a
// timer): each item it shows enabled, chosen, does what it says.
#include "ProgramFixture.h"

#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "direct/WiFiDirectSettingWPSFrame.h"
#include "display/WiFiDisplayForm.h"
#include "platform/vcl/Vcl.h"
#include "shell/MainForm.h"
#include "station/SiteSurveyForm.h"
#include "tests/direct/WizardAnswer.h"
#include "tests/support/RunProgram.h"
#include "tools/tour/TabWalk.h"
#include "tools/tour/WindowWalk.h"
#include "ui/MessageBoxDialog.h"
#include "ui/ResourceForm.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace popupmenus {

using namespace std::chrono_literals;

enum class Way { MenuKey, ShiftF10, RightClick, RightClickFocusElsewhere };
enum class Refresh { None, FocusMoved, WorldEvent, Timer };
const char *Name(Way w)
{
    switch (w) {
    case Way::MenuKey: return "the Menu key";
    case Way::ShiftF10: return "Shift+F10";
    case Way::RightClick: return "a right click";
    case Way::RightClickFocusElsewhere: return "a right click, the focus elsewhere";
    }
    return "";
}
const char *Name(Refresh r)
{
    switch (r) {
    case Refresh::None: return "nothing meanwhile";
    case Refresh::FocusMoved: return "the window's focus moved meanwhile";
    case Refresh::WorldEvent: return "an event from the world meanwhile";
    case Refresh::Timer: return "a timer meanwhile";
    }
    return "";
}

// A menu and how its window refreshes.
struct Menu {
    const char *name;
    std::function<TCustomForm *()> form;
    // The control it belongs to; null for the tray's.
    std::function<TControl *()> control;
    // Where the focus is when it is not on the control.
    std::function<TControl *()> elsewhere;
    std::function<void()> worldEvent, timer;
    // Before each choice: what a choice before left (a scan holds the next
    // one off for a while).
    std::function<void()> prepare;
};

const std::vector<Way> kAllWays{Way::MenuKey, Way::ShiftF10, Way::RightClick, Way::RightClickFocusElsewhere};

class PopupMenus : public shelltest::ProgramTest {
protected:
    // The program started on the shipped world, linked, with `settingsText`
    // as its settings file (built-in defaults when empty), which the windows
    // read too.
    void Begin(const std::string &settingsText = {})
    {
        settings = settingsText;
        if (!settings.empty())
            SettingsFile::UseProgramFile((dir / "QnUI.ini").string());
        ASSERT_NO_FATAL_FAILURE(StartLinked());
        // What a choice brings up modally is seen and answered with Cancel;
        // not what the way to a menu brings up (the wizard that switches
        // Wi-Fi Direct on), which is answered as the way says.
        Watch(10ms, [this] {
            if (!cancelModals)
                return;
            for (TCustomForm *form : qntour::CreatedForms())
                if (form->Visible && form->IsModal() && form->ModalResult == mrNone) {
                    modals.push_back(form->Name());
                    form->ModalResult = mrCancel;
                }
        });
        dialogs.answer = mrCancel;
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        SettingsFile::UseProgramFile({});
    }

    TFormWiFiDirect &W() { return *FormWiFiDirect; }

    // Wi-Fi Direct on as the user switches it, and the peers found.
    void WiFiDirectWithPeers()
    {
        QNWLAPI.bSupportWiFiDirectPersist = 1;
        directtest::AnswerWizard([this](auto interval, auto tick) { Watch(interval, std::move(tick)); }, ACTION_ENABLE,
                                 [](TFormWiFiDirectSetting &wizard) { wizard.BtnWiFiDirectNextClick(nullptr); });
        W().Show();
        W().ImgWiFiDirectOffDblClick(nullptr);
        ASSERT_TRUE(Pump([this] { return W().m_bEnableWiFiDirect != 0; })) << "Wi-Fi Direct did not come on";
        W().OnScan(nullptr);
        ASSERT_TRUE(Pump([this] { return W().ShownDevices().size() >= 2; })) << "no peers drawn";
        W().TimerDisableScanTimer(nullptr);
    }

    // The first device drawn, once one is (a scan redraws them).
    TControl *FirstDevice()
    {
        EXPECT_TRUE(Pump([this] { return !W().ShownDevices().empty(); })) << "no device drawn";
        const std::vector<TImage *> devices = W().ShownDevices();
        return devices.empty() ? W().ImgDevice[0] : devices.front();
    }

    // A stop of the Wi-Fi Direct window besides its switch: a device where one is drawn.
    TControl *AnotherStop()
    {
        const std::vector<TImage *> devices = W().ShownDevices();
        if (!devices.empty())
            return devices.front();
        for (TControl *stop : W().TabStops())
            if (stop != W().ImgWiFiDirectOn)
                return stop;
        return W().ImgWiFiDirectOn;
    }

    // The peer of that name connected from its menu's Connect, the wizard's
    // WPS page answered with `method`.
    void Connect(const std::string &name, TRadioButton *TFrameWiFiDirectSettingWPS::*method)
    {
        TImage *peer = nullptr;
        for (int p = 0; p < TFormWiFiDirect::kRing; ++p)
            if (const _DEVICE_ENTRY *e = W().EntryAt(p);
                e && W().ImgDevice[p]->Visible && std::string(e->chDeviceName, e->ulStringLen) == name)
                peer = W().ImgDevice[p];
        ASSERT_NE(peer, nullptr) << name << " is not drawn";
        directtest::AnswerWizard([this](auto interval, auto tick) { Watch(interval, std::move(tick)); }, ACTION_CONNECT,
                                 [method](TFormWiFiDirectSetting &wizard) {
                                     (wizard.FrameWiFiDirectSettingWPS->*method)->Checked = true;
                                     wizard.BtnWiFiDirectNextClick(nullptr);
                                 });
        ASSERT_TRUE(Activate(&W()));
        W().FocusByKey(peer);
        dialogs.choose = UIStr(STR_WIFIDIRECT_CONNECT);
        shelltest::PressKey(&W(), Qt::Key_Menu);
        dialogs.choose.clear();
        ASSERT_TRUE(Pump([this] { return ConnectedDevice() != nullptr; })) << name << " never joined";
    }

    // This computer's menu, on the Wi-Fi Direct switch.
    Menu SwitchMenu()
    {
        return Menu{"MyPopupMenu",
                    [this] { return &W(); },
                    [this] { return W().ImgWiFiDirectOn; },
                    [this] { return AnotherStop(); },
                    [this] { Discovery(); },
                    [this] { W().TimerCheckConnectStatus->OnTimer(W().TimerCheckConnectStatus); },
                    [this] {
                        W().TimerDisableScanTimer(nullptr);
                        // What the choice before did to the group is drawn before the next
                        // is made: drawn while the menu is open, it would take the choice
                        // away, as it should.
                        ASSERT_TRUE(Pump([this] { return OffersDisconnectAsTheDriverHasAGroup(); }))
                            << "the menu offers to end a group the driver does not have, or not one it has";
                    }};
    }

    // The switch's menu as it would open now.
    bool OffersDisconnectAsTheDriverHasAGroup()
    {
        const bool driver = testsupport::QnsimctlAnswer({"p2p", "status"}, [] {
                                Application->ProcessMessages();
                            }).find(" role=none") == std::string::npos;
        W().BuildMyPopupMenu();
        return driver == (FindPopupMenuItem(W().MyPopupMenu, UIStr(STR_WIFIDIRECT_DISCONNECT).c_str()) >= 0);
    }

    // The connected peer's menu, which disconnects it (after the question,
    // answered here with Cancel).
    void DisconnectMenuActs()
    {
        const Menu menu{"DisconnectPopupMenu",
                        [this] { return &W(); },
                        [this] { return static_cast<TControl *>(ConnectedDevice()); },
                        [this] { return W().ImgWiFiDirectOn; },
                        [this] { Discovery(); },
                        [this] { W().TimerCheckConnectStatus->OnTimer(W().TimerCheckConnectStatus); },
                        [this] { ASSERT_NE(ConnectedDevice(), nullptr) << "the peer left"; }};
        EveryItemActs(menu, kAllWays);
    }

    // A device drawn connected to this computer, with the menu that
    // disconnects it; null when none is.
    TImage *ConnectedDevice()
    {
        for (TImage *device : W().ShownDevices())
            if (device->PopupMenu == W().DisconnectPopupMenu)
                return device;
        return nullptr;
    }

    // The driver's Wi-Fi Display event that has the window read its peer
    // table again, handled.
    void PeerTableEvent()
    {
        const size_t mark = Mark();
        ASSERT_EQ(SimCtl({"wfd", "event", "table"}), 0);
        ASSERT_TRUE(Pump([&] {
            const std::vector<std::string> lines = Journal();
            bool status = false;
            for (size_t i = mark; i < lines.size(); ++i) {
                status = status || lines[i].rfind("QNWL_OIDQueryInfo(0xFF710604", 0) == 0;
                if (status && lines[i].rfind("QNWL_GetWDPTable(", 0) == 0)
                    return true;
            }
            return false;
        })) << "the window never read the peer table the event named";
    }

    // A discovery update from the driver, handled.
    void Discovery()
    {
        const size_t mark = Mark();
        ASSERT_EQ(SimCtl({"p2p", "event", "2"}), 0);
        ASSERT_TRUE(Pump([&] { return !Calls("QNWL_OIDSetInfo(", mark).empty(); })) << "the discovery was not handled";
    }

    // A right click on the control's middle; on a list, on the row chosen
    // (else the first), as a user asks for a device's menu.
    static void RightClick(TControl *c)
    {
        QWidget *w = c->Widget();
        QPoint at(w->width() / 2, w->height() / 2);
        if (auto *list = dynamic_cast<TListView *>(c); list && list->Items->Count > 0) {
            const TRect row = list->ItemRect(list->Selected ? list->Selected : list->Items->Item[0]);
            if (row.Width() > 0)
                at = QPoint((row.Left + row.Right) / 2, (row.Top + row.Bottom) / 2);
        }
        // A list takes the mouse in its viewport.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            at = area->viewport()->mapFrom(w, at);
            w = area->viewport();
        }
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, w->mapToGlobal(at), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        }
    }

    // Opens the menu as `way` says, with `whileOpen` run while it is open
    // and `choose` chosen; false when it did not open.
    bool Open(const Menu &m, Way way, const std::string &choose, std::function<void()> whileOpen = nullptr)
    {
        TCustomForm *form = m.form();
        TControl *control = m.control ? m.control() : nullptr;
        dialogs.choose = choose;
        dialogs.whileOpen = [&](TPopupMenu &) {
            if (whileOpen)
                whileOpen();
        };
        const size_t opened = dialogs.menus.size();
        if (!control) {
            FormMain->ShowPopMenu();
        } else {
            if (!form->Visible)
                form->Show();
            EXPECT_TRUE(Activate(form)) << form->Name() << " never became the active window";
            TControl *focus = way == Way::RightClickFocusElsewhere ? m.elsewhere() : control;
            form->FocusByKey(focus);
            EXPECT_EQ(form->FocusedControl(), focus) << "the focus is not on " << focus->Name();
            switch (way) {
            case Way::MenuKey: shelltest::PressKey(form, Qt::Key_Menu); break;
            case Way::ShiftF10: shelltest::PressKey(form, Qt::Key_F10, Qt::ShiftModifier); break;
            case Way::RightClick:
            case Way::RightClickFocusElsewhere: RightClick(control); break;
            }
        }
        dialogs.choose.clear();
        dialogs.whileOpen = nullptr;
        return dialogs.menus.size() > opened && dialogs.menus[opened].name == m.name;
    }

    // Moves the window's focus to another control and back, as a window
    // handing its focus on does.
    static void MoveFocus(const Menu &m)
    {
        TCustomForm *form = m.form();
        TControl *was = form->FocusedControl();
        TControl *other = m.elsewhere();
        form->FocusByKey(other == was && m.control ? m.control() : other);
        if (was)
            form->FocusByKey(was);
    }

    void Refreshed(const Menu &m, Refresh r)
    {
        switch (r) {
        case Refresh::None: break;
        case Refresh::FocusMoved: MoveFocus(m); break;
        case Refresh::WorldEvent: m.worldEvent(); break;
        case Refresh::Timer: m.timer(); break;
        }
    }

    // Each item `m` shows enabled, chosen in every way with a refresh of
    // each kind meanwhile; `skip` names items not chosen here.
    void EveryItemActs(const Menu &m, std::vector<Way> ways, const std::set<std::string> &skip = {})
    {
        cancelModals = true;
        if (m.prepare)
            m.prepare();
        ASSERT_TRUE(Open(m, ways.front(), {})) << m.name << " did not open";
        TPopupMenu *menu = nullptr;
        for (int i = 0; i < m.form()->GetComponentCount(); ++i)
            if (auto *p = dynamic_cast<TPopupMenu *>(m.form()->GetComponents(i)); p && p->Name == m.name)
                menu = p;
        ASSERT_NE(menu, nullptr);
        const std::vector<std::string> first = dialogs.menus.back().shown;
        std::vector<std::string> items;
        for (const std::string &caption : first)
            if (!skip.count(caption))
                items.push_back(caption);
        ASSERT_FALSE(items.empty()) << m.name << " shows no item";
        const Refresh refreshes[] = {Refresh::None, Refresh::FocusMoved, Refresh::WorldEvent, Refresh::Timer};
        for (size_t i = 0; i < items.size(); ++i)
            for (size_t w = 0; w < ways.size(); ++w) {
                // Each item meets each way, and each kind of refresh.
                const Refresh refresh = refreshes[(i + w) % std::size(refreshes)];
                if (m.prepare)
                    m.prepare();
                // A choice that is already made is made afresh.
                const TMenuItem *item = menu->Items->Find(items[i]);
                if (item && item->Checked)
                    for (int k = 0; k < menu->Items->Count; ++k)
                        if (TMenuItem *other = menu->Items->Items[k];
                            !other->Checked && other->Enabled && !other->IsLine() && other->Visible) {
                            other->Click();
                            break;
                        }
                // Its place may offer its other face by now (Disable for Enable).
                std::string caption = items[i];
                ASSERT_TRUE(Open(m, ways[w], {})) << m.name << " by " << Name(ways[w]) << " did not open";
                const std::vector<std::string> shown = dialogs.menus.back().shown;
                const size_t place =
                    static_cast<size_t>(std::find(first.begin(), first.end(), caption) - first.begin());
                if (std::find(shown.begin(), shown.end(), caption) == shown.end() && shown.size() == first.size())
                    caption = shown[place];
                SCOPED_TRACE(std::string(m.name) + ": " + caption + ", opened by " + Name(ways[w]) + ", " +
                             Name(refresh));
                size_t mark = 0;
                const size_t modalsBefore = modals.size();
                std::set<TCustomForm *> shownBefore;
                for (TCustomForm *f : qntour::CreatedForms())
                    if (f->Visible)
                        shownBefore.insert(f);
                const std::string checksBefore = Checks(menu);
                // The choice's calls are those it made as it ran: not the
                // refresh's before, nor the timers' after.
                ASSERT_TRUE(Open(m, ways[w], caption,
                                 [&] {
                                     Refreshed(m, refresh);
                                     mark = Mark();
                                 }))
                    << m.name << " by " << Name(ways[w]) << " did not open";
                const std::vector<std::string> journal = Journal();
                Settle(20ms);
                bool acted = modals.size() > modalsBefore || Checks(menu) != checksBefore;
                for (size_t l = mark; l < journal.size(); ++l)
                    acted = acted || qntour::AsksAChange(journal[l]);
                for (TCustomForm *f : qntour::CreatedForms())
                    if (f->Visible && !shownBefore.count(f)) {
                        acted = true;
                        if (!f->IsModal())
                            f->Hide();
                    }
                EXPECT_TRUE(acted) << "chosen, it did nothing";
            }
    }

    // The check marks of the menu's items.
    static std::string Checks(const TPopupMenu *menu)
    {
        std::string marks;
        for (int i = 0; i < menu->Items->Count; ++i)
            marks += menu->Items->Items[i]->Checked ? '1' : '0';
        return marks;
    }

    std::vector<std::string> modals;
    bool cancelModals = false;
};

TEST_F(PopupMenus, TheWiFiDirectSwitchsMenuActsWhateverHasTheFocusAndWhateverRefreshes)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(WiFiDirectWithPeers());
    EveryItemActs(SwitchMenu(), kAllWays);
}

TEST_F(PopupMenus, TheWiFiDirectDevicesMenuActsWhateverHasTheFocusAndWhateverRefreshes)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(WiFiDirectWithPeers());
    const Menu menu{"DevicePopupMenu",
                    [this] { return &W(); },
                    [this] { return FirstDevice(); },
                    [this] { return W().ImgWiFiDirectOn; },
                    [this] { Discovery(); },
                    [this] { W().TimerCheckConnectStatus->OnTimer(W().TimerCheckConnectStatus); },
                    nullptr};
    EveryItemActs(menu, kAllWays);
}

// A peer connected to this computer: the television, whose intent is below
// this computer's, joins the group this computer owns; the phone, whose
// intent is above, takes this computer into its own.
TEST_F(PopupMenus, TheWiFiDirectDisconnectMenuOfAMemberActsWhateverHasTheFocusAndWhateverRefreshes)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(WiFiDirectWithPeers());
    ASSERT_NO_FATAL_FAILURE(Connect("Living Room TV", &TFrameWiFiDirectSettingWPS::rBtnPBC));
    ASSERT_EQ(W().m_ulMyRule, WIFI_DIRECT_IS_GO);
    DisconnectMenuActs();
    // This computer's menu while it owns the group offers to end it, which
    // its first choice does; Enable Autonomous GO takes its place.
    EveryItemActs(SwitchMenu(), kAllWays);
}

TEST_F(PopupMenus, TheWiFiDirectDisconnectMenuOfTheOwnerActsWhateverHasTheFocusAndWhateverRefreshes)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(WiFiDirectWithPeers());
    ASSERT_NO_FATAL_FAILURE(Connect("Anna's Phone", &TFrameWiFiDirectSettingWPS::rBtnPIN_RegSpec));
    ASSERT_EQ(W().m_ulMyRule, WIFI_DIRECT_IS_CLIENT);
    DisconnectMenuActs();
}

// The Wi-Fi Display window's devices, the television chosen: its menu sorts
// the list, tells of the device, connects it over Wi-Fi Direct and over
// TDLS and switches Wi-Fi Display off, whatever the driver's peer table said
// meanwhile.
TEST_F(PopupMenus, TheWiFiDisplayDevicesMenuActsWhateverHasTheFocusAndWhateverRefreshes)
{
    // Wi-Fi Display offered, and TDLS on, as the shipped settings have them.
    ASSERT_NO_FATAL_FAILURE(Begin("[WiFiDisplay]\nSupportWiFiDisplay=1\nTDLS=1\n"));
    // The television is listed once Wi-Fi Direct found it.
    ASSERT_NO_FATAL_FAILURE(WiFiDirectWithPeers());
    TFormWiFiDisplay &d = *FormWiFiDisplay;
    d.Show();
    const auto television = [&d]() -> TListItem * {
        for (int i = 0; i < d.lvWDPList->Items->Count; ++i)
            if (d.lvWDPList->Items->Item[i]->SubItems->Strings[2] == "02:0C:43:71:00:01")
                return d.lvWDPList->Items->Item[i];
        return nullptr;
    };
    ASSERT_TRUE(Pump([&] { return television() != nullptr; })) << "the television is not listed";
    d.lvWDPList->Selected = television();
    const Menu menu{"SortByPopupMenu", [&d] { return &d; }, [&d] { return d.lvWDPList; },
                    [&d] { return d.BtnWDPRescan; }, [this] { PeerTableEvent(); },
                    [&d] { d.TimerStatus->OnTimer(d.TimerStatus); },
                    // Switched off by a choice before, Wi-Fi Display is on
                    // again as choosing the role leaves it.
                    [&d] {
                        d.ReadWDPConfigFromDriver();
                        if (d.m_WDPConfig.ConfigMode != CONFIG_MODE_WDP_ENABLED)
                            d.OnRBSourceClick(nullptr);
                    }};
    EveryItemActs(menu, kAllWays);
}

TEST_F(PopupMenus, TheSiteSurveysMenuActsWhateverHasTheFocusAndWhateverRefreshes)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    TFormSiteSurvey &s = *FormSiteSurvey;
    s.Show();
    ASSERT_TRUE(Pump([&s] { return s.lvApList->Items->Count > 0; })) << "no networks listed";
    const Menu menu{"SortByPopupMenu",
                    [&s] { return &s; },
                    [&s] { return s.lvApList; },
                    [&s] {
                        return s.BtnSiteSurveyConnect->CanFocus() ? static_cast<TControl *>(s.BtnSiteSurveyConnect)
                                                                  : s.TabStops().front();
                    },
                    [&s] { s.TimerSiteSurvey->OnTimer(s.TimerSiteSurvey); },
                    [&s] { s.TimerReScanOn->OnTimer(s.TimerReScanOn); },
                    nullptr};
    EveryItemActs(menu, kAllWays);
}

// The tray's menu opens by its icon's right click; Exit ends the program,
// which its own tests show.
TEST_F(PopupMenus, TheTraysMenuActsWhateverRefreshes)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    m_bMinimizeToTray = 1; // as the start sets it
    FormMain->Show();
    const Menu menu{"TrayPopMenu", [] { return FormMain; }, nullptr, [] { return FormMain->BtnAbout; },
                    [] { FormMain->TimerRadioStatus->OnTimer(FormMain->TimerRadioStatus); },
                    [] { FormMain->TimerSignalQuality->OnTimer(FormMain->TimerSignalQuality); },
                    // In the tray, as Launch finds it.
                    [] { FormMain->Hide(); }};
    EveryItemActs(menu, {Way::RightClick}, {FormMain->ID_TRAY_EXIT->Caption});
}

} // namespace popupmenus
