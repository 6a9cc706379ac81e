/*
 * Shows a small box with a message, a percentage and a bar, and closes it when the progress is
 * complete. FormShow starts one of two modes: with m_bUseTimer the timer walks ten steps through
 * TimerProgressTimer, otherwise the bar stands at 0 % unless SetProgress moves it. FormCreate
 * clears the message and the PIN, so both have to be set after it and before the box is shown.
 * FormClose stops the timer in either mode.
 */
#include "ui/ProgressMsgForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "platform/vcl/IniFiles.h"
#include "platform/win32/Paths.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>

TFormProgressMsg *FormProgressMsg = nullptr;

namespace {

// A finishing box steps every 100 ms; a shorter interval shrinks by a tenth
// per step but never to 0, which would stop the timer and leave the box open.
constexpr unsigned kFinishInterval = 100;
constexpr unsigned kSmallestInterval = 1;

} // namespace

std::string PercentText(int percent)
{
    return std::to_string(percent) + "%";
}

// Gives the controls their starting places; FormCreate later lays the skin's pictures and
// placements over them. The form events are hooked last, once the controls they use exist.
TFormProgressMsg::TFormProgressMsg(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormProgressMsg";
    Caption = "ProgressSandglass";
    ClientWidth = 280;
    ClientHeight = 80;

    lblMessageText = new TLabel(this);
    lblMessageText->Name = "lblMessageText";
    lblMessageText->Parent = this;
    // The text gets the room between the sand-glass and the cancel button,
    // below the title band and above the bar, and wraps there: the message,
    // the percentage and a PIN take three lines of it.
    lblMessageText->AutoSize = false;
    lblMessageText->SetBounds(60, 9, 178, 41);
    lblMessageText->WordWrap = true;
    lblMessageText->Layout = tlCenter;
    lblMessageText->Alignment = taCenter;
    lblMessageText->Transparent = true;
    lblMessageText->Font->Name = "Tahoma";
    lblMessageText->Font->Size = kMinFontSize;

    ImgSandGlass = new TImage(this);
    ImgSandGlass->Name = "ImgSandGlass";
    ImgSandGlass->Parent = this;
    ImgSandGlass->SetBounds(8, 14, 47, 47);
    ImgSandGlass->AutoSize = true;

    ImgProgressBar = new TImage(this);
    ImgProgressBar->Name = "ImgProgressBar";
    ImgProgressBar->Parent = this;
    ImgProgressBar->SetBounds(80, 50, 140, 22);

    TimerProgress = new TTimer(this);
    TimerProgress->Name = "TimerProgress";
    // Off until FormShow has worked out the interval, so no step runs before the box is up.
    TimerProgress->Enabled = false;
    TimerProgress->OnTimer = Method(this, &TFormProgressMsg::TimerProgressTimer);

    BtnProgCancel = new TQnImage(this);
    BtnProgCancel->Name = "BtnProgCancel";
    BtnProgCancel->Parent = this;
    BtnProgCancel->SetBounds(240, 46, 24, 26);
    BtnProgCancel->ImageStyle = gsPushButton;
    BtnProgCancel->ImageSource = gsrcImage;
    BtnProgCancel->Cursor = crHandPoint;
    if (FormResource) {
        BtnProgCancel->Image0 = FormResource->ImgBtnProfileCancel_Normal;
        BtnProgCancel->Image1 = FormResource->ImgBtnProfileCancel_Down;
    }
    BtnProgCancel->OnClick = Method(this, &TFormProgressMsg::BtnProgCancelClick);
    BtnProgCancel->Cancel = true;

    ImgProgressBarBack = new TImage(this);
    ImgProgressBarBack->Name = "ImgProgressBarBack";
    ImgProgressBarBack->Parent = this;
    ImgProgressBarBack->SetBounds(80, 50, 140, 22);
    ImgProgressBarBack->AutoSize = true;
    // The filled part is drawn over the empty bar.
    ImgProgressBar->BringToFront();

    OnCreate = Method(this, &TFormProgressMsg::FormCreate);
    OnShow = Method(this, &TFormProgressMsg::FormShow);
    OnClose = Method(this, &TFormProgressMsg::FormClose);
}

TFormProgressMsg::~TFormProgressMsg()
{
    // A box destroyed after another one took the global leaves that pointer alone.
    if (FormProgressMsg == this)
        FormProgressMsg = nullptr;
}

