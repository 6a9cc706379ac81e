// qntour: starts the program as QnUI starts, then saves a picture of every
// window it created, and of every page of the paged ones, into a folder, and
// lists what does not fit: texts their controls cut, controls their window
// cuts or that lie over each other, pictures over labels or pictures, list
// headers their columns cut, scroll bars a list needs only for the other's
// room, group boxes along their window's border; and what does not look as
// it is: disabled controls drawn in their enabled colours, disabled fields
// filled as enabled ones, outlines the window's controls break, marks and
// texts that do not stand out from what is behind them, frames a scale that
// is not whole breaks; and, with Tab pressed round each window as pictured,
// the controls it never reaches and the steps it takes back up the window
// against reading order. The message
// box is pictured with the longest message each kind shows, the progress
// box at a step of a connection.
// Run by `scripts/run --tour` under a display of its own.
//
// Each page is opened as a user opens it: its tab pressed, or the window's
// own page switch for a wizard's pages, so that the page's enter step fills
// it. Only what a user reaches under the settings in use is pictured; what
// other settings reach is pictured in passes of its own (Passes.h), each a
// start of the program with those settings, named in the pictures' names.
//
// Then it plays a Wi-Fi Display session in each role as a user would, with
// the simulated television and phone (Sessions.h), and pictures the window
// and the screen while they play.
//
// The program's settings (QnUI.ini beside it) are read from a copy in a
// folder of the tour's own, removed at its end, with the tour's worlds and
// the home, configuration, cache and runtime folders the program and its
// peers use: nothing is left beside the program or in the user's home.
//
// Usage: qntour FOLDER
// At the scale the desktop gives (QT_SCALE_FACTOR), the pictures at the
// screen's pixels; QNTOUR_PALETTE=dark hands the program a dark desktop's
// palette before its windows are made.
// Windows that come up modally on the way (message boxes) are pictured and
// answered. Exit code 0 when every window was pictured and the session ran.
// A pass runs as qntour FOLDER --pass N --settings FILE --findings FILE.
#include "advanced/AdvancedForm.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "display/WiFiDisplayForm.h"
#include "hotspot/HotSpotForm.h"
#include "hotspot/HotSpotMainFrame.h"
#include "platform/vcl/Vcl.h"
#include "platform/vcl/qt/QtBridge.h"
#include "platform/win32/Paths.h"
#include "shell/MainForm.h"
#include "shell/WinMain.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileForm.h"
#include "tools/tour/Devices.h"
#include "tools/tour/EditorKinds.h"
#include "tools/tour/Geometry.h"
#include "tools/tour/IniText.h"
#include "tools/tour/Looks.h"
#include "tools/tour/MessageBoxes.h"
#include "tools/tour/Passes.h"
#include "tools/tour/Sessions.h"
#include "tools/tour/TabWalk.h"
#include "tools/tour/TextFit.h"
#include "tools/tour/WindowWalk.h"
#include "ui/BaseForm.h"
#include "ui/MessageBoxDialog.h"
#include "ui/MessageHelpers.h"
#include "ui/ProgressMsgForm.h"
#include "ui/QnImage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path g_folder;
int g_failures = 0;
std::set<std::string> g_modalsSeen;
// Modal windows answered otherwise than with OK: by the session as a user
// would, or closed by the tour once it has pictured them from inside.
std::set<TCustomForm *> g_answeredBySession;
// While the walk presses buttons: what a press brings up modally the walk
// answers itself, with Cancel, as a user backs out of it.
bool g_pressing = false;
// Menu items the walk picked by the keys.
int g_menuItemsPicked = 0;
// What the pictures showed and what does not fit, each told once however
// many pages show it. A pass keeps its lines for the tour to tell.
qntour::Findings g_found;
bool g_quiet = false;
// The passes the settings in use call for, and every page the walk saw.
std::set<int> g_needed;
std::set<std::string> g_everyPage;
// Windows with no control to picture, each with why.
std::vector<std::string> g_notPictured;

using qntour::WaitFor;

void Settle(std::chrono::milliseconds time)
{
    WaitFor([] { return false; }, time);
}

void Fail(const std::string &line)
{
    std::fprintf(stderr, "tour: %s\n", line.c_str());
    ++g_failures;
}

// Each line is told with its kind: "cut text: ...".
void Report(std::set<std::string> &seen, const std::string &line)
{
    if (seen.insert(line).second && !g_quiet)
        std::printf("tour: %s\n", line.c_str());
}

void Report(std::set<std::string> &seen, const char *kind, const std::string &line)
{
    Report(seen, std::string(kind) + ": " + line);
}

void ReportCutTexts(TCustomForm *form)
{
    for (const qntour::CutText &cut : qntour::CutTexts(form))
        Report(g_found.texts, "cut text", qntour::Describe(cut));
}

// The window as pictured, with page in front when it has pages.
void ReportGeometry(TCustomForm *form, const TFrame *page)
{
    for (const qntour::Misplaced &m : qntour::MisplacedControls(form, page)) {
        if (m.fault == qntour::Fault::OverPicture) {
            Report(g_found.drawings, "picture over", qntour::Describe(m));
            continue;
        }
        if (m.fault == qntour::Fault::BoxCut) {
            Report(g_found.boxes, "group box cut", qntour::Describe(m));
            continue;
        }
        const char *kind = m.fault == qntour::Fault::Outside      ? "control outside"
                           : m.fault == qntour::Fault::PictureCut ? "picture cut"
                           : m.fault == qntour::Fault::AcrossBand ? "control across the band"
                                                                  : "control overlapping";
        Report(g_found.outside, kind, qntour::Describe(m));
    }
    for (const qntour::CutHeader &cut : qntour::CutHeaders(form, page))
        Report(g_found.headers, "cut header", qntour::Describe(cut));
    for (const qntour::NeedlessBar &bar : qntour::NeedlessScrollBars(form, page))
        Report(g_found.bars, "needless scroll bar", qntour::Describe(bar));
}

// Makes the window the active one, where a focus shows and the keys go.
bool MakeActive(TCustomForm *form)
{
    // A window closed just before may hand the keyboard back meanwhile:
    // brought to the front again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (form->Widget()->isActiveWindow())
            return true;
        form->BringToFront();
        if (WaitFor([form] { return form->Widget()->isActiveWindow(); }, 500ms))
            return true;
    }
    return false;
}

