/*
 * Deletes a block-ack session with a peer picked from a list, then goes back to the 802.11n
 * settings page. The constructor builds the controls; each entry to the page fills the peer list
 * afresh and enables the TID controls by m_bOneTid, so that member must be set before entry. OK
 * combines the selected row with m_ucDirection and m_bAllTid into one BA_DELETE_REQUEST. Cancel
 * goes back without sending anything.
 */
#include "advanced/DeleteBlockAckPage.h"

#include "advanced/PageControls.h"
#include "advanced/nSettingForm.h"
#include "advanced/nSettingPage.h"
#include "core/QnwlLib.h"
#include "ui/BaseForm.h"
#include "ui/MessageHelpers.h"

TFrameDeleteBlockAck::TFrameDeleteBlockAck(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameDeleteBlockAck";
    lblTID = NewCaptionLabel(this, this, "lblTID", 20, 24, 140, "TID");
    cBoxTID = NewListBox(this, this, "cBoxTID", 170, 21, 60);
    // Item index and TID are the same number here, and btnOKClick relies on it when it sends the
    // index as the TID.
    for (int t = 0; t <= 7; ++t)
        cBoxTID->Items->Add(std::to_string(t));
    cBoxTID->ItemIndex = 0;
    lblAvailBssidList = NewCaptionLabel(this, this, "lblAvailBssidList", 20, 54, 140, "Avail Bssid List");
    lvAvailBssidList = NewReportList(this, "lvAvailBssidList", 170, 54, 160, 200, {140});
    lvAvailBssidList->Columns->Items[0]->Caption = "BSSID";
    lvAvailBssidList->ShowColumnHeaders = false;
    BtnOK = NewButton(this, "BtnOK", 170, 270, 75, 25, "OK");
    BtnCancel = NewButton(this, "BtnCancel", 255, 270, 75, 25, "Cancel");
    BtnOK->OnClick = Method(this, &TFrameDeleteBlockAck::btnOKClick);
    BtnOK->Default = true;
    BtnCancel->OnClick = Method(this, &TFrameDeleteBlockAck::btnCancelClick);
    BtnCancel->Cancel = true;
}

void TFrameDeleteBlockAck::OnEnterPage(int)
{
    RefreshBssidList();
    lblTID->Enabled = m_bOneTid != 0;
    cBoxTID->Enabled = m_bOneTid != 0;
}

bool TFrameDeleteBlockAck::OnLeavePage(int)
{
    return true;
}

void TFrameDeleteBlockAck::RefreshBssidList()
{
    m_Candidates = BlockAckCandidates();
    lvAvailBssidList->Items->Clear();
    for (const auto &mac : m_Candidates)
        lvAvailBssidList->Items->Add()->Caption = BlockAckMacText(mac.data());
}

void TFrameDeleteBlockAck::btnOKClick(TObject *Sender)
{
    TListItem *selected = lvAvailBssidList->Selected;
    if (m_Candidates.empty() || !selected) {
        ShowMessageBox("Please choose BSSID", 0);
        return;
    }
    BA_DELETE_REQUEST request{};
    request.Direction = m_ucDirection;
    // The address is parsed from the row's text, not taken from m_Candidates, so the caption must
    // stay a MAC text.
    TForm80211nSetting::MacTextToBytes(selected->GetCaption(), request.PeerMac);
    // With no item selected the index is -1, which becomes TID 0; index 5 is sent as TID 5.
    request.Tid = static_cast<UCHAR>(std::max(cBoxTID->GetItemIndex(), 0));
    request.bAllTid = m_bAllTid ? 1 : 0;
    const ULONG oid = QnOidForWinOS(QNWLAPI.nWinOS, QT_OID_802_11_DELETE_BA_XP, QT_OID_802_11_DELETE_BA);
    QnCall(QNWLAPI.QNWL_OIDSetInfo, oid, static_cast<const void *>(&request), ULONG{sizeof request});
    if (Form80211nSetting)
        Form80211nSetting->ShowDialogPage(Form80211nSetting->Frame80211nSetting);
}

void TFrameDeleteBlockAck::btnCancelClick(TObject *Sender)
{
    if (Form80211nSetting)
        Form80211nSetting->ShowDialogPage(Form80211nSetting->Frame80211nSetting);
}
