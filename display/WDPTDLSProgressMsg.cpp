/*
 * Waits, behind a small box with a turning sand glass, for the driver to finish a TDLS link. The
 * caller gives the peer's MAC through SetPeerMac and shows the box modally; FormShow then resets
 * the run and starts a one-second timer. A tick reads the driver's peer table afresh and looks for
 * the peer with a real address. Finding it, running out of ticks or Cancel stops the timer and
 * closes the box. The outcome stays in m_bFail and m_strTDLSIP for the caller to read once
 * ShowModal returns.
 */
#include "display/WDPTDLSProgressMsg.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "display/WDPTable.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <cstring>

TFormWDPTDLSProgressMsg *FormWDPTDLSProgressMsg = nullptr;

TFormWDPTDLSProgressMsg::TFormWDPTDLSProgressMsg(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWDPTDLSProgressMsg";
    BorderStyle = bsDialog;
    Caption = UIStr(STR_WDP_WIFI_DISPLAY);
    ClientWidth = 280;
    ClientHeight = 80;

    ImgSandGlass = new TImage(this);
    ImgSandGlass->Name = "ImgSandGlass";
    ImgSandGlass->Parent = this;
    ImgSandGlass->SetBounds(12, 16, 47, 47);

    BtnProgCancel = NewImageButton(this, "BtnProgCancel", 244, 44, 24, 26, gsPushButton);
    BtnProgCancel->OnClick = Method(this, &TFormWDPTDLSProgressMsg::BtnWDPTDLSProgCancelClick);
    BtnProgCancel->Cancel = true;

    TimerProgress =
        NewTimer(this, "TimerProgress", 1000, Method(this, &TFormWDPTDLSProgressMsg::OnWDPTDLSProgressTimer));

    OnCreate = Method(this, &TFormWDPTDLSProgressMsg::FormCreate);
    OnShow = Method(this, &TFormWDPTDLSProgressMsg::FormShow);
}

TFormWDPTDLSProgressMsg::~TFormWDPTDLSProgressMsg()
{
    ForgetInstance(FormWDPTDLSProgressMsg, this);
}

// Unlike the other skinned windows this one keeps its frame: the base
// window's FormCreate, which removes it and cuts the outline, is not run.
void TFormWDPTDLSProgressMsg::FormCreate(TObject *Sender)
{
    Position = poDesktopCenter;
    // Without the resource form the box still works: the sand-glass pointers stay null and
    // ShowFrame draws nothing.
    if (FormResource) {
        const TFormResource &r = *FormResource;
        ImgBackground->Picture->Assign(r.ImgProgressMsgBox->Picture);
        // No outline is cut from the background of a window that keeps its
        // frame: its pixels of the outline's colour key are left undrawn.
        if (auto *bitmap = dynamic_cast<TBitmap *>(ImgBackground->Picture->GetGraphic())) {
            bitmap->TransparentMode = tmFixed;
            bitmap->TransparentColor = TransparencyColorKey(SettingsFile::BesideExecutable());
            ImgBackground->Transparent = true;
        }
        SetImagePictures(BtnProgCancel, r.ImgBtnProgCancel_Normal, r.ImgBtnProgCancel_Down);
        TImage *const frames[kSandGlassFrames] = {r.ImgSG01, r.ImgSG02, r.ImgSG03, r.ImgSG04, r.ImgSG05,
                                                  r.ImgSG06, r.ImgSG07, r.ImgSG08, r.ImgSG09, r.ImgSG10};
        for (int i = 0; i < kSandGlassFrames; ++i)
            m_pSandGlass[i] = frames[i]->Picture;
    }
    // Ticks begin with FormShow, not with the creation of the window.
    TimerProgress->Enabled = false;
}

void TFormWDPTDLSProgressMsg::ShowFrame(int frame)
{
    // The index is not checked here: frame must lie in 0 to kSandGlassFrames - 1, which the modulo
    // in the timer handler ensures.
    if (m_pSandGlass[frame])
        ImgSandGlass->Picture->Assign(m_pSandGlass[frame]);
}

void TFormWDPTDLSProgressMsg::FormShow(TObject *Sender)
{
    m_nFrame = 0;
    m_nTicks = 0;
    // Nothing has come up until a look at the driver's table finds the link:
    // a Cancel before it connects nothing, whatever an earlier run found.
    m_bFail = TRUE;
    m_strTDLSIP = "0.0.0.0";
    TimerProgress->Enabled = true;
    ShowFrame(0);
}

void TFormWDPTDLSProgressMsg::OnWDPTDLSProgressTimer(TObject *Sender)
{
    // Ten frames against thirty ticks: tick 9 shows frame 9, tick 10 wraps to frame 0.
    m_nFrame = (m_nFrame + 1) % kSandGlassFrames;
    ++m_nTicks;
    // The 30th tick gives up without another look, so the table is read on ticks 1 to 29 at most.
    // m_bFail is still TRUE here. The timer stops first, so that no further tick comes while the
    // message is up.
    if (m_nTicks >= kMaxTicks) {
        TimerProgress->Enabled = false;
        ShowMessageBox(UIStr(STR_TDLS_CONNECT_FAIL), 0);
        Close();
        return;
    }
    ShowFrame(m_nFrame);
    // Cleared first, so a call that fails without writing leaves an empty table, in which
    // FindEntry visits nothing, and not the peers of the previous tick.
    std::memset(&m_WDPTable, 0, sizeof m_WDPTable);
    const int result = QnCall(QNWLAPI.QNWL_GetWDPTable, &m_WDPTable);
    if (result != QNWL_ERROR_SUCCESS)
        DebugLog(2, "[QnUI][WDP] progress: QNWL_GetWDPTable = %d\n", result);
    std::string ip;
    wdp::FindEntry(m_WDPTable, [&](const WDP_TABLE_ENTRY &e) {
        if (!wdp::MacMatches(e.TDLSMac, m_strPeerMac))
            return false;
        ip = wdp::IPText(e.TDLSIP);
        return true;
    });
    if (ip.empty() || ip == "0.0.0.0") {
        m_strTDLSIP = "0.0.0.0";
        m_bFail = TRUE;
        return;
    }
    TimerProgress->Enabled = false;
    // Both results are set before Close, since the caller reads them as soon as the modal loop
    // ends.
    m_bFail = FALSE;
    m_strTDLSIP = ip;
    Close();
}

void TFormWDPTDLSProgressMsg::BtnWDPTDLSProgCancelClick(TObject *Sender)
{
    TimerProgress->Enabled = false;
    Close();
}