// Tab and Shift+Tab round the window as it is: where they are trapped, the
// stops they reach that draw no focus; and the tabs it shows disabled yet
// drawn as enabled.
void ReportKeys(TCustomForm *form)
{
    MakeActive(form);
    const qntour::KeyWalk keys = qntour::WalkKeys(form);
    for (const std::string &trap : keys.traps)
        Report(g_found.traps, "Tab trapped", trap);
    for (const TControl *c : keys.unmarked)
        Report(g_found.unmarked, "Tab stop drawn without focus", qntour::PathOf(c));
    for (const TQnImage *tab : qntour::DisabledTabsDrawnEnabled(form))
        Report(g_found.deadTabs, "tab that does nothing",
               qntour::PathOf(tab) + ": disabled, drawn enabled or saying nothing");
}

// The push buttons pressed by the keys: a focus a press moves off its button.
void ReportPresses(TCustomForm *form)
{
    g_pressing = true;
    const std::vector<std::string> found = qntour::FocusMovedByPress(form);
    g_pressing = false;
    for (const std::string &moved : found)
        Report(g_found.movedFocus, "focus moved by a press", moved);
}

// The changes asked of the adapter so far: the calls in the world's journal
// that are no readings.
size_t ChangesAsked()
{
    const char *path = std::getenv("QNSIM_JOURNAL");
    std::ifstream in(path ? path : "");
    size_t asked = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        if (space != std::string::npos && qntour::AsksAChange(std::string_view(line).substr(space + 1)))
            ++asked;
    }
    return asked;
}

// Each pop-up menu of the window's controls opened by the keys and each item
// it offers picked in turn: the items that did nothing, and the menus the
// keys do not open.
void ReportMenus(TCustomForm *form)
{
    MakeActive(form);
    const auto displayOn = [form] {
        if (form != FormWiFiDisplay)
            return false;
        FormWiFiDisplay->ReadWDPConfigFromDriver();
        return FormWiFiDisplay->m_WDPConfig.ConfigMode == CONFIG_MODE_WDP_ENABLED;
    };
    const bool wasOn = displayOn();
    g_pressing = true;
    const std::unique_ptr<qntour::MenuUser> user = qntour::DesktopMenuUser();
    const qntour::MenuWalk walk = qntour::WalkMenus(form, *user, ChangesAsked);
    // Wi-Fi Display switched off in the driver has no item that switches it
    // back on: the window's own switch does, before the sessions the tour plays.
    if (wasOn && !displayOn())
        FormWiFiDisplay->SetWDPConfigToDriver(1);
    g_pressing = false;
    g_menuItemsPicked += walk.picked;
    for (const std::string &idle : walk.idle)
        Report(g_found.idleMenuItems, "menu item that did nothing", idle);
    for (const std::string &control : walk.unopened)
        Report(g_found.idleMenuItems, "menu the Menu key does not open", control);
}

// A window whose focus, where it opened, is on a control
// that ends something (the radio switch, a disconnect or delete button):
// Enter or Space there would end it unasked.
void ReportEndingFocus(TCustomForm *form)
{
    const TControl *focused = form->FocusedControl();
    if (focused && focused->NeverFirstFocus)
        Report(g_found.endingFocus, "first focus that ends something", qntour::PathOf(focused));
}

// The main window with the radio off, and its switch pressed by Space each
// way: it opens where Enter ends nothing, and the switch keeps the focus on
// the face shown in its place. The radio is on again after.
void WalkTheRadioSwitch()
{
    if (!FormMain->ImgRadioOn->Visible || !FormMain->ImgRadioOn->Enabled || !MakeActive(FormMain))
        return;
    const bool byKey = vclqt::InputByKey();
    FormMain->ImgRadioOnClick(nullptr);
    FormMain->SelectFirst(FormMain->FocusScope());
    ReportEndingFocus(FormMain);
    FormMain->FocusByKey(FormMain->ImgRadioOff);
    for (TControl *face :
         {static_cast<TControl *>(FormMain->ImgRadioOff), static_cast<TControl *>(FormMain->ImgRadioOn)}) {
        if (FormMain->FocusedControl() != face)
            break;
        qntour::TypeKey(FormMain, Qt::Key_Space);
        TControl *after = FormMain->FocusedControl();
        TControl *other = face == FormMain->ImgRadioOff ? static_cast<TControl *>(FormMain->ImgRadioOn)
                                                        : static_cast<TControl *>(FormMain->ImgRadioOff);
        if (after != other)
            Report(g_found.movedFocus, "focus moved by a press",
                   qntour::PathOf(face) + " -> " + (after ? qntour::PathOf(after) : std::string("no control")));
    }
    if (!FormMain->m_bRadio)
        FormMain->ImgRadioOffClick(nullptr);
    FormMain->SelectFirst(FormMain->FocusScope());
    vclqt::NoteInputByKey(byKey);
}

// Tab pressed round the window as pictured: the controls it never reaches
// and where it goes back up the window.
void ReportTabWalk(TCustomForm *form, const TFrame *page)
{
    const qntour::TabWalk walk = qntour::WalkWithTab(form, page);
    for (const TControl *c : walk.unreached)
        Report(g_found.untabbed, "Tab never reaches", qntour::PathOf(c));
    for (const auto &[from, to] : walk.backwards)
        Report(g_found.tabOrder, "Tab back up the window", qntour::PathOf(from) + " -> " + qntour::PathOf(to));
    ReportKeys(form);
}

// The picture at one pixel a point (`shot`) and as the screen shows it
// (`scaled`), before the outline is applied.
void ReportLooks(TCustomForm *form, const TFrame *page, const QImage &shot, const QImage &scaled)
{
    for (const qntour::HardToRead &control : qntour::HardToReadControls(form, page))
        Report(g_found.unreadable, "hard to read", qntour::Describe(control));
    for (const qntour::BrokenFrame &frame : qntour::BrokenFrames(form, page, scaled))
        Report(g_found.frames, "frame broken", qntour::Describe(frame));
    for (const qntour::EnabledLook &look : qntour::DisabledDrawnEnabled(form, page))
        Report(g_found.disabled, "disabled drawn enabled", qntour::Describe(look));
    for (const qntour::EnabledField &field : qntour::DisabledFieldsDrawnEnabled(form, page))
        Report(g_found.fields, "disabled field drawn enabled", qntour::Describe(field));
    for (const qntour::OutlineGap &gap : qntour::OutlineGaps(form, shot))
        Report(g_found.gaps, "outline gap", qntour::Describe(gap));
}

std::string PageName(const TCustomForm *form, const TFrame *page)
{
    return form->Name() + "." + page->Name();
}

