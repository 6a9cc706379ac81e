// The keyboard in every window the program creates, on the shipped simulated
// world: Tab walks each window's controls in reading order with a focus mark
// drawn, Enter presses a dialog's default button, Escape takes its cancel or
// close button's way and sends the adapter nothing that way would not, and
// every hint a window gives shows on hover. Keys go through Qt as typed.
#include "ProgramFixture.h"

#include "advanced/ASManagementDialog.h"
#include "advanced/AdvancedForm.h"
#include "advanced/nSettingForm.h"
#include "core/QnwlLib.h"
#include "direct/ExtendedAPForm.h"
#include "direct/ExtendedAPIdPwdForm.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "display/WiFiDisplayWarning.h"
#include "hotspot/HotSpotForm.h"
#include "hotspot/HotSpotMainFrame.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Vcl.h"
#include "shell/HideForm.h"
#include "shell/MainForm.h"
#include "shell/SelectCardDialog.h"
#include "station/HiddenSsidForm.h"
#include "station/InvalidIdPwdForm.h"
#include "station/PeapIdPwdForm.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditKeyPage.h"
#include "station/ProfileEditSSOPage.h"
#include "station/ProfileEditSecurityPage.h"
#include "station/ProfileEditWPSPage.h"
#include "station/ProfileEditWirelessPage.h"
#include "station/ProfileForm.h"
#include "tests/direct/WizardAnswer.h"
#include "tools/tour/TabWalk.h"
#include "tools/tour/WindowWalk.h"
#include "ui/BaseForm.h"
#include "ui/MessageBoxDialog.h"
#include "ui/MessageHelpers.h"
#include "ui/QnImage.h"
#include "ui/ResourceForm.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolTip>
#include <QWidget>

#include <map>
#include <set>

