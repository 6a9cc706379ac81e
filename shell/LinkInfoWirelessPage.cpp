/*
 * Lays out the wireless page as two columns of labels: right-aligned captions from 10 to 115 and
 * values from 124, each pair sharing its top. The constructor builds everything once and fills in
 * the captions alone, so the values stay blank until they are written from outside. Two pairs, the
 * AP status and the central channel, start hidden, and whoever shows one must show both its
 * caption and its value. Entering and leaving the page do no work.
 */
#include "shell/LinkInfoWirelessPage.h"

#include "ui/BaseForm.h"
#include "ui/ResourceForm.h"

namespace {

// A caption on the left, right-aligned against its value.
TLabel *MakeCaption(TFrameLinkInfoWireless *page, const char *name, int top, TUIStrId text)
{
    TLabel *l = NewTransparentLabel(page, page, name, 10, top, 105, 15);
    l->Alignment = taRightJustify;
    l->Caption = UIStr(text);
    return l;
}

} // namespace

TFrameLinkInfoWireless::TFrameLinkInfoWireless(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameLinkInfoWireless";

    lblStatusText = MakeCaption(this, "lblStatusText", 10, STR_LINK_STATUS);
    lblExtraInfoText = MakeCaption(this, "lblExtraInfoText", 40, STR_EXTRA_INFO);
    lblAuthenText = MakeCaption(this, "lblAuthenText", 59, STR_AUTHENTICATION);
    lblEncryptText = MakeCaption(this, "lblEncryptText", 78, STR_ENCRYPTION);
    lblNetworkTypeText = MakeCaption(this, "lblNetworkTypeText", 97, STR_NETWORK_TYPE);
    lblAPStatusText = MakeCaption(this, "lblAPStatusText", 135, STR_AP_STATUS);
    lblAPStatusText->Visible = false;

    lblStatus = NewTransparentLabel(this, this, "lblStatus", 124, 10, 260, 15);
    lblStatus->WordWrap = true;
    lblStatus->ShowHint = true;
    // Network names are shown as they are, ampersands included.
    lblStatus->ShowAccelChar = false;
    lblExtraInfo = NewTransparentLabel(this, this, "lblExtraInfo", 124, 40, 260, 15);
    // Shares the row at 135 with lblAPStatusText and is twice as high as the other values, so a
    // wrapped second line fits.
    lblStatus2 = NewTransparentLabel(this, this, "lblStatus2", 124, 135, 260, 30);
    lblStatus2->WordWrap = true;
    lblStatus2->ShowAccelChar = false;
    lblStatus2->Visible = false;
    lblAuthen = NewTransparentLabel(this, this, "lblAuthen", 124, 59, 260, 15);
    lblEncrypt = NewTransparentLabel(this, this, "lblEncrypt", 124, 78, 260, 15);
    lblNetworkType = NewTransparentLabel(this, this, "lblNetworkType", 124, 97, 260, 15);
    lblCentralChannelText = MakeCaption(this, "lblCentralChannelText", 116, STR_CENTRAL_CHANNEL);
    lblCentralChannelText->Visible = false;
    lblCentralChannel = NewTransparentLabel(this, this, "lblCentralChannel", 124, 116, 260, 15);
    lblCentralChannel->Visible = false;
}

void TFrameLinkInfoWireless::OnEnterPage(int)
{}

// The page holds nothing to check or store, so leaving is allowed every time.
bool TFrameLinkInfoWireless::OnLeavePage(int)
{
    return true;
}