// What a person sees of the window: pixels outside its outline are see-through.
// Every picture is looked at for what does not fit, with page in front when
// the window has pages.
bool Save(TCustomForm *form, const std::string &name, const TFrame *page = nullptr)
{
    QWidget *widget = form->Widget();
    if (!widget || form->Width <= 0 || form->Height <= 0) {
        Fail(name + " has no picture");
        return false;
    }
    // As the screen shows it, at its scale; the checks measure the window
    // at one pixel a point, where its controls' coordinates are.
    QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage grabbed = shot, measured = qntour::PointPicture(widget);
    if (form->HasRegion()) {
        QImage shaped(shot.size(), QImage::Format_ARGB32);
        shaped.setDevicePixelRatio(shot.devicePixelRatio());
        shaped.fill(Qt::transparent);
        QRegion outline;
        for (const RECT &r : form->RegionRects())
            outline += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        QPainter painter(&shaped);
        painter.setClipRegion(outline);
        painter.drawImage(QPoint(0, 0), shot);
        painter.end();
        shot = shaped;
    }
    const fs::path file = g_folder / (name + ".png");
    if (!shot.save(QString::fromStdString(file.string()))) {
        Fail("cannot write " + file.string());
        return false;
    }
    ++g_found.pictures;
    std::printf("tour: %s\n", file.c_str());
    g_found.windows.insert(form->Name());
    if (page)
        g_found.pages.insert(PageName(form, page));
    ReportCutTexts(form);
    ReportGeometry(form, page);
    ReportLooks(form, page, measured, grabbed);
    ReportTabWalk(form, page);
    return true;
}

// The first words of a message, for a picture's name.
std::string FirstWords(const std::string &text, int count)
{
    std::string words;
    for (size_t at = 0; at < text.size() && count > 0;) {
        if (!std::isalnum(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])))
            ++end;
        words += "-" + text.substr(at, end - at);
        at = end;
        --count;
    }
    return words;
}

// A window that came up modally is pictured once and answered, so the tour
// goes on; the message box once with each message.
void AnswerModals()
{
    if (g_pressing)
        return;
    for (TCustomForm *form : qntour::CreatedForms()) {
        if (!form->IsModal() || !form->Visible || form->ModalResult != mrNone || g_answeredBySession.count(form))
            continue;
        // A pass answers what the tour's own start pictured already.
        std::string name = "modal-" + form->Name();
        const bool message = form == FormMessageBox;
        if (g_modalsSeen.insert(message ? FormMessageBox->m_strMessage : name).second && !g_quiet) {
            Settle(200ms);
            if (message) {
                // Numbered in the order they came, named by their first words.
                static int boxes = 0;
                char number[16];
                std::snprintf(number, sizeof number, "-%02d", ++boxes);
                name += number + FirstWords(FormMessageBox->m_strMessage, 4);
                g_found.messageBoxes.insert(name);
            }
            Save(form, name);
        }
        form->ModalResult = mrOk;
    }
}

// A window without a control shown has nothing to picture: it is named with
// why a user never sees more of it. A window left without a reason fails the
// tour, so that no window goes unpictured unnoticed.
void NotPictured(const TCustomForm *form)
{
    static const struct {
        const char *form;
        const char *why;
    } reasons[] = {
        {"FormHide", "the application's hidden main form, never shown"},
        {"FormResource", "holds the skin's pictures and the texts, never shown"},
        {"WDPUIBCControlPanelForm", "the UIBC Control Panel, an empty area standing for the source's screen in a sink "
                                    "session whose source takes input back (the simulated phone takes none)"},
    };
    const std::string name = form->Name();
    for (const auto &r : reasons)
        if (name == r.form) {
            g_notPictured.push_back(name + ", " + r.why);
            return;
        }
    Fail(name + " shows no control and is named with no reason not to picture it");
}

bool HasVisibleControl(TCustomForm *form)
{
    for (int i = 0; i < form->ControlCount; ++i)
        if (form->Controls[i]->Visible)
            return true;
    return false;
}

std::string Numbered(int index, const std::string &name)
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d-", index);
    return prefix + name;
}

// What a live run shows in a window soon after it opens, waited for before
// the picture: the profile list marks the connected profile on its next tick.
void WaitForLiveState(TCustomForm *form)
{
    if (form == FormProfile) {
        const auto connectedMark = [] {
            const int row = FormProfile->FindActiveProfileItem();
            return row >= 0 && FormProfile->m_pProfileList[static_cast<size_t>(row)].nActive == 0;
        };
        if (!WaitFor(connectedMark, 15s))
            Fail("the profile list does not mark the connected profile");
    }
    // The status poller greys the WMM tab on its next tick after an ad hoc link.
    if (form == FormAdvanced && FormAdvanced->TabBtnWMM->Visible) {
        const auto tabFollowsTheLink = [] {
            WLAN_STATUS link{};
            QnCall(QNWLAPI.QNWL_QueryWLANStatus, &link, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}});
            if (link.status != QnStatus_Connected)
                return false;
            const bool adHoc = link.networkType == static_cast<ULONG>(Ndis802_11IBSS);
            return FormAdvanced->TabBtnWMM->Enabled != adHoc;
        };
        if (!WaitFor(tabFollowsTheLink, 15s)) {
            WLAN_STATUS link{};
            QnCall(QNWLAPI.QNWL_QueryWLANStatus, &link, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}});
            Fail("the WMM tab does not follow the link (status " + std::to_string(link.status) + ", network type " +
                 std::to_string(link.networkType) + ", tab " +
                 (FormAdvanced->TabBtnWMM->Enabled ? "enabled" : "disabled") + ")");
        }
    }
}

// A window shown as a user opens it, at its live state; hidden again when
// the tour showed it.
class OpenWindow {
public:
    explicit OpenWindow(TCustomForm *form) : m_form(form), m_wasVisible(form->Visible)
    {
        if (!m_wasVisible)
            form->Show();
        Settle(300ms);
        WaitForLiveState(form);
        if (!m_wasVisible)
            ReportEndingFocus(form);
    }
    ~OpenWindow()
    {
        if (!m_wasVisible)
            m_form->Hide();
    }

private:
    TCustomForm *m_form;
    bool m_wasVisible;
};

// Opens the Wi-Fi Direct settings wizard with `open` and presses its Next,
// as a user who takes what the wizard offers; false when it did not open.
bool ThroughWizard(const std::function<void()> &open)
{
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    g_answeredBySession.insert(&wizard);
    bool pressed = false;
    TTimer inside(nullptr);
    inside.Interval = 50;
    inside.OnTimer = [&](TObject *) {
        if (pressed || !wizard.Visible || !wizard.IsModal())
            return;
        pressed = true;
        inside.Enabled = false;
        Settle(200ms);
        qntour::Press(wizard.BtnWiFiDirectNext);
    };
    inside.Enabled = true;
    open();
    inside.Enabled = false;
    g_answeredBySession.erase(&wizard);
    return pressed;
}