// A namespace of its own: the test programs are built as one unit.
namespace keystest {

using namespace std::chrono_literals;

// The control of that name inside `root` (a window, or one of its pages).
TControl *Named(TWinControl *root, const std::string &name)
{
    TControl *found = nullptr;
    qntour::ForEachControl(root, [&](TControl *c) {
        if (!found && c->Name() == name)
            found = c;
    });
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// A key pressed and let go where the window's keyboard focus is.
void Type(TCustomForm *form, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    qntour::TypeKey(form, key, mods);
}

std::string NameOf(const TControl *c)
{
    return c ? qntour::PathOf(c) : std::string("(none)");
}

// The control is drawn otherwise with the focus than without it.
bool FocusMarked(TControl *c)
{
    QWidget *w = c->Widget();
    const QImage marked = w->grab().toImage();
    w->clearFocus();
    const QImage plain = w->grab().toImage();
    w->setFocus(Qt::TabFocusReason);
    return marked != plain;
}

class Keys : public shelltest::ProgramTest {
protected:
    // Profiles, WPS: `mode` chosen by the keys, Tab to Next and Enter until
    // the page that starts the run (at most twice), then `act` on it and the
    // editor cancelled. False when the editor never opened on its WPS page.
    bool OnTheWpsStartPage(TRadioButton *TFrameProfileEditWPS::*mode,
                           const std::function<void(TFormProfileEdit &)> &act)
    {
        TFormProfileEdit &ed = *FormProfileEdit;
        bool driven = false;
        TTimer driver(nullptr);
        driver.Interval = 10;
        driver.OnTimer = [&](TObject *) {
            if (driven || !ed.Visible || !ed.IsModal() || ed.m_pCurrentPage != ed.FrameProfileEditWPS)
                return;
            driven = true;
            directtest::ChooseByKeys(&ed, ed.FrameProfileEditWPS->*mode);
            for (int next = 0; next < 2 && ed.m_pCurrentPage != ed.FrameProfileEditWPSConnect; ++next) {
                for (size_t press = 0; press <= ed.TabStops().size() && ed.FocusedControl() != ed.BtnProfileNext;
                     ++press)
                    Type(&ed, Qt::Key_Tab);
                Type(&ed, Qt::Key_Return);
            }
            act(ed);
            ed.ModalResult = mrCancel;
        };
        driver.Enabled = true;
        FormMain->BtnProfileClick(nullptr);
        FormProfile->BtnProfileWPSClick(nullptr);
        driver.Enabled = false;
        return driven;
    }
    // The soft access point's window stays open only where its button shows
    // (access-point client mode); in station mode the link poller closes it
    // at its next tick, which a loaded machine can bring between a show and
    // the keys.
    void AllowSoftApWindow()
    {
        FormMain->m_bHideAPButton = 0;
        FormMain->ShoworHideSTAButton();
        ASSERT_TRUE(FormMain->BtnExtendedAP->Visible);
    }
    void ShowWithPage(TCustomForm *form, TFrame *page)
    {
        form->Show();
        if (page && !qntour::OpenPage(form, page))
            qntour::SwitchToPage(page);
        Settle(20ms);
    }
};

// Tab from the control that has the focus when the window shows, round to it
// again: every control a user works with is reached (a radio button through
// its group), each with the focus and a mark drawn, and never back up a row.
// The window shows with the focus on a control unless its only stops are
// cancel buttons, and never on one of those.
TEST_F(Keys, TabWalksEveryWindowInReadingOrderWithAFocusMark)
{
    StartLinked();
    if (HasFatalFailure())
        return;
    AllowSoftApWindow();
    int walked = 0;
    qntour::ForEachWindowPage([&](TCustomForm *form, TFrame *page) {
        SCOPED_TRACE(form->Name() + "." + (page ? page->Name() : std::string("(no pages)")));
        ShowWithPage(form, page);
        if (!Activate(form)) {
            ADD_FAILURE() << (form->Visible ? "not activated" : "closed again before it was activated");
            return;
        }
        const std::set<const TControl *> behind = qntour::PagesBehind(page);
        std::map<std::string, TControl *> expected;
        qntour::ForEachControl(form, [&](TControl *c) {
            if (qntour::TakesInput(c) && c->CanFocus() && qntour::Shown(c, form, behind))
                expected[NameOf(c)] = c;
        });
        if (expected.empty())
            return;
        ++walked;
        TControl *first = form->FocusedControl();
        const std::vector<TControl *> stops = form->TabStops();
        TControl *walkStart = stops.empty() ? nullptr : stops.front();
        if (std::all_of(stops.begin(), stops.end(), [](const TControl *c) { return c->IsCancelButton(); }))
            EXPECT_EQ(first, nullptr) << "the window shows with the focus on a cancel button";
        else
            EXPECT_TRUE(first && !first->IsCancelButton())
                << "the window shows with the focus " << (first ? "on " + NameOf(first) : "nowhere");
        std::set<std::string> reached;
        TControl *previous = nullptr;
        for (size_t step = 0; step <= expected.size() + 1; ++step) {
            Type(form, Qt::Key_Tab);
            TControl *c = form->FocusedControl();
            ASSERT_NE(c, nullptr) << "Tab left the focus nowhere";
            EXPECT_TRUE(c->Widget()->hasFocus()) << NameOf(c);
            EXPECT_TRUE(FocusMarked(c)) << NameOf(c) << ": no focus mark drawn";
            if (previous && previous->GetParent() == c->GetParent() && c != walkStart) {
                const TRect a = qntour::InWindow(previous), b = qntour::InWindow(c);
                EXPECT_FALSE(b.Top + b.Height() <= a.Top)
                    << NameOf(previous) << " -> " << NameOf(c) << ": back up a row";
            }
            reached.insert(NameOf(c));
            if (c == first && previous)
                break;
            previous = c;
        }
        std::vector<std::string> missed, extra;
        for (const auto &[name, control] : expected) {
            // A radio group and a row of tabs are one stop: the arrows choose within.
            std::vector<const TControl *> group;
            if (const auto *radio = dynamic_cast<const TRadioButton *>(control))
                for (TRadioButton *r : radio->Group())
                    group.push_back(r);
            if (const auto *tab = dynamic_cast<const TQnImage *>(control); tab && tab->ImageStyle == gsTabButton)
                for (TQnImage *t : TabRow(tab))
                    group.push_back(t);
            const bool groupReached =
                std::any_of(group.begin(), group.end(), [&](const TControl *r) { return reached.contains(NameOf(r)); });
            if (!reached.contains(name) && !groupReached)
                missed.push_back(name);
        }
        for (const std::string &name : reached)
            if (!expected.contains(name))
                extra.push_back(name);
        EXPECT_TRUE(missed.empty()) << "not reached: " << testing::PrintToString(missed);
        EXPECT_TRUE(extra.empty()) << "reached though hidden or inert: " << testing::PrintToString(extra);
        // The tour's walk finds the same.
        const qntour::TabWalk walk = qntour::WalkWithTab(form, page);
        for (const TControl *c : walk.unreached)
            ADD_FAILURE() << "the tour's walk does not reach " << NameOf(c);
        for (const auto &[from, to] : walk.backwards)
            ADD_FAILURE() << "the tour's walk goes back up: " << NameOf(from) << " -> " << NameOf(to);
    });
    EXPECT_GT(walked, 30);
}

// Every window and page as a user opens it: Enter pressed where the focus
// is when it opens never takes a cancel button's way, nor closes it.
TEST_F(Keys, EnterWhereAWindowOrPageOpensNeverTakesTheCancelWay)
{
    StartLinked();
    if (HasFatalFailure())
        return;
    AllowSoftApWindow();
    int opened = 0;
    qntour::ForEachWindowPage([&](TCustomForm *form, TFrame *page) {
        if (form == FormHide || form == FormResource)
            return;
        SCOPED_TRACE(form->Name() + "." + (page ? page->Name() : std::string("(no pages)")));
        ShowWithPage(form, page);
        ASSERT_TRUE(form->Visible) << "closed again before the keys";
        ++opened;
        TControl *first = form->FocusedControl();
        EXPECT_FALSE(first && first->IsCancelButton()) << "opens with the focus on " << NameOf(first);
        // Whatever a click or a double click would do is told instead.
        std::vector<std::pair<TControl *, std::pair<TNotifyEvent, TNotifyEvent>>> saved;
        std::vector<TControl *> pressed;
        qntour::ForEachControl(form, [&](TControl *c) {
            if (!c->OnClick && !c->OnDblClick)
                return;
            saved.push_back({c, {c->OnClick, c->OnDblClick}});
            for (TNotifyEvent *event : {&c->OnClick, &c->OnDblClick})
                if (*event)
                    *event = [&pressed, c](TObject *) { pressed.push_back(c); };
        });
        Type(form, Qt::Key_Return);
        for (auto &[c, events] : saved) {
            c->OnClick = events.first;
            c->OnDblClick = events.second;
        }
        for (const TControl *c : pressed)
            EXPECT_FALSE(c->IsCancelButton()) << "Enter pressed " << NameOf(c);
        EXPECT_TRUE(form->Visible) << "Enter closed the window";
    });
    EXPECT_GT(opened, 50);
}

// Profiles, Add, and then the keys alone through a new WPA-PSK profile: the
// persistent-connection page, whose one check box is disabled, opens on
// Next, and Enter there saves the profile.
TEST_F(Keys, EnterOnTheEditorsLastPageSavesTheNewProfile)
{
    Start(shelltest::ShippedScenario());
    if (HasFatalFailure())
        return;
    std::vector<std::string> boxes;
    Watch(10ms, [&] {
        if (FormMessageBox && FormMessageBox->Visible && FormMessageBox->ModalResult == mrNone) {
            boxes.push_back(FormMessageBox->m_strMessage);
            FormMessageBox->ModalResult = mrOk;
        }
    });
    FormMain->BtnProfileClick(nullptr);
    ASSERT_TRUE(FormProfile->Visible);
    TFormProfileEdit &ed = *FormProfileEdit;
    std::vector<std::string> pages;
    std::string name, lastFocus;
    int auth = -1;
    bool persistentOffered = false, driven = false;
    TTimer driver(nullptr);
    driver.Interval = 10;
    driver.OnTimer = [&](TObject *) {
        if (driven || !ed.Visible || !ed.IsModal())
            return;
        driven = true;
        const auto turned = [&] { pages.push_back(ed.m_pCurrentPage ? ed.m_pCurrentPage->Name() : "(none)"); };
        turned();
        Type(&ed, Qt::Key_A, Qt::ControlModifier);
        shelltest::TypeText(&ed, "Shop");
        name = ed.FrameProfileEditWireless->editProfileName->Text;
        Type(&ed, Qt::Key_Tab);
        shelltest::TypeText(&ed, "ShopGuest");
        Type(&ed, Qt::Key_Return);
        turned();
        Type(&ed, Qt::Key_Down);
        Type(&ed, Qt::Key_Down);
        auth = profedit::SelectedCode(ed.FrameProfileEditSecurity->cboxAuthentication, -1);
        Type(&ed, Qt::Key_Return);
        turned();
        shelltest::TypeText(&ed, "shop-guest-2026");
        Type(&ed, Qt::Key_Return);
        turned();
        persistentOffered = !ed.FrameProfileEditSSO->chBoxEnablePersistentConnection->Enabled &&
                            ed.FrameProfileEditSSO->chBoxEnablePersistentConnection->Checked;
        lastFocus = NameOf(ed.FocusedControl());
        Type(&ed, Qt::Key_Return);
    };
    driver.Enabled = true;
    // Add, pressed with the keys.
    FormProfile->FocusByKey(FormProfile->BtnProfileAdd);
    Type(FormProfile, Qt::Key_Return);
    driver.Enabled = false;
    ASSERT_TRUE(driven) << "the editor never opened";
    EXPECT_EQ(pages, (std::vector<std::string>{"FrameProfileEditWireless", "FrameProfileEditSecurity",
                                               "FrameProfileEditKey", "FrameProfileEditSSO"}));
    EXPECT_EQ(auth, profedit::AUTH_WPAPSK);
    EXPECT_TRUE(persistentOffered) << "the page whose one check box is disabled";
    EXPECT_EQ(lastFocus, "FormProfileEdit.BtnProfileNext");
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
    EXPECT_FALSE(ed.Visible) << "Enter ended the editor";
    EXPECT_EQ(name, "Shop");
    char stored[128] = "Shop";
    WLANPROFILE profile{};
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_ReadProfileData, &profile, static_cast<const char *>(stored)), QNWL_ERROR_SUCCESS)
        << "the new profile was thrown away";
    EXPECT_EQ(
        std::string(reinterpret_cast<const char *>(profile.SSID.Ssid), std::min<ULONG>(profile.SSID.SsidLength, 32)),
        "ShopGuest");
    EXPECT_EQ(profile.enumAuthenMode, Ndis802_11AuthModeWPAPSK);
}

