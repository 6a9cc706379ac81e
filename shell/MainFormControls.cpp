// The main window's controls and layout: the feature buttons' clicks, help,
// docking and dragging, the wireless mode, and the status labels' colour.
#include "shell/MainForm.h"

#include "advanced/AdvancedForm.h"
#include "advanced/AdvancedWirelessPage.h"
#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "direct/ExtendedAPForm.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectMediaSharingForm.h"
#include "direct/WiFiDirectProfileForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "display/WFADispDevDetailInfoForm.h"
#include "display/WiFiDisplayForm.h"
#include "display/WiFiDisplayWarning.h"
#include "hotspot/HotSpotForm.h"
#include "platform/vcl/Gdi.h"
#include "platform/vcl/TrayIcon.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Window.h"
#include "shell/AboutForm.h"
#include "shell/FileVersion.h"
#include "shell/LinkInfoForm.h"
#include "shell/SystemLocale.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileForm.h"
#include "station/SiteSurveyForm.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr const char *kNoOpenerText =
    "The help file cannot be opened: this desktop has no program that opens files (xdg-open).";
constexpr const char *kHelpNotOpenedText = "The help file cannot be opened.";

// Puts a window flush under the main one. With the main window at top 100 and 300 high it lands at
// top 400, exactly where IsDockedForm looks, so a window opened this way follows when the main one
// is dragged.
void ShowBelow(TCustomForm *main, TCustomForm *form)
{
    if (!form)
        return;
    form->Top = main->Top + main->Height;
    form->Left = main->Left;
    form->Show();
}

// With the main window at left 600, a window 250 wide goes to left 350, so its width has to be
// settled before the call.
void ShowLeft(TCustomForm *main, TCustomForm *form)
{
    if (!form)
        return;
    form->Top = main->Top;
    form->Left = main->Left - form->Width;
    form->Show();
}

} // namespace

// ---- Buttons ----

void TFormMain::BtnProfileClick(TObject *)
{
    ShowBelow(this, FormProfile);
}

void TFormMain::BtnSiteSurveyClick(TObject *)
{
    if (!FormSiteSurvey)
        return;
    FormSiteSurvey->Top = Top;
    FormSiteSurvey->Left = Left + Width;
    FormSiteSurvey->Show();
}

// Shows the Wi-Fi Direct window first and decides about the Wi-Fi Display warning afterwards, so
// missing configuration functions cost the warning but not the window.
void TFormMain::BtnWiFiDirectClick(TObject *)
{
    if (!FormWiFiDirect)
        return;
    if (!QNWLAPI.bWiFiDirectStandAlone) {
        FormWiFiDirect->Top = Top;
        FormWiFiDirect->Left = Left - FormWiFiDirect->Width;
    }
    FormWiFiDirect->Show();

    if (!QNWLAPI.QNWL_ReadWDPUIConfig || !QNWLAPI.QNWL_WriteWDPUIConfig) {
        DebugLog(1, "---> [QnUI][WDP]!! QNWL_ReadWDPUIConfig or QNWL_WriteWDPUIConfig =NULL\n");
        return;
    }
    LONG showWarning = 1;
    const int r = QNWLAPI.QNWL_ReadWDPUIConfig(&showWarning);
    // -5 is the answer for a value not stored yet: 1 is written for the next read, and the warning
    // is shown this time.
    if (r == -5) {
        DebugLog(4, "---> [QnUI][WDP]!! not in registery, write to registery\n");
        const LONG one = 1;
        QNWLAPI.QNWL_WriteWDPUIConfig(&one);
        showWarning = 1;
    } else {
        DebugLog(4, "---> [QnUI][WDP]!! QNWL_ReadWDPUIConfig ret=%d\n", r);
    }
    if (BtnWiFiDisplay->Visible && showWarning && WiFiDisplayWaning) {
        // Over the Wi-Fi Direct window it is about, centred as a message
        // box, inside the work area.
        CentreOnOpener(WiFiDisplayWaning, FormWiFiDirect->Visible ? static_cast<TCustomForm *>(FormWiFiDirect) : this);
        WiFiDisplayWaning->Show();
    }
}