// What a user does in a window before some of its pages can be reached, and
// undoes afterwards: the Hotspot 2.0 window offers its adding tabs once
// Hotspot 2.0 is switched on.
class UserSteps {
public:
    explicit UserSteps(TCustomForm *form)
    {
        if (form != FormHotSpot || !FormHotSpot->FrameHotSpotMain)
            return;
        TFrameHotSpotMain &main = *FormHotSpot->FrameHotSpotMain;
        qntour::Press(main.rBtnEnableHS20);
        if (!WaitFor([] { return FormHotSpot->TabBtnHotSpotAddCredential->Visible; }, 10s))
            Fail("switching Hotspot 2.0 on offers no adding tabs");
        m_undo = [&main] {
            // Back on the main page, where the switch is.
            qntour::Press(FormHotSpot->TabBtnHotSpot);
            qntour::Press(main.rBtnDisableHS20);
        };
    }
    ~UserSteps()
    {
        if (m_undo)
            m_undo();
    }

private:
    std::function<void()> m_undo;
};

// The Wi-Fi Direct window drawing this computer and the devices around it:
// Wi-Fi Direct on, this computer a group owner of its own, and the devices
// a scan finds (a group owner with a member among them); switched off again
// as a user does, once its group has ended.
class DevicesAround {
public:
    DevicesAround()
    {
        if (FormWiFiDirect && FormWiFiDirectSetting)
            Arrange();
    }
    ~DevicesAround()
    {
        if (m_undo)
            m_undo();
    }

private:
    std::function<void()> m_undo;

    void Arrange()
    {
        TFormWiFiDirect &w = *FormWiFiDirect;
        if (!w.m_bEnableWiFiDirect) {
            if (!ThroughWizard([&w] { w.ImgWiFiDirectOffDblClick(w.ImgWiFiDirectOff); }) ||
                !WaitFor([&w] { return w.m_bEnableWiFiDirect != 0; }, 15s)) {
                Fail("Wi-Fi Direct does not come on from its switch");
                return;
            }
            // Off again as a user switches it, answering the question.
            m_undo = [&w] {
                w.ImgWiFiDirectOnDblClick(w.ImgWiFiDirectOn);
                if (!WaitFor([&w] { return w.m_bEnableWiFiDirect == 0; }, 15s))
                    Fail("Wi-Fi Direct does not go off from its switch");
            };
        }
        if (!(w.MyDeviceData.EntryStatus & ENTRYSTATUS_GOREADY)) {
            if (!ThroughWizard([&w] { w.OnAutonomousGO(nullptr); }) ||
                !WaitFor([&w] { return (w.MyDeviceData.EntryStatus & ENTRYSTATUS_GOREADY) != 0; }, 15s))
                Fail("this computer does not become a group owner of its own");
            // Its own group ends from its menu, before anything else is undone.
            m_undo = [&w, off = m_undo] {
                w.OnDisconnect(nullptr);
                if (!WaitFor([&w] { return (w.MyDeviceData.EntryStatus & ENTRYSTATUS_GOREADY) == 0; }, 15s))
                    Fail("this computer's own group does not end from its menu");
                if (off)
                    off();
            };
        }
        // A scan waits for the one before to be some seconds old.
        WaitFor([&w] { return !w.m_bDisableScan; }, 10s);
        w.OnScan(nullptr);
        const auto found = [&w] {
            int devices = 0;
            bool group = false;
            for (const _WIFI_DIRECT_TOPOPOGY &t : w.m_vecTopology) {
                ++devices;
                group = group || t.nNumOfSubMember > 0;
            }
            return devices >= 3 && group;
        };
        if (!WaitFor(found, 30s)) {
            std::string seen;
            for (const _WIFI_DIRECT_TOPOPOGY &t : w.m_vecTopology)
                seen += " \"" + WiFiDirectDeviceName(t) + "\"";
            Fail("the Wi-Fi Direct scan does not find three devices, one a group with a member:" + seen);
        }
        Settle(300ms);
    }
};

// The Wi-Fi Direct window with the devices around this computer drawn, and
// again once a click on a group's owner brings it to the middle of the ring
// with its members beside it. After the Wi-Fi Display sessions: once Wi-Fi
// Direct has been switched off, a TDLS session no longer comes up.
void PictureDevicesAround()
{
    const std::vector<TCustomForm *> forms = qntour::CreatedForms();
    const auto at = std::find(forms.begin(), forms.end(), static_cast<TCustomForm *>(FormWiFiDirect));
    if (at == forms.end())
        return;
    const int index = static_cast<int>(at - forms.begin()) + 1;
    TFormWiFiDirect &w = *FormWiFiDirect;
    OpenWindow open(&w);
    DevicesAround around;
    Save(&w, Numbered(index, w.Name() + "-devices"));
    // The ring turned by its buttons, as a user turns it by the keys.
    MakeActive(&w);
    ReportPresses(&w);
    for (int p = 0; p < TFormWiFiDirect::kRing; ++p) {
        const _DEVICE_ENTRY *e = w.EntryAt(p);
        if (e && e->nNumOfSubMember > 0 && w.ImgDevice[p]->Visible) {
            qntour::Press(w.ImgDevice[p]);
            if (!WaitFor([&w] { return w.ImgDeviceSub[0]->Visible; }, 5s))
                Fail("a click on the group's owner does not show its members");
            Settle(300ms);
            Save(&w, Numbered(index, w.Name() + "-group-in-the-middle"));
            // This computer's menu and the devices' menus, a group's members in the middle too.
            ReportMenus(&w);
            return;
        }
    }
    Fail("the Wi-Fi Direct ring draws no group with members");
}

void WaitForTheLink()
{
    // The start-up connection and the first status ticks fill the main window.
    if (!WaitFor([] { return FormMain && FormMain->Visible; }, 30s))
        std::fprintf(stderr, "tour: the main window did not come up; going on\n");
    WaitFor([] { return FormMain && !std::string(FormMain->lblSSID->Caption).empty(); }, 15s);
    Settle(2s);
}

// How a user comes to a wizard's page: the action the wizard is opened for,
// which starts it on a page, and Next pressed so many times from there. The
// Wi-Fi Direct window opens its settings wizard for one action at a time.
struct WizardStart {
    const char *page;
    int action;
    int nexts;
};