// A key the editor refuses: the message opens over the editor, wherever it
// stands, and the focus is back in the key's field when it closes, so the
// key is typed again there.
TEST_F(Keys, AMessageAboutAFieldOpensOverItsWindowAndGivesTheFocusBack)
{
    Start(shelltest::ShippedScenario());
    if (HasFatalFailure())
        return;
    TFormProfileEdit &ed = *FormProfileEdit;
    std::vector<std::string> boxes;
    TRect box, editor;
    Watch(10ms, [&] {
        if (FormMessageBox && FormMessageBox->Visible && FormMessageBox->ModalResult == mrNone) {
            boxes.push_back(FormMessageBox->m_strMessage);
            box = FormMessageBox->BoundsRect;
            editor = ed.BoundsRect;
            FormMessageBox->ModalResult = mrOk;
        }
    });
    FormMain->BtnProfileClick(nullptr);
    std::string focusAfter, keyAfter, pageAfter;
    bool driven = false;
    TTimer driver(nullptr);
    driver.Interval = 10;
    driver.OnTimer = [&](TObject *) {
        if (driven || !ed.Visible || !ed.IsModal())
            return;
        driven = true;
        // Away from the middle of the desktop, where the box used to open.
        ed.SetBounds(120, 90, ed.Width, ed.Height);
        Type(&ed, Qt::Key_Tab);
        shelltest::TypeText(&ed, "ShopGuest");
        Type(&ed, Qt::Key_Return);
        Type(&ed, Qt::Key_Down);
        Type(&ed, Qt::Key_Down);
        Type(&ed, Qt::Key_Return);
        shelltest::TypeText(&ed, "short");
        Type(&ed, Qt::Key_Return);
        focusAfter = NameOf(ed.FocusedControl());
        shelltest::TypeText(&ed, "-but-long-enough");
        keyAfter = ed.FrameProfileEditKey->editPSKey->Text;
        Type(&ed, Qt::Key_Return);
        pageAfter = ed.m_pCurrentPage ? ed.m_pCurrentPage->Name() : "(none)";
        Type(&ed, Qt::Key_Escape);
    };
    driver.Enabled = true;
    FormProfile->BtnProfileAddClick(nullptr);
    driver.Enabled = false;
    ASSERT_TRUE(driven) << "the editor never opened";
    ASSERT_EQ(boxes, std::vector<std::string>{UIStr(STR_MSGPSKKEYINVALID)});
    EXPECT_NEAR(box.Left + box.Width() / 2, editor.Left + editor.Width() / 2, 2) << "centred across the editor";
    EXPECT_NEAR(box.Top + box.Height() / 2, editor.Top + editor.Height() / 2, 2) << "centred down the editor";
    EXPECT_EQ(focusAfter, "FormProfileEdit.FrameProfileEditKey.PanelPSK.editPSKey");
    EXPECT_EQ(keyAfter, "short-but-long-enough") << "typing went on in the field";
    EXPECT_EQ(pageAfter, "FrameProfileEditSSO");
}

