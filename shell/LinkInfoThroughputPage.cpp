/*
 * Lays out the page with link speeds, throughputs and four strength bars, without computing a
 * value itself. Each bar is two images in the same place, an always visible background and a value
 * bar that starts hidden. The link-information window's tick supplies the readings later through
 * the controls built here. Pictures come from the resource form during construction only, so it
 * has to exist by then for the bars to be drawn.
 */
#include "shell/LinkInfoThroughputPage.h"

#include "ui/BaseForm.h"
#include "ui/ResourceForm.h"

namespace {

// The boxes share one top and height and sit side by side: the first spans 28 to 197, the second
// 203 to 377, which is also where the value labels beside the bars end (316 plus 61).
TGroupBox *MakeBox(TFrameLinkInfoThroughput *page, const char *name, int left, int width, TUIStrId caption)
{
    auto *box = new TGroupBox(page);
    box->Name = name;
    box->Parent = page;
    box->SetBounds(left, 88, width, 62);
    box->Caption = UIStr(caption);
    return box;
}

// A bar is a full-bar picture cut to its value's width over the empty bar;
// neither stretches.
TImage *MakeBar(TFrameLinkInfoThroughput *page, const char *name, int top, bool background)
{
    auto *i = new TImage(page);
    i->Name = name;
    i->Parent = page;
    i->SetBounds(124, top, 186, 10);
    i->ShowHint = true;
    if (FormResource) {
        // A missing resource form or picture leaves the image control in place but blank, so the
        // pointers to the bars are valid either way.
        const TImage *picture = background ? FormResource->ImgLinkInfoSignalBar_BG : FormResource->ImgLinkInfoSignalBar;
        if (picture)
            i->Picture->Assign(picture->Picture);
    }
    // A value bar starts with the full picture, which would read as full strength before there is
    // a reading, so it stays hidden until one is shown.
    if (!background)
        i->Visible = false;
    return i;
}

} // namespace

TFrameLinkInfoThroughput::TFrameLinkInfoThroughput(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameLinkInfoThroughput";

    // Each box is created before its labels because it is their parent; the label positions count
    // from the box, not from the page.
    gbxTransmit = MakeBox(this, "gbxTransmit", 28, 169, STR_TRANSMIT);
    lblTxLinkSpeedTxt =
        NewTransparentLabel(this, gbxTransmit, "lblTxLinkSpeedTxt", 6, 16, 87, 13, UIStr(STR_LINK_SPEED));
    lblTxThroughputTxt =
        NewTransparentLabel(this, gbxTransmit, "lblTxThroughputTxt", 6, 39, 87, 13, UIStr(STR_TX_THROUGHPUT));
    lblTxLinkSpeed = NewTransparentLabel(this, gbxTransmit, "lblTxLinkSpeed", 96, 16, 70, 13);
    lblTxThroughput = NewTransparentLabel(this, gbxTransmit, "lblTxThroughput", 96, 39, 70, 13);

    gbxReceive = MakeBox(this, "gbxReceive", 203, 174, STR_RECEIVE);
    lblRxLinkSpeedTxt =
        NewTransparentLabel(this, gbxReceive, "lblRxLinkSpeedTxt", 6, 16, 87, 13, UIStr(STR_LINK_SPEED));
    lblRxThroughputTxt =
        NewTransparentLabel(this, gbxReceive, "lblRxThroughputTxt", 6, 39, 87, 13, UIStr(STR_RX_THROUGHPUT));
    lblRxLinkSpeed = NewTransparentLabel(this, gbxReceive, "lblRxLinkSpeed", 96, 16, 75, 13);
    lblRxThroughput = NewTransparentLabel(this, gbxReceive, "lblRxThroughput", 96, 39, 75, 13);

    lblLinkQualityTxt = NewTransparentLabel(this, this, "lblLinkQualityTxt", 28, 18, 95, 13, UIStr(STR_LINK_STRENGTH));
    lblSignalStrength1Txt =
        NewTransparentLabel(this, this, "lblSignalStrength1Txt", 28, 35, 95, 15, UIStr(STR_STRENGTH1));
    lblSignalStrength2Txt =
        NewTransparentLabel(this, this, "lblSignalStrength2Txt", 28, 53, 95, 15, UIStr(STR_STRENGTH2));
    lblSignalStrength3Txt =
        NewTransparentLabel(this, this, "lblSignalStrength3Txt", 28, 70, 95, 15, UIStr(STR_STRENGTH3));

    // The backgrounds are created before the value bars because, among images with the same
    // parent, later ones paint on top. Reversing the order would cover the values with the empty
    // bars.
    ImgLinkQualityBG = MakeBar(this, "ImgLinkQualityBG", 20, true);
    ImgLinkQualityBG->AutoSize = true;
    ImgSignalStrength1BG = MakeBar(this, "ImgSignalStrength1BG", 37, true);
    ImgSignalStrength2BG = MakeBar(this, "ImgSignalStrength2BG", 54, true);
    ImgSignalStrength3BG = MakeBar(this, "ImgSignalStrength3BG", 72, true);
    ImgLinkQuality = MakeBar(this, "ImgLinkQuality", 20, false);
    ImgSignalStrength1 = MakeBar(this, "ImgSignalStrength1", 37, false);
    ImgSignalStrength2 = MakeBar(this, "ImgSignalStrength2", 54, false);
    ImgSignalStrength3 = MakeBar(this, "ImgSignalStrength3", 72, false);

    // The bars end at 124 plus 186, which is 310, so the readings at 316 stay clear of a full bar.
    lblLinkQuality = NewTransparentLabel(this, this, "lblLinkQuality", 316, 17, 61, 15);
    lblSignalStrength1 = NewTransparentLabel(this, this, "lblSignalStrength1", 316, 34, 61, 15);
    lblSignalStrength2 = NewTransparentLabel(this, this, "lblSignalStrength2", 316, 51, 61, 15);
    lblSignalStrength3 = NewTransparentLabel(this, this, "lblSignalStrength3", 316, 69, 61, 15);
}