const WizardStart *StartOf(const TCustomForm *form, const TFrame *page)
{
    static const WizardStart starts[] = {
        {"FrameWiFiDirectSettingDeviceName", ACTION_ENABLE, 0},
        {"FrameWiFiDirectSettingWPS", ACTION_CONNECT, 0},
        {"FrameWiFiDirectSettingAutonomousGO", ACTION_AUTONOMOUSGO, 0},
        {"FrameWiFiDirectSettingAdvanced", ACTION_CONNECT, 1},
    };
    if (form != FormWiFiDirectSetting)
        return nullptr;
    for (const WizardStart &start : starts)
        if (page->Name() == start.page)
            return &start;
    return nullptr;
}

TFrameBase *CurrentPage(TCustomForm *form)
{
    auto *window = dynamic_cast<TFormBase *>(form);
    return window ? window->m_pCurrentPage : nullptr;
}

// Opens the page as a user does; false when the settings in use give no way to it.
bool OpenAsUser(TCustomForm *form, TFrame *page)
{
    if (const WizardStart *start = StartOf(form, page)) {
        TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
        wizard.Hide();
        wizard.m_enumActionTpye = start->action;
        wizard.Show();
        for (int i = 0; i < start->nexts; ++i)
            qntour::Press(wizard.BtnWiFiDirectNext);
        return CurrentPage(form) == page;
    }
    return qntour::OpenPage(form, page);
}

// A window a user opens only from a button of another, modally, with what
// that button loads into it: pictured from inside its loop, then closed.
void OpenModally(TCustomForm *form, TControl *button, const std::function<void()> &walk)
{
    g_answeredBySession.insert(form);
    bool walked = false;
    TTimer inside(nullptr);
    inside.Interval = 50;
    inside.OnTimer = [&](TObject *) {
        if (walked || !form->Visible || !form->IsModal())
            return;
        walked = true;
        inside.Enabled = false;
        Settle(300ms);
        walk();
        form->ModalResult = mrCancel;
    };
    inside.Enabled = true;
    qntour::Press(button);
    inside.Enabled = false;
    g_answeredBySession.erase(form);
    if (!walked)
        Fail(form->Name() + " does not open from " + qntour::PathOf(button));
}

// A way a user opens a window, with the pages it leads to: a button of
// another window that opens it modally (none: the window is shown), with
// a row of that window's list chosen first (by its SSID; none: as it is).
struct Opening {
    TControl *button = nullptr;
    std::vector<TFrame *> pages;
    const char *ssid = nullptr;
};

// The SSID of the tour's profile that signs on with a certificate (TLS).
constexpr const char *kCertificateProfileSsid = "QuenorCorp";

// The profile editor comes from the profile list: from Edit on the connected
// profile, so that its pages show that profile as a user editing it sees
// them; its 802.1X page from Edit on the profile that signs on with a
// certificate, as a user sees it with the password that method needs none
// of; and from the WPS button for its WPS pages, with the access points that
// offer WPS in them.
std::vector<Opening> OpeningsOf(TCustomForm *form, const std::vector<TFrame *> &pages)
{
    if (form != FormProfileEdit || !FormProfile)
        return {{nullptr, pages}};
    Opening edit{FormProfile->BtnProfileEdit, {}}, dot1x{FormProfile->BtnProfileEdit, {}, kCertificateProfileSsid},
        wps{FormProfile->BtnProfileWPS, {}};
    for (TFrame *page : pages)
        (page->Name().find("WPS") != std::string::npos ? wps
         : page->Name() == "FrameProfileEdit8021X"     ? dot1x
                                                       : edit)
            .pages.push_back(page);
    std::vector<Opening> openings;
    for (const Opening *o : {&edit, &dot1x, &wps})
        if (!o->pages.empty())
            openings.push_back(*o);
    return openings;
}

// Chooses the profile list's row of the SSID, as a user clicks it; the row
// chosen before comes back with the end of the choice.
class ChosenProfile {
public:
    explicit ChosenProfile(const char *ssid) : m_before(FormProfile ? FormProfile->lvProfileList->ItemIndex : -1)
    {
        if (!ssid || !FormProfile)
            return;
        TListView *list = FormProfile->lvProfileList;
        for (int row = 0; row < list->Items->Count; ++row)
            if (list->Items->Item[row]->SubItems->Count > 1 && list->Items->Item[row]->SubItems->Strings[1] == ssid) {
                list->ItemIndex = row;
                m_chosen = true;
                return;
            }
        Fail(std::string("the profile list has no profile of ") + ssid);
    }
    ~ChosenProfile()
    {
        if (m_chosen)
            FormProfile->lvProfileList->ItemIndex = m_before;
    }

private:
    int m_before;
    bool m_chosen = false;
};

// Opens the window as a user does, runs `walk` on it and closes it again.
void WithWindowOpen(TCustomForm *form, const Opening &opening, const std::function<void()> &walk)
{
    if (opening.button) {
        OpenWindow from(opening.button->GetParentForm());
        ChosenProfile chosen(opening.ssid);
        OpenModally(form, opening.button, walk);
        return;
    }
    OpenWindow open(form);
    walk();
}

// Opens each page as a user does and pictures it; `suffix` names the
// settings of a pass, which must reach every page it is given.
void PicturePages(TCustomForm *form, int index, const std::vector<TFrame *> &pages, const std::string &suffix)
{
    UserSteps steps(form);
    std::vector<bool> wereVisible;
    for (TFrame *page : pages)
        wereVisible.push_back(page->Visible);
    for (TFrame *page : pages) {
        if (!OpenAsUser(form, page)) {
            // Under the settings in use no tab of it shows.
            if (!suffix.empty())
                Fail("the settings " + suffix.substr(1) + " do not reach " + PageName(form, page));
            continue;
        }
        Settle(100ms);
        Save(form, Numbered(index, form->Name() + "-" + page->Name() + suffix), page);
    }
    // A wizard hides the pages its action does not start on when it next
    // opens; a tabbed window keeps the page of its last tab.
    if (!qntour::HasTabStrip(form))
        for (size_t i = 0; i < pages.size(); ++i)
            pages[i]->Visible = wereVisible[i];
}