void TFormProgressMsg::FormCreate(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormProgressMsg::FormCreate()\n");
    Position = poDesktopCenter;
    if (FormResource)
        ImgBackground->Picture->Assign(FormResource->ImgProgressMsgBox->Picture);
    TFormBase::FormCreate(Sender);

    if (FormResource) {
        ImgSandGlass->Picture->Assign(FormResource->ImgSG01->Picture);
        ImgProgressBar->Picture->Assign(FormResource->ImgProgressBar->Picture);
        ImgProgressBarBack->Picture->Assign(FormResource->ImgProgressBarBack->Picture);
        TImage *const frames[kSandGlassFrames] = {FormResource->ImgSG01, FormResource->ImgSG02, FormResource->ImgSG03,
                                                  FormResource->ImgSG04, FormResource->ImgSG05, FormResource->ImgSG06,
                                                  FormResource->ImgSG07, FormResource->ImgSG08, FormResource->ImgSG09,
                                                  FormResource->ImgSG10};
        // The frames are borrowed from the resource form, which therefore has to outlive this box.
        // Without that form the entries stay null and ShowSandGlassFrame leaves the picture as it
        // is.
        for (int i = 0; i < kSandGlassFrames; ++i)
            m_pSandGlass[i] = frames[i]->Picture;
    }
    BtnProgCancel->Hint = UIStr(STR_BtnHintCancel);

    const std::string folder = FormResource ? FormResource->ProgramFolder() : QnExeDir();
    {
        TIniFile ini(folder + "QnSkin.ini");
        const std::string barPos = ini.ReadString("ProgressMsgBox", "ImgProgressBarPos", "1,0,0");
        // Both bar images take the same placement, or the filled part would not lie over the empty
        // one.
        ApplySkinPlacement(ImgProgressBar, barPos);
        ApplySkinPlacement(ImgProgressBarBack, barPos);
        ApplySkinPlacement(ImgSandGlass, ini.ReadString("ProgressMsgBox", "ImgSGPos", "1,0,0"));
        ApplySkinPlacement(BtnProgCancel, ini.ReadString("ProgressMsgBox", "BtnProgCancelPos", "1,0,0"));
        // A skin can enlarge the fonts but not take them below the minimum: a PinFontSize of 5
        // gives 8, one of 14 stays 14.
        m_nPinFontSize = std::max(ini.ReadInteger("ProgressMsgBox", "PinFontSize", kMinFontSize), kMinFontSize);
        m_nTextFontSize = std::max(ini.ReadInteger("ProgressMsgBox", "TextFontSize", kMinFontSize), kMinFontSize);
    }

    // Read after the picture is assigned, because AutoSize lets the picture set the width.
    // SetProgress scales the bar from this value.
    m_nBarWidth = ImgProgressBarBack->Width;
    m_strPercent.clear();
    m_strMessage.clear();
    m_strPIN.clear();
    nSGIndex = 0;
    nProgressBar = 0;
    m_nDuration = 0;
    m_bSuccess = 0;
    DebugLog(3, "[QnUI] <-- TFormProgressMsg::FormCreate()\n");
}

// With the message "Connecting" at 40 %, no PIN gives "Connecting" over "40%", and a PIN follows
// the percentage after three spaces. With bProgPinOnly set the PIN stands alone.
std::string TFormProgressMsg::LabelText() const
{
    if (m_strPIN.empty())
        return m_strMessage + "\n" + m_strPercent;
    if (QNWLAPI.bProgPinOnly)
        return m_strPIN;
    return m_strMessage + "\n" + m_strPercent + "   " + m_strPIN;
}

void TFormProgressMsg::ShowLabelText()
{
    // The same condition under which LabelText returns the bare PIN; the two must change together,
    // or the PIN font would be used for the whole message.
    const bool pinOnly = !m_strPIN.empty() && QNWLAPI.bProgPinOnly;
    lblMessageText->Font->Size = pinOnly ? m_nPinFontSize : m_nTextFontSize;
    lblMessageText->Caption = LabelText();
}

void TFormProgressMsg::ShowSandGlassFrame()
{
    // nSGIndex is public, so a value outside the frames is brought back to frame 0 before it
    // indexes the array.
    if (nSGIndex < 0 || nSGIndex >= kSandGlassFrames)
        nSGIndex = 0;
    if (m_pSandGlass[nSGIndex])
        ImgSandGlass->Picture->Assign(m_pSandGlass[nSGIndex]);
}