// A page a wizard opens on, or turns to with Next, takes the focus on its
// first field: Tab from there reaches the whole page before Next, as it
// reads, but for the buttons read before it that draw anew what the page
// shows (the PIN page's new-PIN buttons), where it never opens. The profile
// editor's PIN page after its WPS page, and the Wi-Fi Direct wizard opening
// on its WPS page to connect.
TEST_F(Keys, AWizardsPageOpensOnItsFirstFieldAndTabReadsItBeforeNext)
{
    StartLinked();
    if (HasFatalFailure())
        return;
    struct Walk {
        std::string page;
        std::vector<TControl *> beforeNext;
    };
    // Tab from where the page put the focus, up to Next.
    const auto walkToNext = [](TFormBase &wizard, TControl *next) {
        Walk walk{wizard.m_pCurrentPage ? wizard.m_pCurrentPage->Name() : "(none)", {}};
        for (size_t press = 0; press <= wizard.TabStops().size(); ++press) {
            TControl *c = wizard.FocusedControl();
            if (!c || c == next)
                break;
            walk.beforeNext.push_back(c);
            Type(&wizard, Qt::Key_Tab);
        }
        return walk;
    };
    const auto stopsOf = [](TFormBase &wizard) {
        std::vector<TControl *> stops;
        for (TControl *c : wizard.TabStops())
            if (wizard.m_pCurrentPage->ContainsControl(c) && !c->NeverFirstFocus)
                stops.push_back(c);
        return stops;
    };
    const auto expectPageFirst = [&](const Walk &walk, const std::vector<TControl *> &stops) {
        SCOPED_TRACE(walk.page);
        ASSERT_FALSE(stops.empty());
        ASSERT_FALSE(walk.beforeNext.empty()) << "the page opened on Next";
        EXPECT_EQ(walk.beforeNext.front(), stops.front()) << "opened on " << NameOf(walk.beforeNext.front());
        for (TControl *c : stops)
            EXPECT_EQ(std::count(walk.beforeNext.begin(), walk.beforeNext.end(), c), 1)
                << NameOf(c) << " comes after Next";
    };

    // The editor: WPS, PIN chosen with the keys, Next.
    TFormProfileEdit &ed = *FormProfileEdit;
    Walk pin;
    std::vector<TControl *> pinStops;
    bool driven = false;
    TTimer driver(nullptr);
    driver.Interval = 10;
    driver.OnTimer = [&](TObject *) {
        if (driven || !ed.Visible || !ed.IsModal() || ed.m_pCurrentPage != ed.FrameProfileEditWPS)
            return;
        driven = true;
        directtest::ChooseByKeys(&ed, ed.FrameProfileEditWPS->rBtnPIN);
        Type(&ed, Qt::Key_Return);
        pin = walkToNext(ed, ed.BtnProfileNext);
        pinStops = stopsOf(ed);
        ed.ModalResult = mrCancel;
    };
    driver.Enabled = true;
    FormMain->BtnProfileClick(nullptr);
    FormProfile->BtnProfileWPSClick(nullptr);
    driver.Enabled = false;
    ASSERT_TRUE(driven) << "the editor never opened on its WPS page";
    EXPECT_EQ(pin.page, "FrameProfileEditWPSPin");
    expectPageFirst(pin, pinStops);

    // The Wi-Fi Direct wizard, opened to connect.
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    Walk wps;
    std::vector<TControl *> wpsStops;
    driven = false;
    driver.OnTimer = [&](TObject *) {
        if (driven || !wizard.Visible || !wizard.IsModal())
            return;
        driven = true;
        wps = walkToNext(wizard, wizard.BtnWiFiDirectNext);
        wpsStops = stopsOf(wizard);
        wizard.ModalResult = mrCancel;
    };
    driver.Enabled = true;
    wizard.m_enumActionTpye = ACTION_CONNECT;
    wizard.ShowModal();
    driver.Enabled = false;
    ASSERT_TRUE(driven);
    EXPECT_EQ(wps.page, "FrameWiFiDirectSettingWPS");
    expectPageFirst(wps, wpsStops);
    EXPECT_EQ(std::count(wpsStops.begin(), wpsStops.end(), wizard.FrameWiFiDirectSettingWPS->cboxOperatingChannel), 1);
}