void TFormMain::BtnLinkInfoClick(TObject *)
{
    ShowBelow(this, FormLinkInfo);
}

void TFormMain::BtnAdvancedClick(TObject *)
{
    ShowLeft(this, FormAdvanced);
}

void TFormMain::BtnExtendedAPClick(TObject *)
{
    ShowBelow(this, FormExtendedAP);
}

// In stand-alone mode the About window opens against the right edge of the Wi-Fi Direct window
// instead of below the main one.
void TFormMain::BtnAboutClick(TObject *)
{
    if (!FormAbout)
        return;
    if (QNWLAPI.bWiFiDirectStandAlone && FormWiFiDirect) {
        FormAbout->Top = FormWiFiDirect->Top;
        FormAbout->Left = FormWiFiDirect->Left + FormWiFiDirect->Width;
        FormAbout->Show();
        return;
    }
    ShowBelow(this, FormAbout);
}

void TFormMain::BtnWiFiDisplayClick(TObject *)
{
    if (!FormWiFiDisplay)
        return;
    // The width is corrected before the position below is worked out from it. With the main window
    // at left 900 the display window goes to left 500, placed by the Wi-Fi Direct window's width
    // and not its own.
    if (FormWiFiDirect && FormWiFiDirect->Width != 400)
        FormWiFiDirect->Width = 400;
    FormWiFiDisplay->Top = Top;
    FormWiFiDisplay->Left = Left - (FormWiFiDirect ? FormWiFiDirect->Width : 400);
    FormWiFiDisplay->Show();
}

void TFormMain::BtnHotSpotClick(TObject *)
{
    ShowLeft(this, FormHotSpot);
}

// Puts the program out of sight without ending it: the windows listed go through their own close
// handlers, then the main one is hidden or minimised. AbsenceWork and OnSessionAway call it too,
// so it must work without a click behind it.
void TFormMain::SysBtnCloseClick(TObject *Sender)
{
    TimerCheckWiFiDirect->Enabled = false;
    if (FormLinkInfo)
        FormLinkInfo->SysBtnCloseClick(Sender);
    if (FormProfile)
        FormProfile->SysBtnCloseClick(Sender);
    if (FormProfileEdit)
        FormProfileEdit->SysBtnCloseClick(Sender);
    if (FormSiteSurvey)
        FormSiteSurvey->SysBtnCloseClick(Sender);
    if (FormWiFiDirect)
        FormWiFiDirect->SysBtnCloseClick(Sender);
    if (FormAdvanced)
        FormAdvanced->SysBtnCloseClick(Sender);
    if (FormAbout)
        FormAbout->SysBtnCloseClick(Sender);
    if (FormExtendedAP)
        FormExtendedAP->SysBtnCloseClick(Sender);
    if (FormWiFiDisplay)
        FormWiFiDisplay->SysBtnCloseClick(Sender);
    if (FormHotSpot)
        FormHotSpot->SysBtnCloseClick(Sender);
    if (FormWFADispDevDetailInfo)
        FormWFADispDevDetailInfo->SysBtnCloseClick(Sender);
    if (SystemTrayAvailable()) {
        Hide();
        ShowWindow(Application->Handle, SW_HIDE);
    } else {
        // No tray to go into: the window stays reachable in the task bar.
        WindowState = wsMinimized;
    }
    DebugLog(3, "[QnUI] m_bMinimizeToTray =  %d\n", m_bMinimizeToTray);
    // The VCL shows the main form by itself when Application->Run starts; this prevents it if the
    // program was sent away before that.
    Application->ShowMainForm = false;
}