// Each kind of box with the longest message it shows, pictured as the
// program shows it (answered by AnswerModals): the message box with OK and
// the messages that name a file the program cannot use and why (the
// settings store a link or a folder, in the words the store tells them; a
// key file too short), with OK and Cancel and the longest question; the
// progress box with its message, percentage and PIN.
void PictureMessageBoxes()
{
    const std::vector<qntour::BoxMessage> messages = qntour::LongestMessages();
    for (const qntour::BoxMessage &m : messages)
        if (!m.okCancel)
            ShowMessageBox(m.text, m.okCancel);
    // The key file's message comes up as the program tells it.
    const size_t seen = g_modalsSeen.size();
    if (!qntour::ShortenKeyFile())
        Fail("no key file too short to be a key can be made in " + QnConfigDir());
    else if (!WaitFor([seen] { return g_modalsSeen.size() > seen; }, 10s))
        Fail("no message tells of the key file too short to be a key");
    for (const qntour::BoxMessage &m : messages)
        if (m.okCancel)
            ShowMessageBox(m.text, m.okCancel);

    TFormProgressMsg &progress = *FormProgressMsg;
    qntour::ShowLongestProgress(progress);
    Settle(200ms);
    const std::string name = "modal-FormProgressMsg-with-PIN";
    if (Save(&progress, name))
        g_found.messageBoxes.insert(name);
    progress.Close();
}

// A key pressed and let go where the desktop sends it: the focused control
// of the active window, else that window; false when no window is active.
bool UserKey(int key, int modifiers = 0)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (!target)
        return false;
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, key, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(target, &e);
    }
    Settle(30ms);
    return true;
}

// Opens the window as a user does with the keys: Tab to its button in the
// main window and Enter; shown as the program shows it where it has none.
// True once it, or what it opened over itself, has the keys; false when it
// did not open or never took them.
bool OpenByKeys(TCustomForm *form)
{
    TControl *button = qntour::MainButtonOf(form);
    if (button && button->Visible && button->Enabled && MakeActive(FormMain)) {
        for (size_t press = 0; press <= FormMain->TabStops().size() && FormMain->FocusedControl() != button; ++press)
            UserKey(Qt::Key_Tab);
        if (FormMain->FocusedControl() == button)
            UserKey(Qt::Key_Return);
    }
    if (!form->Visible)
        form->Show();
    const auto keysGoThere = [] {
        TCustomForm *active = Screen->ActiveForm;
        return active && active != FormMain && active->Visible;
    };
    return form->Visible && WaitFor(keysGoThere, 30s);
}

// The keys that change a stop in place and leave the focus on no control.
// Walked where a user meets the window, not in the states pictured: a change
// taken back may leave more behind (a drop-down list's choice that filled
// the pages after it), which no picture is to show.
void ReportChanges(TCustomForm *form)
{
    for (const std::string &lost : qntour::FocusLostOnChange(form))
        Report(g_found.lostFocus, "focus lost after a change", lost);
    ReportPresses(form);
    ReportMenus(form);
}

// Each window as a user meets it, by the keys: in the state it first shows
// (Hotspot 2.0 off, nothing chosen) in the order the program made them, then
// again the other way round, each after the others were used. Where it
// opens with the focus, Tab and Shift+Tab round it, its tabs pressed by the
// keys, the keys that change its stops in place; closed with Escape, as a
// user closes it.
void WalkAsUsersMeetThem()
{
    std::vector<TCustomForm *> forms;
    for (TCustomForm *form : qntour::CreatedForms()) {
        const std::string name = form->Name();
        if (form == FormMain || form == FormMessageBox || form == FormProgressMsg || form == FormProfileEdit ||
            !HasVisibleControl(form) || form->Visible || qntour::PassOf(g_needed, name, "") >= 0)
            continue;
        forms.push_back(form);
    }
    std::set<TCustomForm *> opened;
    const auto walk = [&](TCustomForm *form) {
        // The soft access point's window, in station mode, is closed by the
        // program at its next status tick: no user meets it.
        if (!qntour::StaysOpen(form))
            return;
        const bool hasTheKeys = OpenByKeys(form);
        if (!form->Visible)
            return;
        opened.insert(form);
        // What comes up over it as it opens (the Wi-Fi Display reminder over
        // the Wi-Fi Direct window) a user meets first, and answers by Enter.
        TCustomForm *over = Screen->ActiveForm;
        if (over && over != form && over != FormMain && over->Visible && !over->IsModal()) {
            if (const TControl *inert = qntour::InertFocus(over))
                Report(g_found.inertFocus, "first focus that does not act",
                       over->Name() + ": " + (inert == over ? std::string("on no control") : qntour::PathOf(inert)));
            ReportEndingFocus(over);
            ReportKeys(over);
            ReportChanges(over);
            UserKey(Qt::Key_Return);
            if (!WaitFor([over] { return !over->Visible; }, 30s)) {
                Fail(over->Name() + " over " + form->Name() + " does not close on Enter");
                over->Hide();
            }
        }
        if (!hasTheKeys || !MakeActive(form))
            Report(g_found.traps, "Tab trapped", form->Name() + ": never the active window, where the keys go");
        const std::string name = form->Name();
        if (const TControl *inert = qntour::InertFocus(form))
            Report(g_found.inertFocus, "first focus that does not act",
                   name + ": " + (inert == form ? std::string("on no control") : qntour::PathOf(inert)));
        ReportEndingFocus(form);
        ReportKeys(form);
        ReportChanges(form);
        for (const TQnImage *tab : qntour::TabsThatOpenNothing(form))
            Report(g_found.deadTabs, "tab that does nothing", qntour::PathOf(tab) + ": its press opens no page");
        // Escape acts as it is pressed: it closes the window, or cancels a
        // dialog the program shows modally, which only its modal loop
        // closes. What is still shown then is hidden.
        if (form->Widget()->isActiveWindow())
            UserKey(Qt::Key_Escape);
        if (form->Visible)
            form->Hide();
    };
    for (TCustomForm *form : forms)
        walk(form);
    for (auto at = forms.rbegin(); at != forms.rend(); ++at)
        walk(*at);
    // What opened on the way (a reminder over its window) goes too.
    for (TCustomForm *form : qntour::CreatedForms())
        if (form != FormMain && form->Visible && !form->IsModal() && !opened.count(form))
            form->Hide();
}