void TFormProgressMsg::FormShow(TObject *Sender)
{
    DebugLog(3, "[QnUI] TFormProgressMsg: FormShow : bUseTimer = %d \n", m_bUseTimer);
    lblMessageText->Font->Size = m_nTextFontSize;
    lblMessageText->Caption = m_strMessage;
    nSGIndex = 0;
    nProgressBar = 0;
    m_strPercent = PercentText(0);
    ImgProgressBar->Width = 0;
    ImgProgressBar->Visible = true;
    // Untimed mode leaves the timer off; SetProgress draws the first state, and later calls to it
    // move the bar.
    if (!m_bUseTimer) {
        SetProgress(0);
        return;
    }
    // Ten equal steps: a duration of 120000 ms gives a tick every 12000 ms. The division drops the
    // remainder, so m_nDuration has to be at least 10 for the interval not to be 0.
    TimerProgress->Interval = m_nDuration / kSteps;
    TimerProgress->Enabled = true;
    // Starting at 1 makes the first tick draw 10 % again and the tenth draw 100 %, so the box
    // stands for ten full intervals.
    nProgressBar = 1;
    m_strPercent = PercentText(10);
    ShowLabelText();
    // The bar shows what the percentage says from the start.
    ImgProgressBar->Width = ImgProgressBarBack->Width * nProgressBar / kSteps;
}

void TFormProgressMsg::TimerProgressTimer(TObject *Sender)
{
    m_strPercent = PercentText(nProgressBar * 10);
    ShowLabelText();
    ShowSandGlassFrame();
    // A success set between two ticks is acted on at the next one. An interval of 12000 drops to
    // 100 and stays there; one of 50 drops to 5 and then to 1.
    if (m_bSuccess) {
        const unsigned interval = TimerProgress->Interval;
        TimerProgress->Interval =
            interval >= kFinishInterval ? kFinishInterval : std::max(interval / 10, kSmallestInterval);
        DebugLog(3, "[QnUI] TimerProgressTimer: m_bSuccess!! TimerProgress->Interval = %d msec\n",
                 static_cast<int>(TimerProgress->Interval));
    }
    nSGIndex = (nSGIndex + 1) % kSandGlassFrames;
    DebugLog(3, "[QnUI] TimerProgressTimer: nSGIndex = %d ,nProgressBar = %d , m_bSuccess = %d\n", nSGIndex,
             nProgressBar, m_bSuccess);
    ImgProgressBar->Width = ImgProgressBarBack->Width * nProgressBar / kSteps;
    // The count goes up after the step is drawn: on the tenth tick 100 % is shown, the count
    // becomes 11 and the box closes in that same tick.
    if (++nProgressBar > kSteps) {
        nProgressBar = 0;
        m_bSuccess = 0;
        Close();
    }
}

// Draws a given percentage without the PIN: for a bar 140 wide, 50 gives a width of 70. Exactly
// 100 closes the box, and nothing clamps the value, so it should stay within 0 to 100.
void TFormProgressMsg::SetProgress(int percent)
{
    m_strPercent = PercentText(percent);
    lblMessageText->Font->Size = m_nTextFontSize;
    lblMessageText->Caption = m_strMessage + "\n" + m_strPercent;
    ShowSandGlassFrame();
    nSGIndex = (nSGIndex + 1) % kSandGlassFrames;
    ImgProgressBar->Width = percent * m_nBarWidth / 100;
    if (percent == 100) {
        nProgressBar = 0;
        Close();
    }
}

void TFormProgressMsg::FormClose(TObject *Sender, TCloseAction &Action)
{
    DebugLog(3, "[QnUI] TFormProgressMsg: FormClose\n");
    // Stopped here so that no tick works on a closed box. The success flag and the PIN are cleared
    // too, or the next showing would hurry its steps or display an old PIN; the message is kept.
    TimerProgress->Enabled = false;
    m_bSuccess = 0;
    m_strPIN.clear();
}

// The peer's address is asked for at the click, not when the box opens, so it is the one current
// then. The disconnect is requested before the box closes. Without m_fnPeerMac the address passed
// is six zero bytes.
void TFormProgressMsg::BtnProgCancelClick(TObject *Sender)
{
    std::array<BYTE, 6> mac{};
    if (m_fnPeerMac)
        mac = m_fnPeerMac();
    DebugLog(3,
             "[QnUI] TimerProgressTimer: BtnProgCancelClick QNWL_DisConnectWifiDirectPerDevice-> MacAddr = "
             "%02X-%02X-%02X-%02X-%02X-%02X\n",
             mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    QnCall(QNWLAPI.QNWL_DisConnectWifiDirectPerDevice, mac.data());
    Close();
}
