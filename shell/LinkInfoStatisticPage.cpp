/*
 * Builds the page that shows either transmit or receive counters, and switches between the two
 * sets. The constructor creates the controls in code, picks the starting panel and only then
 * attaches the click handlers. The radio buttons and each entry to the page go through
 * ShowTransmit, which leaves one panel visible. No count is computed here: the reset button writes
 * zeros, and other values come from the link-information window's timer tick.
 */
#include "shell/LinkInfoStatisticPage.h"

#include "core/QnwlLib.h"
#include "ui/BaseForm.h"
#include "ui/ResourceForm.h"

namespace {

// The owner passed in is the page and the parent is a panel, so the label is freed with the page
// but placed in, and hidden with, its panel.
TLabel *MakeValue(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width)
{
    TLabel *l = NewTransparentLabel(owner, parent, name, left, top, width, 15);
    l->Alignment = taRightJustify;
    return l;
}

// Both panels get the same left edge, width and height and nearly the same top (47 and 48), so
// they cover the same area and must not be visible together. The lowest receive row starts at 88
// and is 15 high; it ends at 103, inside the 110 of the panel.
TPanel *MakePanel(TFrameLinkInfoStatistic *page, const char *name, int top)
{
    auto *p = new TPanel(page);
    p->Name = name;
    p->Parent = page;
    p->SetBounds(16, top, 368, 110);
    p->BevelOuter = bvNone;
    // In the VCL, naming a new panel also sets its caption, so the caption is cleared after Name
    // is assigned. In the other order the panel would display its own name.
    p->Caption = "";
    p->ParentColor = true;
    return p;
}

// Both buttons have the page itself as parent, which is what makes them one exclusive group:
// checking one unchecks the other.
TRadioButton *MakeRadio(TFrameLinkInfoStatistic *page, const char *name, int left, int width, TUIStrId caption)
{
    auto *r = new TRadioButton(page);
    r->Name = name;
    r->Parent = page;
    r->SetBounds(left, 16, width, 17);
    r->Caption = UIStr(caption);
    return r;
}

} // namespace