// Every window with a row of tabs: Tab reaches the row, the arrows open the
// tab beside the focused one, Ctrl+Tab and Ctrl+Shift+Tab the next and the
// previous, round the row, from the tab row and from inside a page.
TEST_F(Keys, EveryTabbedWindowTurnsItsPagesByKeys)
{
    // The advanced window with more than its one default tab.
    settings = "[Advance]\nSupportCCX=1\nSupportWMM=1\nShowTestDialog=1\n";
    StartLinked();
    if (HasFatalFailure())
        return;
    AllowSoftApWindow();
    int windows = 0;
    for (TCustomForm *form : qntour::CreatedForms()) {
        if (!qntour::HasTabStrip(form))
            continue;
        SCOPED_TRACE(form->Name());
        form->Show();
        if (form == FormHotSpot) {
            // Its adding tabs come once Hotspot 2.0 is on.
            FormHotSpot->FrameHotSpotMain->rBtnEnableHS20->Checked = true;
            ASSERT_TRUE(FormHotSpot->TabBtnHotSpotAddCredential->Visible);
        }
        ASSERT_TRUE(form->Visible) << "closed again before the keys";
        auto &window = dynamic_cast<TFormBase &>(*form);
        const std::vector<TQnImage *> tabs = qntour::ShownTabs(form);
        ASSERT_GE(tabs.size(), 2u);
        ++windows;
        const auto current = [&window] { return static_cast<TFrame *>(window.m_pCurrentPage); };
        // As it opens, the tab of its page shows chosen: Ctrl+Tab turns on from it.
        TFrame *opened = current();
        Type(form, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_NE(current(), opened) << "Ctrl+Tab as the window opens left its page";
        Type(form, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(current(), opened);
        // Tab reaches the row: its first tab, then the arrows along it.
        window.SelectFirst();
        for (size_t press = 0; press <= form->TabStops().size() && form->FocusedControl() != tabs.front(); ++press)
            Type(form, Qt::Key_Tab);
        ASSERT_EQ(form->FocusedControl(), tabs.front()) << "Tab never reaches the tab row";
        Type(form, Qt::Key_Space);
        std::vector<TFrame *> pages{current()};
        for (size_t i = 1; i < tabs.size(); ++i) {
            Type(form, Qt::Key_Right);
            EXPECT_EQ(form->FocusedControl(), tabs[i]);
            pages.push_back(current());
        }
        EXPECT_EQ(std::set<TFrame *>(pages.begin(), pages.end()).size(), tabs.size()) << "a page for each tab";
        Type(form, Qt::Key_Right);
        EXPECT_EQ(current(), pages.back()) << "the arrows stop at the row's end";
        // Ctrl+Tab round the row, from the row...
        Type(form, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(current(), pages.front());
        EXPECT_EQ(form->FocusedControl(), tabs.front()) << "the focus goes along the row";
        Type(form, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(current(), pages.back());
        // ... and from inside a page, where the focus goes on into the next.
        const auto firstInside = [&] {
            for (TControl *c : form->TabStops())
                if (current()->ContainsControl(c))
                    return c;
            return static_cast<TControl *>(nullptr);
        };
        for (size_t i = 0; i < tabs.size(); ++i) {
            TControl *inside = firstInside();
            if (inside)
                form->FocusByKey(inside);
            Type(form, Qt::Key_Tab, Qt::ControlModifier);
            EXPECT_EQ(current(), pages[i]);
            TControl *focused = form->FocusedControl();
            if (inside && firstInside()) {
                EXPECT_TRUE(focused && current()->ContainsControl(focused)) << "the focus is " << NameOf(focused);
            }
        }
        if (form == FormHotSpot)
            FormHotSpot->FrameHotSpotMain->rBtnDisableHS20->Checked = true;
        form->Hide();
    }
    EXPECT_GE(windows, 4) << "link information, advanced, soft access point, Hotspot 2.0";
}

// Profiles, WPS, PIN, Next, Next: the page that starts the run opens on
// Start PIN (not on its read-only status line), and Enter presses it.
TEST_F(Keys, EnterOnTheStartPinPageStartsTheRun)
{
    StartLinked();
    if (HasFatalFailure())
        return;
    std::string page, focus;
    std::vector<std::string> pressed;
    ASSERT_TRUE(OnTheWpsStartPage(&TFrameProfileEditWPS::rBtnPIN, [&](TFormProfileEdit &ed) {
        page = ed.m_pCurrentPage ? ed.m_pCurrentPage->Name() : "(none)";
        focus = NameOf(ed.FocusedControl());
        TButton *start = ed.FrameProfileEditWPSConnect->BtnPIN;
        const TNotifyEvent run = start->OnClick;
        start->OnClick = [&](TObject *) { pressed.push_back(start->Name); };
        Type(&ed, Qt::Key_Return);
        start->OnClick = run;
    })) << "the editor never opened on its WPS page";
    EXPECT_EQ(page, "FrameProfileEditWPSConnect");
    EXPECT_EQ(focus, "FormProfileEdit.FrameProfileEditWPSConnect.BtnPIN");
    EXPECT_EQ(pressed, std::vector<std::string>{"BtnPIN"});
    for (TControl *c : FormProfileEdit->TabStops())
        EXPECT_NE(c, FormProfileEdit->FrameProfileEditWPSConnect->BtnPBC) << "a button under Start PIN is a stop";
}

// Profiles, WPS, PBC, Next, Enter on Start PBC: the run starts, and while it
// runs (every button but Cancel disabled) the focus is never handed to
// Cancel, which ends the run: Enter and Space after the press end nothing.
TEST_F(Keys, StartPbcByKeyKeepsTheFocusOffCancel)
{
    StartLinked();
    if (HasFatalFailure())
        return;
    std::string before, after;
    size_t mark = 0, afterPress = 0;
    bool runningAfterKeys = false;
    ASSERT_TRUE(OnTheWpsStartPage(&TFrameProfileEditWPS::rBtnPBC, [&](TFormProfileEdit &ed) {
        before = NameOf(ed.FocusedControl());
        mark = Mark();
        Type(&ed, Qt::Key_Return);
        after = NameOf(ed.FocusedControl());
        afterPress = Mark();
        Type(&ed, Qt::Key_Return);
        Type(&ed, Qt::Key_Space);
        runningAfterKeys = ed.Visible && ed.ModalResult == mrNone;
    })) << "the editor never opened on its WPS page";
    EXPECT_EQ(before, "FormProfileEdit.FrameProfileEditWPSConnect.BtnPBC");
    EXPECT_FALSE(Calls("QNWL_SetWPSMode(", mark).empty()) << "the run never started";
    EXPECT_NE(after, "FormProfileEdit.BtnProfileCancel");
    EXPECT_TRUE(runningAfterKeys) << "Enter or Space after the press closed the editor";
    EXPECT_TRUE(Calls("QNWL_WPSDisconnect(", afterPress).empty()) << "Enter or Space after the press ended the run";
}

// The advanced window as it opens: Ctrl+Tab turns the page from inside the
// certificate list; the tab row is one stop, and Tab goes from it into the
// page.
TEST_F(Keys, TheAdvancedWindowsTabRowIsOneStopAndItsPagesTurnFromTheList)
{
    settings = "[Advance]\nSupportCCX=1\nSupportWMM=1\nShowTestDialog=1\n";
    StartLinked();
    if (HasFatalFailure())
        return;
    FormMain->BtnAdvancedClick(nullptr);
    TFormAdvanced &adv = *FormAdvanced;
    ASSERT_TRUE(Activate(&adv));
    adv.FocusByKey(adv.FrameAdvancedCertManagement->lvCertManagementList);
    Type(&adv, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(adv.m_pCurrentPage, adv.FrameAdvancedCCX);
    Type(&adv, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(adv.m_pCurrentPage, adv.FrameAdvancedCertManagement);

    const std::vector<TQnImage *> tabs = qntour::ShownTabs(&adv);
    ASSERT_GE(tabs.size(), 3u);
    std::vector<TControl *> tabStops;
    for (TControl *c : adv.TabStops())
        if (std::find(tabs.begin(), tabs.end(), c) != tabs.end())
            tabStops.push_back(c);
    EXPECT_EQ(tabStops, std::vector<TControl *>{adv.TabBtnCertCenter}) << "the chosen tab stands for the row";
    adv.FocusByKey(adv.TabBtnCertCenter);
    Type(&adv, Qt::Key_Right);
    EXPECT_EQ(adv.FocusedControl(), adv.TabBtnCCX);
    EXPECT_EQ(adv.m_pCurrentPage, adv.FrameAdvancedCCX);
    Type(&adv, Qt::Key_Tab);
    TControl *inside = adv.FocusedControl();
    EXPECT_TRUE(inside && adv.FrameAdvancedCCX->ContainsControl(inside)) << "Tab went to " << NameOf(inside);
    Type(&adv, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(adv.FocusedControl(), adv.TabBtnCCX);
    adv.Close();
}

// With no window manager to do it, a window closed by Escape gives the
// keyboard back to the main window that opened it.
TEST_F(Keys, AWindowClosedByEscapeGivesTheKeyboardBackToTheMainWindow)
{
    StartLinked();
    if (HasFatalFailure())
        return;
    const std::pair<const char *, void (*)()> rows[] = {
        {"FormLinkInfo", [] { FormMain->BtnLinkInfoClick(nullptr); }},
        {"FormProfile", [] { FormMain->BtnProfileClick(nullptr); }},
        {"FormSiteSurvey", [] { FormMain->BtnSiteSurveyClick(nullptr); }},
        {"FormHotSpot", [] { FormMain->BtnHotSpotClick(nullptr); }},
        {"FormAbout", [] { FormMain->BtnAboutClick(nullptr); }},
        {"FormWiFiDirect", [] { FormMain->BtnWiFiDirectClick(nullptr); }},
    };
    FormMain->Show();
    for (const auto &[name, open] : rows) {
        SCOPED_TRACE(name);
        TCustomForm *form = qntour::FormNamed(name);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(Activate(FormMain));
        TControl *mainFocus = FormMain->FocusedControl();
        open();
        if (WiFiDisplayWaning && WiFiDisplayWaning->Visible)
            WiFiDisplayWaning->Hide();
        ASSERT_TRUE(Activate(form));
        Type(form, Qt::Key_Escape);
        EXPECT_FALSE(form->Visible) << "Escape left it open";
        EXPECT_TRUE(Pump([] { return QApplication::activeWindow() == FormMain->Widget(); }))
            << "the main window is not active again";
        EXPECT_EQ(FormMain->FocusedControl(), mainFocus);
        if (form->Visible)
            form->Hide();
    }
}

// The program's OK and Cancel box: after Tab the focused Cancel looks the
// default button (OK no longer does) and Enter presses it; back on OK, OK.
TEST_F(Keys, TheTwoButtonBoxDrawsTheDefaultLookOnTheButtonEnterPresses)
{
    Start(shelltest::ShippedScenario());
    if (HasFatalFailure())
        return;
    const auto looks = [](TButton *b) { return static_cast<QPushButton *>(b->Widget())->isDefault(); };
    struct Seen {
        std::string focus;
        bool okLooks = false, cancelLooks = false;
    };
    for (const bool toCancel : {true, false}) {
        SCOPED_TRACE(toCancel ? "Tab to Cancel" : "Tab round to OK");
        Seen opened, after;
        bool driven = false;
        TTimer driver(nullptr);
        driver.Interval = 10;
        driver.OnTimer = [&](TObject *) {
            if (driven || !FormMessageBox->Visible)
                return;
            driven = true;
            TFormMessageBox &box = *FormMessageBox;
            const auto seen = [&] {
                return Seen{NameOf(box.FocusedControl()), looks(box.BtnOK1), looks(box.BtnCancel)};
            };
            opened = seen();
            Type(&box, Qt::Key_Tab);
            if (!toCancel)
                Type(&box, Qt::Key_Tab);
            after = seen();
            Type(&box, Qt::Key_Return);
        };
        driver.Enabled = true;
        const int answer = ShowMessageBox("Delete it?", 1);
        driver.Enabled = false;
        ASSERT_TRUE(driven);
        EXPECT_TRUE(opened.okLooks && !opened.cancelLooks) << "opened on " << opened.focus;
        EXPECT_EQ(after.focus,
                  toCancel ? "FormMessageBox.PanelOkCancel.BtnCancel" : "FormMessageBox.PanelOkCancel.BtnOK1");
        EXPECT_EQ(after.cancelLooks, toCancel);
        EXPECT_EQ(after.okLooks, !toCancel);
        EXPECT_EQ(answer, toCancel ? 2 : 1) << "Enter pressed the other button";
    }
}

// Windows opened by a key show where their focus is at once, without a Tab
// first: Profiles by Enter on the main window's button, and the editor's
// WPS page by Enter on the Profiles window's WPS button.
TEST_F(Keys, AWindowOpenedByAKeyShowsItsFocusAtOnce)
{
    StartLinked();
    if (HasFatalFailure())
        return;
    FormMain->Show();
    ASSERT_TRUE(Activate(FormMain));
    FormMain->FocusByKey(FormMain->BtnProfile);
    Type(FormMain, Qt::Key_Return);
    ASSERT_TRUE(FormProfile->Visible);
    ASSERT_TRUE(Pump([] { return FormProfile->Active; })) << "FormProfile never takes the keys";
    TControl *first = FormProfile->FocusedControl();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(FocusMarked(first)) << NameOf(first) << " shows no focus";

    TFormProfileEdit &ed = *FormProfileEdit;
    std::string page, focus;
    bool marked = false, driven = false;
    TTimer driver(nullptr);
    driver.Interval = 10;
    driver.OnTimer = [&](TObject *) {
        if (driven || !ed.Visible || !ed.IsModal() || !ed.Active)
            return;
        driven = true;
        page = ed.m_pCurrentPage ? ed.m_pCurrentPage->Name() : "(none)";
        TControl *c = ed.FocusedControl();
        focus = NameOf(c);
        marked = c && FocusMarked(c);
        ed.ModalResult = mrCancel;
    };
    driver.Enabled = true;
    FormProfile->FocusByKey(FormProfile->BtnProfileWPS);
    Type(FormProfile, Qt::Key_Return);
    driver.Enabled = false;
    ASSERT_TRUE(driven) << "the editor never opened";
    EXPECT_EQ(page, "FrameProfileEditWPS");
    EXPECT_TRUE(marked) << focus << " shows no focus";
}

// The tour's walk on small windows: a clickable picture Tab never reaches,
// a radio group reached through one of its buttons; a Tab order that goes
// back up.
TEST_F(Keys, TheTourFindsWhatTabMissesAndWhereItGoesBackUp)
{
    const auto place = [](TCustomForm *f, TControl *c, const char *name, int left, int top) {
        c->Name = name;
        c->Parent = f;
        c->SetBounds(left, top, 80, 21);
        return c;
    };
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(100, 100, 300, 200);
    auto *edit = place(f, new TEdit(f), "editName", 10, 10);
    place(f, new TRadioButton(f), "rBtnA", 10, 60);
    place(f, new TRadioButton(f), "rBtnB", 10, 90);
    auto *picture = place(f, new TImage(f), "ImgGo", 150, 60);
    picture->OnClick = [](TObject *) {};
    f->Show();
    edit->SetFocus();
    qntour::TabWalk walk = qntour::WalkWithTab(f, nullptr);
    EXPECT_EQ(walk.unreached, std::vector<TControl *>{picture});
    EXPECT_TRUE(walk.backwards.empty());
    EXPECT_EQ(f->FocusedControl(), edit) << "the walk leaves the focus where it was";
    picture->TabStop = true;
    EXPECT_TRUE(qntour::WalkWithTab(f, nullptr).unreached.empty());

    auto *g = NewForm<TForm>(Application);
    g->SetBounds(100, 100, 300, 200);
    auto *first = place(g, new TEdit(g), "editFirst", 10, 10);
    auto *second = place(g, new TEdit(g), "editSecond", 10, 60);
    second->TabOrder = 0;
    first->TabOrder = 1;
    g->Show();
    walk = qntour::WalkWithTab(g, nullptr);
    ASSERT_EQ(walk.backwards.size(), 1u);
    EXPECT_EQ(walk.backwards.front(), std::make_pair(static_cast<TControl *>(second), static_cast<TControl *>(first)));
}

// The tip a control shows on hover, as the desktop asks for it (the control
// takes the event when it shows one).
std::string HoverTip(TControl *c)
{
    QWidget *w = c->Widget();
    const QPoint at(w->width() / 2, w->height() / 2);
    QHelpEvent e(QEvent::ToolTip, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
    return e.isAccepted() && QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
}

TEST_F(Keys, EveryHintAWindowGivesShowsOnHover)
{
    Start(shelltest::ShippedScenario());
    if (HasFatalFailure())
        return;
    FormMain->BtnProfileClick(nullptr);
    ASSERT_TRUE(FormProfile->Visible);
    const std::pair<TControl *, TUIStrId> buttons[] = {
        {FormProfile->BtnProfileAdd, STR_BtnHintAdd},           {FormProfile->BtnProfileDelete, STR_BtnHintDelete},
        {FormProfile->BtnProfileEdit, STR_BtnHintEdit},         {FormProfile->BtnProfileImport, STR_BtnHintImport},
        {FormProfile->BtnProfileExport, STR_BtnHintExport},     {FormProfile->BtnProfileWPS, STR_BtnHintWPS},
        {FormProfile->BtnProfileActivate, STR_BtnHintActivate}, {FormProfile->SysBtnClose, STR_BtnHintClose},
    };
    for (const auto &[button, text] : buttons) {
        SCOPED_TRACE(std::string(button->Name));
        ASSERT_FALSE(UIStr(text).empty());
        EXPECT_EQ(HoverTip(button), UIStr(text));
    }
    FormProfile->SysBtnCloseClick(nullptr);

    // Every window: a control given a hint lets it show (its widget carries it).
    int hinted = 0;
    for (TCustomForm *form : qntour::CreatedForms())
        qntour::ForEachControl(form, [&](TControl *c) {
            if (std::string(c->Hint).empty())
                return;
            ++hinted;
            EXPECT_TRUE(c->EffectiveShowHint()) << NameOf(c);
            EXPECT_EQ(c->Widget()->toolTip().toStdString(), std::string(c->Hint)) << NameOf(c);
        });
    EXPECT_GT(hinted, 50);

    // Picture buttons with no text of their own say what they do.
    FormMain->Show();
    const TControl *const pictures[] = {FormMain->BtnHotSpot, FormWiFiDirect->BtnRotationClockwise,
                                        FormWiFiDirect->BtnRotationCounter, FormWiFiDirect->BtnRotationClockwise_sub,
                                        FormWiFiDirect->BtnRotationCounter_sub};
    for (const TControl *c : pictures) {
        EXPECT_FALSE(std::string(c->Hint).empty()) << NameOf(c) << " has no hint";
        EXPECT_TRUE(c->EffectiveShowHint()) << NameOf(c);
    }
    EXPECT_EQ(std::string(FormMain->BtnHotSpot->Hint), UIStr(STR_HotSpot_MAINHINT));
    QToolTip::hideText();
}

// What a way out of a window asks of the adapter, reads and conversions left
// aside: the calls that change something. The main window's timers scan and
// read the scan's table at any moment, whatever window is open, so the site
// survey's calls are left aside too.
std::vector<std::string> SentCalls(const std::vector<std::string> &journal, size_t from)
{
    static const char *const kReads[] = {"Query",    "Read", "Get",       "Is",        "Check",   "Detect",    "Enum",
                                         "OIDQuery", "Rssi", "ParseInfo", "Frequency", "Convert", "SiteSurvey"};
    std::vector<std::string> sent;
    for (size_t i = from; i < journal.size(); ++i) {
        const std::string &line = journal[i];
        const size_t paren = line.find('(');
        const size_t underscore = line.find('_');
        if (paren == std::string::npos || underscore == std::string::npos || underscore > paren ||
            line.find(' ') < paren)
            continue;
        const std::string verb = line.substr(underscore + 1, paren - underscore - 1);
        bool read = false;
        for (const char *r : kReads)
            read = read || verb.rfind(r, 0) == 0;
        if (!read)
            sent.push_back(line);
    }
    return sent;
}

// One dialog: how the program opens it (returning when a modal one ends),
// the field the keys are typed in, the button Enter presses and the one
// whose way Escape takes (none: the window's own close).
struct DialogRow {
    const char *name;
    const char *form;
    const char *page;
    void (*open)();
    const char *focus;
    const char *defaultButton;
    const char *cancelButton;
    // Escape (and its button) closes the window, not only the page.
    bool closes = true;
};

class DialogKeys : public Keys {
protected:
    // Opens the row's window as the program does and runs `act` in it once it
    // shows (from inside its modal loop for a modal one); false when it never
    // showed.
    bool Drive(const DialogRow &r, const std::function<void(TCustomForm *)> &act)
    {
        TCustomForm *form = qntour::FormNamed(r.form);
        bool acted = false;
        TTimer driver(nullptr);
        driver.Interval = 10;
        driver.OnTimer = [&](TObject *) {
            if (acted || !form->Visible)
                return;
            acted = true;
            m_focusAtOpen = form->FocusedControl();
            TWinControl *root = form;
            if (r.page) {
                TFrame *page = qntour::PageNamed(form, r.page);
                qntour::SwitchToPage(page);
                root = page;
            }
            if (r.focus)
                Named(root, r.focus)->SetFocus();
            act(form);
        };
        driver.Enabled = true;
        r.open();
        Pump([&] { return acted; });
        driver.Enabled = false;
        return acted;
    }
    // Every button and picture button of the window answers with its name
    // instead of acting, until Restore.
    void Stub(TCustomForm *form, std::vector<std::string> &pressed)
    {
        qntour::ForEachControl(form, [&](TControl *c) {
            if ((dynamic_cast<TButton *>(c) || dynamic_cast<TImage *>(c)) && c->OnClick) {
                m_saved.emplace_back(c, c->OnClick);
                c->OnClick = [&pressed, c](TObject *) { pressed.push_back(c->Name); };
            }
        });
    }
    void Restore()
    {
        for (auto &[c, handler] : m_saved)
            c->OnClick = handler;
        m_saved.clear();
    }
    // The way out a user takes with the mouse: the cancel button, else the close.
    static void CloseByHand(TCustomForm *form, const DialogRow &r)
    {
        if (r.cancelButton)
            qntour::Press(Named(form, r.cancelButton));
        else
            form->UserClose();
    }

    // Where the window put the focus when it showed.
    TControl *m_focusAtOpen = nullptr;

private:
    std::vector<std::pair<TControl *, TNotifyEvent>> m_saved;
};

TEST_F(DialogKeys, EnterPressesTheDefaultButtonAndEscapeTakesTheCancelWay)
{
    const DialogRow rows[] = {
        {"ProfileEditor", "FormProfileEdit", nullptr, [] { FormProfile->BtnProfileAddClick(nullptr); },
         "editProfileName", "BtnProfileNext", "BtnProfileCancel"},
        {"PeapLogin", "FormPeapIdPwd", nullptr,
         [] {
             FormPeapIdPwd->m_pProfile->enumAuthenProtocol = 0;
             FormPeapIdPwd->ShowModal();
         },
         "editTunnelID", "BtnOK", nullptr},
        {"RejectedIdentity", "FormInvalidIdPwd", nullptr,
         [] {
             FormMain->m_nInvalidIdPwdReason = 1;
             FormInvalidIdPwd->ShowModal();
         },
         "editTunnelPassword", "BtnOK", nullptr},
        {"HiddenNetworkKey", "FormHiddenSsid", nullptr, [] { FormHiddenSsid->ShowModal(); }, "editPassword", "BtnOK",
         "BtnCancel"},
        {"SoftApNameAndKey", "FormExtendedAPIdPwd", nullptr, [] { FormExtendedAPIdPwd->ShowModal(); }, "editSSID",
         "BtnOK", nullptr},
        {"WiFiDisplayWarning", "WiFiDisplayWaning", nullptr, [] { WiFiDisplayWaning->Show(); }, "CheckDonotReminder",
         "BtnOK", nullptr},
        {"OkCancelMessage", "FormMessageBox", nullptr, [] { ShowMessageBox("Delete it?", 1); }, nullptr, "BtnOK1",
         "BtnCancel"},
        {"SelectAdapter", "FormSelectCard", nullptr, [] { FormSelectCard->ShowModal(); }, "cbBoxFriendlyName", "BtnOK",
         nullptr},
        {"ServerCertificates", "FormASManagement", nullptr, [] { FormASManagement->ShowModal(); }, "lvASCertList",
         "BtnOK", nullptr},
        {"AdvancedWindow", "FormAdvanced", nullptr, [] { FormMain->BtnAdvancedClick(nullptr); }, "editSTACert", nullptr,
         "SysBtnClose"},
        {"SoftApSettings", "FormExtendedAP", "FrameExtendedAPConfig", [] { FormMain->BtnExtendedAPClick(nullptr); },
         "editSSID", "BtnApply", "SysBtnClose"},
        {"HotspotCredential", "FormHotSpot", "FrameHotSpotAddCredential", [] { FormMain->BtnHotSpotClick(nullptr); },
         "editRealm", "BtnAddCredential", "SysBtnClose"},
        {"HotspotProfile", "FormHotSpot", "FrameHotSpotAddProfile", [] { FormMain->BtnHotSpotClick(nullptr); },
         "editProfName", "BtnAddProfile", "SysBtnClose"},
        {"WiFiDirectWizard", "FormWiFiDirectSetting", nullptr,
         [] {
             FormWiFiDirectSetting->m_enumActionTpye = ACTION_ENABLE;
             FormWiFiDirectSetting->ShowModal();
         },

         "editDeviceName", "BtnWiFiDirectNext", "BtnWiFiDirectCancel"},
        {"ProfileList", "FormProfile", nullptr, [] { FormMain->BtnProfileClick(nullptr); }, "lvProfileList", nullptr,
         "SysBtnClose"},
        {"BlockAckPage", "Form80211nSetting", "FrameAddBlockAck", [] { Form80211nSetting->Show(); },
         "editLimitBAWindowSize", "btnOK", "btnCancel", false},
    };
    StartLinked();
    if (HasFatalFailure())
        return;
    AllowSoftApWindow();
    for (const DialogRow &r : rows) {
        SCOPED_TRACE(r.name);
        TCustomForm *form = qntour::FormNamed(r.form);
        ASSERT_NE(form, nullptr);

        // Enter presses the default button; once that is disabled, nothing.
        std::vector<std::string> pressed;
        Stub(form, pressed);
        ASSERT_TRUE(Drive(r, [&](TCustomForm *f) {
            Type(f, Qt::Key_Return);
            // From a field: on a button, Enter presses that one.
            if (r.defaultButton && r.focus) {
                auto *button = Named(f, r.defaultButton);
                button->Enabled = false;
                Type(f, Qt::Key_Return);
                button->Enabled = true;
            }
            Restore();
            CloseByHand(f, r);
            if (f->IsModal())
                f->ModalResult = mrCancel;
        })) << "never shown";
        Restore();
        EXPECT_NE(m_focusAtOpen, nullptr) << "opened without taking the focus";
        EXPECT_FALSE(m_focusAtOpen && m_focusAtOpen->IsCancelButton()) << "opened on " << NameOf(m_focusAtOpen);
        EXPECT_EQ(pressed, r.defaultButton ? std::vector<std::string>{r.defaultButton} : std::vector<std::string>{});
        Settle(50ms);

        // Enter from where the window opened never takes the cancel way.
        DialogRow opening = r;
        opening.focus = nullptr;
        std::vector<std::string> byEnter;
        Stub(form, byEnter);
        ASSERT_TRUE(Drive(opening, [&](TCustomForm *f) {
            Type(f, Qt::Key_Return);
            Restore();
            CloseByHand(f, r);
            if (f->IsModal())
                f->ModalResult = mrCancel;
        }));
        Restore();
        for (const std::string &name : byEnter)
            EXPECT_FALSE(Named(form, name)->IsCancelButton()) << "Enter where it opened pressed " << name;
        if (form->Visible && r.closes)
            CloseByHand(form, r);
        Settle(50ms);

        // Escape takes the cancel button's way, or the window's close...
        size_t mark = Mark();
        bool stillShown = true, cancelRan = false;
        TControl *cancel = r.cancelButton ? Named(form, r.cancelButton) : nullptr;
        const TNotifyEvent cancelClick = cancel ? cancel->OnClick : nullptr;
        if (cancel)
            cancel->OnClick = [&](TObject *sender) {
                cancelRan = true;
                cancelClick(sender);
            };
        ASSERT_TRUE(Drive(r, [&](TCustomForm *f) {
            Type(f, Qt::Key_Escape);
            stillShown = f->Visible && !f->IsModal() ? true : f->Visible && f->ModalResult == mrNone;
        }));
        Settle(50ms);
        if (cancel)
            cancel->OnClick = cancelClick;
        EXPECT_EQ(cancelRan, cancel != nullptr) << "the cancel button's way";
        EXPECT_EQ(r.closes, !form->Visible && !stillShown) << "closed by Escape";
        const std::vector<std::string> byEscape = SentCalls(Journal(), mark);
        if (form->Visible && r.closes)
            CloseByHand(form, r);
        Settle(50ms);

        // ... and asks the adapter for what that way asks, no more.
        mark = Mark();
        ASSERT_TRUE(Drive(r, [&](TCustomForm *f) { CloseByHand(f, r); }));
        Settle(50ms);
        EXPECT_EQ(r.closes, !form->Visible) << "closed by hand";
        EXPECT_EQ(byEscape, SentCalls(Journal(), mark));
        if (form->Visible)
            form->Hide();
    }
}

} // namespace keystest