// The profile editor as the profile list's Add opens it, once for each kind
// of security it offers under the settings in use: Tab and Shift+Tab round
// each page the kind shows. The walks store their profiles: after the
// pictures of the profile list.
void WalkEditorKinds(const std::string &suffix)
{
    if (!FormProfile || !FormProfileEdit)
        return;
    std::set<std::string> pages;
    std::vector<std::string> offered;
    const std::vector<TCustomForm *> forms = qntour::CreatedForms();
    const int index = static_cast<int>(std::find(forms.begin(), forms.end(), FormProfileEdit) - forms.begin()) + 1;
    bool wepPictured = false;
    for (const qntour::EditorKind &kind : qntour::EditorKinds())
        WithWindowOpen(FormProfileEdit, {FormProfile->BtnProfileAdd, {}}, [&] {
            const auto onPage = [&] {
                // The WEP key page no stored profile of the tour shows is
                // pictured once, and looked at as every picture is.
                TFrameBase *page = FormProfileEdit->m_pCurrentPage;
                if (!wepPictured && kind.encry == profedit::ENC_WEP && page && page->Name() == "FrameProfileEditKey") {
                    wepPictured = true;
                    Settle(100ms);
                    Save(FormProfileEdit, Numbered(index, "FormProfileEdit-FrameProfileEditKey-WEP" + suffix), page);
                    return;
                }
                ReportKeys(FormProfileEdit);
            };
            const std::vector<std::string> shown = qntour::WalkEditorKind(*FormProfileEdit, kind, onPage);
            if (shown.empty())
                return;
            offered.push_back(kind.name);
            pages.insert(shown.begin(), shown.end());
        });
    if (offered.empty())
        Fail("the profile editor offers no kind of security to walk" + suffix);
    else if (!g_quiet)
        std::printf("tour: the profile editor walked by the keys for %zu kinds of security, %zu pages\n",
                    offered.size(), pages.size());
}

// Every window and page a user reaches under the settings in use.
void Tour()
{
    WaitForTheLink();
    ReportEndingFocus(FormMain);
    WalkAsUsersMeetThem();
    int index = 0;
    for (TCustomForm *form : qntour::CreatedForms()) {
        ++index;
        if (!HasVisibleControl(form)) {
            NotPictured(form);
            continue;
        }
        const std::string name = form->Name();
        std::vector<TFrame *> pages = qntour::PagesOf(form);
        for (const TFrame *page : pages)
            g_everyPage.insert(PageName(form, page));
        if (qntour::PassOf(g_needed, name, "") >= 0)
            continue;
        std::erase_if(pages, [&](const TFrame *page) { return qntour::PassOf(g_needed, name, page->Name()) >= 0; });
        if (qntour::PagesOf(form).empty()) {
            WithWindowOpen(form, {}, [&] { Save(form, Numbered(index, name)); });
            continue;
        }
        if (pages.empty())
            continue;
        for (const Opening &opening : OpeningsOf(form, pages))
            WithWindowOpen(form, opening, [&] { PicturePages(form, index, opening.pages, ""); });
    }
    WalkEditorKinds({});
    PictureMessageBoxes();
}

// The windows and pages one pass is for, under its settings.
void PassTour(int pass)
{
    WaitForTheLink();
    const qntour::Pass &p = qntour::Passes()[static_cast<size_t>(pass)];
    const std::string suffix = std::string("-") + p.name;
    const std::vector<TCustomForm *> forms = qntour::CreatedForms();
    for (const qntour::Target &target : p.targets) {
        size_t at = 0;
        while (at < forms.size() && forms[at]->Name() != target.form)
            ++at;
        if (at == forms.size()) {
            Fail(std::string("pass ") + p.name + ": no window " + target.form);
            continue;
        }
        TCustomForm *form = forms[at];
        const int index = static_cast<int>(at) + 1;
        std::vector<TFrame *> pages = qntour::PagesOf(form);
        const bool paged = !pages.empty();
        if (target.page)
            std::erase_if(pages, [&](const TFrame *page) { return page->Name() != target.page; });
        if (target.page && pages.empty()) {
            Fail(std::string("pass ") + p.name + ": no page " + target.page + " in " + target.form);
            continue;
        }
        if (!paged) {
            WithWindowOpen(form, {}, [&] { Save(form, Numbered(index, form->Name() + suffix)); });
            continue;
        }
        for (const Opening &opening : OpeningsOf(form, pages))
            WithWindowOpen(form, opening, [&] { PicturePages(form, index, opening.pages, suffix); });
    }
    // Where the pass's settings change the kinds' pages (the Advanced page,
    // the XP family's kinds), the editor is walked for each kind again.
    const auto kindsPage = [](const qntour::Target &t) {
        return std::string_view(t.form) == "FormProfileEdit" && t.page && !std::strstr(t.page, "WPS");
    };
    if (std::any_of(p.targets.begin(), p.targets.end(), kindsPage))
        WalkEditorKinds(suffix);
}

// The whole screen, as a person sees it: the program's windows and the
// player window of the simulated television.
bool SaveScreen(const std::string &name)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
    const fs::path file = g_folder / (name + ".png");
    if (shot.isNull() || !shot.save(QString::fromStdString(file.string()))) {
        Fail("no picture of the screen for " + name);
        return false;
    }
    ++g_found.pictures;
    std::printf("tour: %s\n", file.c_str());
    return true;
}

// The palette a desktop hands the program before its windows are made:
// QNTOUR_PALETTE=dark hands it a dark theme's, as the platform theme of a
// dark desktop does; otherwise the desktop's own stands.
void UseDesktopPalette()
{
    const char *palette = std::getenv("QNTOUR_PALETTE");
    if (!palette || !*palette)
        return;
    if (std::strcmp(palette, "dark") != 0) {
        std::fprintf(stderr, "tour: QNTOUR_PALETTE=%s: no such palette (dark); the desktop's own\n", palette);
        return;
    }
    vclqt::EnsureApplication();
    QApplication::setPalette(qntour::DarkDesktopPalette());
}

// A folder of the tour's own under the temporary folder.
fs::path MakeWorkFolder()
{
    std::string pattern = (fs::temp_directory_path() / "qntour-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

int RunAsPass(int pass, const fs::path &settings, const fs::path &findings)
{
    if (pass < 0 || static_cast<size_t>(pass) >= qntour::Passes().size()) {
        std::fprintf(stderr, "tour: no pass %d\n", pass);
        return 2;
    }
    g_quiet = true;
    SettingsFile::UseProgramFile(settings.string());
    UseDesktopPalette();
    qntour::RunProgram([pass] { PassTour(pass); }, AnswerModals);
    g_found.failures = g_failures;
    if (!qntour::WriteFindings(findings, g_found)) {
        std::fprintf(stderr, "tour: cannot write %s\n", findings.c_str());
        return 1;
    }
    return g_failures == 0 ? 0 : 1;
}

// Tells what a pass found that the tour had not, and counts its pictures.
void Merge(qntour::Findings &pass)
{
    const auto ours = g_found.Kinds();
    const auto theirs = pass.Kinds();
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i].second == &g_found.windows || ours[i].second == &g_found.pages ||
            ours[i].second == &g_found.messageBoxes) {
            ours[i].second->insert(theirs[i].second->begin(), theirs[i].second->end());
            continue;
        }
        for (const std::string &line : *theirs[i].second)
            Report(*ours[i].second, line);
    }
    g_found.pictures += pass.pictures;
}