TFrameLinkInfoStatistic::TFrameLinkInfoStatistic(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameLinkInfoStatistic";
    // The page's background is drawn opaque.
    ImgBackground->Transparent = false;

    // Two pixels narrower than its design, which ran into the next button.
    rBtnTransmit = MakeRadio(this, "rBtnTransmit", 33, 99, STR_TX_TRANSMIT);
    rBtnReceive = MakeRadio(this, "rBtnReceive", 132, 103, STR_RX_RECEIVE);

    btnResetCounter = new TQnImage(this);
    btnResetCounter->Name = "btnResetCounter";
    btnResetCounter->Parent = this;
    btnResetCounter->SetBounds(304, 12, 35, 30);
    btnResetCounter->ImageStyle = gsPushButton;
    btnResetCounter->ImageSource = gsrcImage;
    btnResetCounter->AutoSize = true;
    btnResetCounter->ShowHint = true;
    btnResetCounter->Hint = UIStr(STR_RESETCOUNTER);
    // The counters it clears are gone: never where the page opens.
    btnResetCounter->NeverFirstFocus = true;
    // The pictures are taken once, at construction. Without a resource form the button still
    // exists and can be clicked, but gets no images.
    if (FormResource) {
        btnResetCounter->Image0 = FormResource->ImgBtnLinkInfoStatisticResetCounter_Normal;
        btnResetCounter->Image1 = FormResource->ImgBtnLinkInfoStatisticResetCounter_Down;
        btnResetCounter->SetImageIndex(QNIMAGE_NORMAL);
    }

    panelTransmit = MakePanel(this, "panelTransmit", 47);
    lblTxOKTxt = NewTransparentLabel(this, panelTransmit, "lblTxOKTxt", 17, 12, 228, 15, UIStr(STR_TXOK));
    lblTxRetryOKTxt =
        NewTransparentLabel(this, panelTransmit, "lblTxRetryOKTxt", 17, 38, 228, 15, UIStr(STR_TXOKRETRY));
    lblTxAllRetryOKTxt =
        NewTransparentLabel(this, panelTransmit, "lblTxAllRetryOKTxt", 17, 63, 228, 15, UIStr(STR_TXOKALLRETRY));
    lblEqualSign1 = NewTransparentLabel(this, panelTransmit, "lblEqualSign1", 251, 12, 8, 15, "=");
    lblEqualSign2 = NewTransparentLabel(this, panelTransmit, "lblEqualSign2", 251, 38, 8, 15, "=");
    lblEqualSign3 = NewTransparentLabel(this, panelTransmit, "lblEqualSign3", 251, 63, 8, 15, "=");
    // Left 265 plus width 96 gives a right edge of 361, the same as 233 plus 128 in the receive
    // panel, so the figures do not shift sideways when the panels are switched.
    lblTxOK = MakeValue(this, panelTransmit, "lblTxOK", 265, 12, 96);
    lblTxRetryOK = MakeValue(this, panelTransmit, "lblTxRetryOK", 265, 38, 96);
    lblTxAllRetryOK = MakeValue(this, panelTransmit, "lblTxAllRetryOK", 265, 63, 96);

    panelReceive = MakePanel(this, "panelReceive", 48);
    lblRxOKTxt = NewTransparentLabel(this, panelReceive, "lblRxOKTxt", 17, 11, 196, 15, UIStr(STR_RXOK));
    lblRxCRCTxt = NewTransparentLabel(this, panelReceive, "lblRxCRCTxt", 17, 37, 196, 15, UIStr(STR_RXCRC));
    lblRxDropTxt = NewTransparentLabel(this, panelReceive, "lblRxDropTxt", 17, 62, 196, 15, UIStr(STR_RXDROP));
    lblRxDuplicateTxt =
        NewTransparentLabel(this, panelReceive, "lblRxDuplicateTxt", 17, 88, 196, 15, UIStr(STR_RXDUPLI));
    lblEqualSign4 = NewTransparentLabel(this, panelReceive, "lblEqualSign4", 219, 11, 8, 15, "=");
    lblEqualSign5 = NewTransparentLabel(this, panelReceive, "lblEqualSign5", 219, 37, 8, 15, "=");
    lblEqualSign6 = NewTransparentLabel(this, panelReceive, "lblEqualSign6", 219, 62, 8, 15, "=");
    lblEqualSign7 = NewTransparentLabel(this, panelReceive, "lblEqualSign7", 219, 88, 8, 15, "=");
    // The counters end at the panel's right edge whatever their length.
    lblRxOK = MakeValue(this, panelReceive, "lblRxOK", 233, 11, 128);
    lblRxCRC = MakeValue(this, panelReceive, "lblRxCRC", 233, 37, 128);
    lblRxDrop = MakeValue(this, panelReceive, "lblRxDrop", 233, 62, 128);
    lblRxDuplicate = MakeValue(this, panelReceive, "lblRxDuplicate", 233, 88, 128);

    // The starting state is set before the handlers are attached, so checking the button here
    // cannot run one of them. That is why ShowTransmit is called directly.
    rBtnTransmit->Checked = true;
    ShowTransmit(true);
    rBtnTransmit->OnClick = Method(this, &TFrameLinkInfoStatistic::rBtnTransmitClick);
    rBtnReceive->OnClick = Method(this, &TFrameLinkInfoStatistic::rBtnReceiveClick);
    btnResetCounter->OnClick = Method(this, &TFrameLinkInfoStatistic::btnResetCounterClick);
}

// Each visit starts on the transmit counters, whatever was selected before. The explicit
// ShowTransmit sets the panels even when the button was already checked and so raises no click.
void TFrameLinkInfoStatistic::OnEnterPage(int)
{
    rBtnTransmit->Checked = true;
    ShowTransmit(true);
}

bool TFrameLinkInfoStatistic::OnLeavePage(int)
{
    return true;
}

// The two flags are always opposite, so the panels are never both shown or both hidden. Change
// them only through this method.
void TFrameLinkInfoStatistic::ShowTransmit(bool transmit)
{
    panelTransmit->Visible = transmit;
    panelReceive->Visible = !transmit;
}

void TFrameLinkInfoStatistic::rBtnTransmitClick(TObject *)
{
    ShowTransmit(rBtnTransmit->Checked);
}

void TFrameLinkInfoStatistic::rBtnReceiveClick(TObject *)
{
    ShowTransmit(!rBtnReceive->Checked);
}

void TFrameLinkInfoStatistic::btnResetCounterClick(TObject *)
{
    // Clears the labels of both panels, the hidden one included, so the zeros appear at once
    // instead of at a later timer tick.
    for (TLabel *l : {lblTxOK, lblTxRetryOK, lblTxAllRetryOK, lblRxOK, lblRxCRC, lblRxDrop, lblRxDuplicate})
        l->Caption = "0";
    QnCall(QNWLAPI.QNWL_ResetCounter);
}