// Opens the first help file found beside the program, the one for the system's country before the
// _USA one. With the name Guide and the abbreviation DEU, Guide_DEU.chm is tried before
// Guide_USA.chm.
void TFormMain::SysBtnHelpClick(TObject *)
{
    const std::string name = ReadINIStr(IniKeys::HelpFile);
    if (FindWindowA(nullptr, name.c_str()) || FindWindowA(nullptr, "HTML Help"))
        return;
    const std::string folder = QnExeDir();
    for (const std::string &path :
         {folder + name + "_" + SystemCountryAbbreviation() + ".chm", folder + name + "_USA.chm"}) {
        if (QnFileExists(path.c_str())) {
            // ShellExecuteA returns a value above 32 on success and an error code otherwise. After
            // a failure the second file is not tried.
            const auto result = reinterpret_cast<std::uintptr_t>(
                ShellExecuteA(Handle, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
            // The user pressed the button and waits for the help: a failure is told, not only logged.
            if (result <= 32)
                ShowMessageBox(result == SE_ERR_NOASSOC ? kNoOpenerText : kHelpNotOpenedText, 0);
            return;
        }
    }
    DebugLog(1, "[QnUI] Can't find the help file\n");
}

// Says whether a window touches the given rectangle, to the exact pixel. The rectangle is passed
// in because the drag handler asks about the main window's place before the move.
int TFormMain::IsDockedForm(TCustomForm *form, int top, int left, int height, int width)
{
    if (!form)
        return 0;
    const int fTop = form->Top, fLeft = form->Left, fHeight = form->Height, fWidth = form->Width;
    // Level tops leave only the two sides. For a rectangle at top 100, left 200, 300 high and 400
    // wide, a window 150 wide is docked at left 600 or left 50.
    if (fTop == top)
        return (fLeft == left + width || fLeft == left - fWidth) ? 1 : 0;
    if (fLeft == left)
        return (fTop == top + height || fTop == top - fHeight) ? 1 : 0;
    // Above or below, the window may be shifted along the edge while the two still touch. In the
    // same example a window at top 400 counts from left 50 to left 600, where only the corners
    // meet.
    if (fTop == top + height || fTop == top - fHeight)
        return (left - fWidth <= fLeft && fLeft <= left + width) ? 1 : 0;
    if (fLeft == left + width || fLeft == left - fWidth)
        return (top - fHeight <= fTop && fTop <= top + height) ? 1 : 0;
    return 0;
}

// Turns the driver's channel mode into the wireless mode text and m_enumPhyMode. With no driver
// version, a major version below 5 or a failed read, the earlier mode stays as it was.
void TFormMain::GetChannelMode()
{
    ReadDriverVersion();
    if (m_strDriverVersion.empty())
        return;
    // The first character alone, as the driver's numbering has always been read.
    const char first = m_strDriverVersion[0];
    m_nDriverMajorVersion = first >= '0' && first <= '9' ? first - '0' : -1;
    if (m_nDriverMajorVersion < 5)
        return;
    LONG channelMode = 0;
    if (QnCall(QNWLAPI.QNWL_ReadChannelMode, &channelMode) == 0) {
        DebugLog(3, "[QnUI] TFormMain::GetChannelMode() - QNWL_ReadChannelMode() return FALSE \n");
        return;
    }
    // A mode other than 0, 1 or 2 keeps the previous text, and the conversion below then works on
    // that.
    m_nChannelMode = channelMode;
    if (channelMode == 0)
        m_strWirelessMode = UIStr(STR_24GHZ);
    else if (channelMode == 1)
        m_strWirelessMode = UIStr(STR_24GHZ5GHZ);
    else if (channelMode == 2)
        m_strWirelessMode = UIStr(STR_5GHZ);
    m_enumPhyMode = WirelessModeToPhyMode(m_strWirelessMode);
    DebugLog(3, "[QnUI] TFormMain::GetChannelMode() - m_strWirelessMode = %s, m_enumPhyMode = %d\n",
             m_strWirelessMode.c_str(), m_enumPhyMode);
}

// Leaves m_strDriverVersion untouched when the file has no readable version record, so a version
// read earlier stays in force.
void TFormMain::ReadDriverVersion()
{
    char name[260] = {};
    QnCall(QNWLAPI.QNWL_ReadDriverName, name);
    const std::string path = QnDriverFilePath(std::string_view(name, strnlen(name, sizeof name)));
    const bool wow64 = QnCall(QNWLAPI.QNWL_IsWow64) != 0;
    // Windows redirects a 32-bit process from System32 to SysWOW64, where a 64-bit driver file
    // would be missed. Redirection must come back on before returning, as it affects the thread's
    // other file access too.
    if (wow64)
        DisableWow64FsRedirection();
    std::string record;
    if (!path.empty() && QnReadVersionRecord(path, record))
        m_strDriverVersion = GetFileVersionText(path);
    if (wow64)
        EnableWow64FsRedirection();
}

std::string TFormMain::GetFileVersionText(const std::string &path)
{
    return QnFileVersionText(path);
}

// Compares the text with the interface strings, so it has to come from UIStr in the language now
// in use. The 5 GHz text gives 2 on the legacy path and 8 otherwise; an unknown text gives 0 on
// both.
int TFormMain::WirelessModeToPhyMode(const std::string &text)
{
    const std::string &g = UIStr(STR_24GHZ);
    const std::string &a = UIStr(STR_5GHZ);
    const std::string &ga = UIStr(STR_24GHZ5GHZ);
    // Without the advanced window or its wireless frame there is no box to read, and the driver's
    // answer alone decides.
    const bool legacy = QnCall(QNWLAPI.QNWL_Is80211NSupport) == 0 ||
                        (QNWLAPI.bSelect11nDialog == 1 && FormAdvanced && FormAdvanced->FrameAdvancedWireless &&
                         !FormAdvanced->FrameAdvancedWireless->chBox11NMode->Checked);
    if (legacy)
        return text == g ? 0 : text == a ? 2 : text == ga ? 3 : 0;
    if (text == g)
        return 9;
    if (text == a)
        return 8;
    if (text == ga)
        return QnCall(QNWLAPI.QNWL_Is80211ACSupport) == 1 ? 11 : 5;
    return 0;
}

// ---- Status label colour ----

namespace {

// Undoes the sRGB gamma curve for one 0 to 255 channel: 0 stays 0, 255 becomes 1, and 128 comes
// out near 0.22 rather than 0.5.
double Channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance of a class-library colour (red in the low byte).
double Luminance(TColor color)
{
    const auto v = static_cast<DWORD>(color);
    return 0.2126 * Channel(v & 0xFF) + 0.7152 * Channel((v >> 8) & 0xFF) + 0.0722 * Channel((v >> 16) & 0xFF);
}

// The WCAG contrast ratio, with the arguments in either order: white and black give 1.05 / 0.05 =
// 21, equal luminances give 1.
double Contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The factor must not exceed 1, or a channel would spill into the next: 200 at 1.5 is 300, more
// than a byte holds.
TColor Scaled(TColor color, double factor)
{
    const auto v = static_cast<DWORD>(color);
    const auto part = [&](int shift) { return static_cast<DWORD>(((v >> shift) & 0xFF) * factor) << shift; };
    return static_cast<TColor>(part(0) | part(8) | part(16));
}

} // namespace

// Darkens the status labels when they are too faint on the skin's background. The average
// luminance under the labels stands for the ground, and lblSSID's colour for the designed shade of
// them all.
void TFormMain::KeepStatusLabelsReadable()
{
    TBitmap *background = ImgBackground->Picture->Bitmap();
    if (!background || background->Width <= 0 || background->Height <= 0)
        return;
    // The background under the labels, sampled.
    const TRect area =
        Rect(lblSSIDText->Left, lblSSIDText->Top, lblSSID->Left + lblSSID->Width, lblIPMask->Top + lblIPMask->Height);
    double sum = 0;
    int samples = 0;
    for (int y = area.Top; y < area.Bottom; y += 3) {
        for (int x = area.Left; x < area.Right; x += 3) {
            const TColor pixel = background->Canvas->GetPixel(x, y);
            // GetPixel answers -1 for a point outside the bitmap; counted, it would add a false
            // white.
            if (static_cast<int>(pixel) == -1)
                continue;
            sum += Luminance(pixel);
            ++samples;
        }
    }
    if (samples == 0)
        return;
    const double ground = sum / samples;
    const TColor designed = lblSSID->Font->Color;
    // Large-text legibility; below it the skin wins over the designed shade.
    if (Contrast(Luminance(designed), ground) >= 3.0)
        return;
    TColor readable = designed;
    // A contrast below 3.0 starts the correction and 4.5 ends it. Each step scales the designed
    // colour anew, by 0.9, then 0.85 and so on, so rounding losses do not add up. If the factor
    // runs out first, the last shade is used.
    for (double factor = 0.9; factor > 0.05 && Contrast(Luminance(readable), ground) < 4.5; factor -= 0.05)
        readable = Scaled(designed, factor);
    DebugLog(3, "[QnUI] Status label colour 0x%06X -> 0x%06X for the skin\n", static_cast<unsigned>(designed),
             static_cast<unsigned>(readable));
    for (TLabel *l : {lblSSID, lblIPAddress, lblIPMask, lblChannel, lblTxRate, lblSSIDText, lblTxRateText,
                      lblChannelText, lblIPAddressText, lblIPMaskText})
        l->Font->Color = readable;
}

// ---- Dragging the main window ----

namespace {

// The pointer position the main window's drag handler saw last.
struct MainDragState {
    // Becomes true at the first move and stays so; later drags compare with the last position
    // seen, button down or not.
    bool seen = false;
    int x = 0;
    int y = 0;
};
MainDragState s_mainDrag;

} // namespace

void TFormMain::ImgBackgroundMouseDown(TObject *, TMouseButton Button, TShiftState, int X, int Y)
{
    if (Button != mbLeft)
        return;
    m_nDragTop = Top;
    m_nDragLeft = Left;
    m_nDragX = X;
    m_nDragY = Y;
    // A Wayland desktop moves the window itself from here, without the
    // windows docked to it.
    MoveWithPointer();
}

// Drags the main window along with those docked to it. X and Y are relative to the window, so the
// press point stays the reference: pressed at X 50 and now at 58, the window goes 8 to the right,
// which brings the pointer back over 50.
void TFormMain::ImgBackgroundMouseMove(TObject *, TShiftState Shift, int X, int Y)
{
    if (!s_mainDrag.seen)
        s_mainDrag = MainDragState{true, m_nDragX, m_nDragY};
    if (Shift.Contains(ssLeft)) {
        TCustomForm *const windows[] = {FormLinkInfo,
                                        FormProfile,
                                        FormSiteSurvey,
                                        FormAbout,
                                        FormAdvanced,
                                        FormWiFiDirect,
                                        FormExtendedAP,
                                        FormWiFiDirectSetting,
                                        FormWiFiDirectProfile,
                                        FormWiFiDisplay,
                                        FormWiFiDirectMediaSharing,
                                        FormHotSpot};
        // Windows docked against the main window's place before this move, shown or not.
        for (TCustomForm *form : windows) {
            // m_nDragTop and m_nDragLeft still hold the old place here. If the main window moved
            // and updated them before this loop, the docked windows would fail the test and stay
            // behind.
            if (!form || !IsDockedForm(form, m_nDragTop, m_nDragLeft, Height, Width))
                continue;
            if (X != s_mainDrag.x)
                form->Left = form->Left + X - m_nDragX;
            if (Y != s_mainDrag.y)
                form->Top = form->Top + Y - m_nDragY;
        }
        if (X != s_mainDrag.x) {
            Left = Left + X - m_nDragX;
            m_nDragLeft = Left;
        }
        if (Y != s_mainDrag.y) {
            Top = Top + Y - m_nDragY;
            m_nDragTop = Top;
        }
    }
    s_mainDrag.x = X;
    s_mainDrag.y = Y;
}
