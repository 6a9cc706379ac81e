/*
 * Collects the peer, TID and window size for a block-ack session and sends them to the library as
 * one request. The candidate peers are read again each time the page is entered. m_ucDirection has
 * to be set before OK is pressed, since it is copied into the request unchanged. OK and Cancel
 * both lead back to the settings page of the same dialog.
 */
#include "advanced/AddBlockAckPage.h"

#include "advanced/PageControls.h"
#include "advanced/nSettingForm.h"
#include "advanced/nSettingPage.h"
#include "core/QnwlLib.h"
#include "ui/BaseForm.h"
#include "ui/MessageHelpers.h"

#include <charconv>

TFrameAddBlockAck::TFrameAddBlockAck(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameAddBlockAck";
    lblTID = NewCaptionLabel(this, this, "lblTID", 20, 24, 140, "TID");
    cBoxTID = NewListBox(this, this, "cBoxTID", 170, 21, 60);
    // Items are added in order from 0, so an item's index is its TID. btnOKClick relies on that.
    for (int t = 0; t <= 7; ++t)
        cBoxTID->Items->Add(std::to_string(t));
    cBoxTID->ItemIndex = 0;
    lblLimitBAWindowSize = NewCaptionLabel(this, this, "lblLimitBAWindowSize", 20, 54, 140, "Limit BA Window Size");
    editLimitBAWindowSize = NewEdit(this, "editLimitBAWindowSize", 170, 51, 60);
    editLimitBAWindowSize->Text = "32";
    lblAvailBssidList = NewCaptionLabel(this, this, "lblAvailBssidList", 20, 84, 140, "Avail Bssid List");
    lvAvailBssidList = NewReportList(this, "lvAvailBssidList", 170, 84, 160, 170, {140});
    lvAvailBssidList->Columns->Items[0]->Caption = "BSSID";
    lvAvailBssidList->ShowColumnHeaders = false;
    btnOK = NewButton(this, "btnOK", 170, 270, 75, 25, "OK");
    btnCancel = NewButton(this, "btnCancel", 255, 270, 75, 25, "Cancel");
    btnOK->OnClick = Method(this, &TFrameAddBlockAck::btnOKClick);
    btnOK->Default = true;
    btnCancel->OnClick = Method(this, &TFrameAddBlockAck::btnCancelClick);
    btnCancel->Cancel = true;
}

void TFrameAddBlockAck::OnEnterPage(int)
{
    RefreshBssidList();
}

bool TFrameAddBlockAck::OnLeavePage(int)
{
    return true;
}

void TFrameAddBlockAck::RefreshBssidList()
{
    m_Candidates = BlockAckCandidates();
    lvAvailBssidList->Items->Clear();
    // The caption is more than display text: btnOKClick turns it back into the peer address, so it
    // must stay in a form MacTextToBytes can read.
    for (const auto &mac : m_Candidates)
        lvAvailBssidList->Items->Add()->Caption = BlockAckMacText(mac.data());
}

void TFrameAddBlockAck::btnOKClick(TObject *Sender)
{
    TListItem *selected = lvAvailBssidList->Selected;
    if (m_Candidates.empty() || !selected) {
        ShowMessageBox("Please choose BSSID", 0);
        return;
    }
    BA_ADD_REQUEST request{};
    request.Direction = m_ucDirection;
    TForm80211nSetting::MacTextToBytes(selected->GetCaption(), request.PeerMac);
    // No selection gives -1, which is raised to TID 0.
    request.Tid = static_cast<UCHAR>(std::max(cBoxTID->GetItemIndex(), 0));
    const std::string text = editLimitBAWindowSize->Text;
    int size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    // The whole text must be a number. "16" is taken as 16, while "16x", an empty text or a number
    // too big for int falls back to 32.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        size = 32;
    // The low eight bits go into the request, so 64 is sent as 64 and 300 (0x12C) as 44 (0x2C).
    request.BAWindowSize = static_cast<UCHAR>(size & 0xFF);
    QnCall(QNWLAPI.QNWL_AddIMMEBA, request);
    if (Form80211nSetting)
        Form80211nSetting->ShowDialogPage(Form80211nSetting->Frame80211nSetting);
}

void TFrameAddBlockAck::btnCancelClick(TObject *Sender)
{
    if (Form80211nSetting)
        Form80211nSetting->ShowDialogPage(Form80211nSetting->Frame80211nSetting);
}