// The tour's profiles besides the connected one: the profile list shows
// five, as a user's who keeps a few; one signs on with a certificate.
void AddProfiles(const fs::path &scenario)
{
    static const qntour::Key profiles[] = {
        {"Profile.Office", "SSID", kCertificateProfileSsid},
        {"Profile.Office", "Security", "WPA2"},
        {"Profile.Office", "Cipher", "AES"},
        {"Profile.Office", "Method", "TLS"},
        {"Profile.Office", "Identity", "carol"},
        {"Profile.Cafe", "SSID", "CafeOpen"},
        {"Profile.Cafe", "Security", "Open"},
        {"Profile.Shop", "SSID", "ShopGuest"},
        {"Profile.Shop", "Security", "WPAPSK"},
        {"Profile.Shop", "Cipher", "TKIP"},
        {"Profile.Shop", "Key", "shop-guest-2026"},
        {"Profile.Printer", "SSID", "OfficePrinter"},
        {"Profile.Printer", "Security", "WEP"},
        {"Profile.Printer", "Key", "print"},
    };
    std::vector<std::string> lines;
    if (!qntour::ReadLines(scenario, lines)) {
        std::fprintf(stderr, "tour: cannot read %s\n", scenario.c_str());
        return;
    }
    for (const qntour::Key &k : profiles)
        qntour::SetKey(lines, k.section, k.key, k.value);
    if (!qntour::WriteLines(scenario, lines))
        std::fprintf(stderr, "tour: cannot write %s\n", scenario.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 1 &&
        !(args.size() == 7 && args[1] == "--pass" && args[3] == "--settings" && args[5] == "--findings")) {
        std::fprintf(stderr, "usage: qntour FOLDER\n");
        return 2;
    }
    g_folder = args[0];
    // Whole lines, in order with what the programs the tour starts write.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::error_code ec;
    fs::create_directories(g_folder, ec);
    if (args.size() == 7)
        return RunAsPass(std::atoi(args[2].c_str()), args[4], args[6]);

    const fs::path work = MakeWorkFolder();
    if (work.empty()) {
        std::fprintf(stderr, "tour: no folder of its own under %s\n", fs::temp_directory_path().c_str());
        return 1;
    }
    if (!qntour::UseOwnHome(work)) {
        std::fprintf(stderr, "tour: no home of its own in %s\n", work.c_str());
        fs::remove_all(work, ec);
        return 1;
    }
    // The program's settings as they stand, read under the tour's name.
    const fs::path settings = work / "QnUI.ini";
    fs::copy_file(fs::path(QnExeDir()) / "QnUI.ini", settings, ec);
    if (ec)
        std::fprintf(stderr, "tour: no QnUI.ini beside the program: the built-in defaults\n");
    SettingsFile::UseProgramFile(settings.string());
    const bool ownWorld = qntour::PrepareSessionWorld(work);
    const char *world = std::getenv("QNSIM_SCENARIO");
    const fs::path scenario = world && *world ? fs::path(world) : fs::path(QnExeDir()) / "QnSim.ini";
    if (ownWorld)
        AddProfiles(scenario);
    for (size_t i = 0; i < qntour::Passes().size(); ++i)
        if (!qntour::Holds(qntour::Passes()[i], settings, scenario))
            g_needed.insert(static_cast<int>(i));

    // The calls asked of the adapter, for telling a menu's pick that did something.
    if (const char *journal = std::getenv("QNSIM_JOURNAL"); !journal || !*journal)
        ::setenv("QNSIM_JOURNAL", (work / "journal.txt").c_str(), 1);
    UseDesktopPalette();
    qntour::RunProgram(
        [] {
            Tour();
            qntour::PlaySessions({.save = [](TCustomForm *form, const std::string &name) { return Save(form, name); },
                                  .saveScreen = SaveScreen,
                                  .fail = [] { ++g_failures; },
                                  .answeredBySession = &g_answeredBySession});
            PictureDevicesAround();
            // Last: the radio goes off and on again, and the link with it.
            WalkTheRadioSwitch();
        },
        AnswerModals);

    // The program has ended: each pass starts it again under its settings.
    for (int pass : g_needed) {
        qntour::Findings found;
        const bool ran =
            qntour::RunPass(pass, work / ("pass-" + std::to_string(pass)), settings, scenario, g_folder, found);
        Merge(found);
        if (!ran)
            Fail(std::string("the pass with ") + qntour::Passes()[static_cast<size_t>(pass)].name + " failed");
    }
    fs::remove_all(work, ec);

    for (const std::string &page : g_everyPage)
        if (!g_found.pages.count(page))
            std::printf("tour: not pictured, no user reaches it: %s\n", page.c_str());
    for (const std::string &window : g_notPictured)
        std::printf("tour: not pictured, a window without controls: %s\n", window.c_str());
    std::printf("tour: %d pictures in %s\n", g_found.pictures, g_folder.c_str());
    std::printf("tour: %d menu items picked by the keys\n", g_menuItemsPicked);
    std::printf(
        "tour: %zu windows, %zu pages, %zu message boxes, %zu texts cut, %zu controls outside or overlapping, "
        "%zu pictures over labels or pictures, %zu headers cut, %zu needless scroll bars, %zu group boxes cut by "
        "their window, %zu disabled controls drawn enabled, %zu disabled fields drawn enabled, %zu outline "
        "gaps, %zu controls Tab never reaches, %zu Tab steps back up a window, %zu Tab traps, %zu first focuses "
        "that do not act, %zu first focuses that end something, %zu Tab stops drawn without focus, %zu tabs that do "
        "nothing, %zu focuses lost after a "
        "change, %zu focuses moved by a press, %zu controls hard to read, %zu frames broken, %zu menu items that "
        "did nothing\n",
        g_found.windows.size(), g_found.pages.size(), g_found.messageBoxes.size(), g_found.texts.size(),
        g_found.outside.size(), g_found.drawings.size(), g_found.headers.size(), g_found.bars.size(),
        g_found.boxes.size(), g_found.disabled.size(), g_found.fields.size(), g_found.gaps.size(),
        g_found.untabbed.size(), g_found.tabOrder.size(), g_found.traps.size(), g_found.inertFocus.size(),
        g_found.endingFocus.size(), g_found.unmarked.size(), g_found.deadTabs.size(), g_found.lostFocus.size(),
        g_found.movedFocus.size(), g_found.unreadable.size(), g_found.frames.size(), g_found.idleMenuItems.size());
    return g_failures == 0 && g_found.pictures > 0 ? 0 : 1;
}
