/*
 * Builds a small warning dialog in code and stores the user's wish not to see it again. OK merely
 * hides the form; the tick box is read in the hide handler, which writes the setting through the
 * QNWL library.
 */
#include "display/WiFiDisplayWarning.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "ui/BaseForm.h"
#include "ui/ResourceForm.h"

TWiFiDisplayWaning *WiFiDisplayWaning = nullptr;

TWiFiDisplayWaning::TWiFiDisplayWaning(TComponent *AOwner) : TForm(AOwner)
{
    Name = "WiFiDisplayWaning";
    BorderStyle = bsDialog;
    Caption = "Warning";
    ClientWidth = 340;
    ClientHeight = 150;

    ImgWiFiDisplay = new TImage(this);
    ImgWiFiDisplay->Name = "ImgWiFiDisplay";
    ImgWiFiDisplay->Parent = this;
    ImgWiFiDisplay->SetBounds(16, 14, 25, 25);
    ImgWiFiDisplay->Enabled = false;
    lblWiFiDisplay = NewLabel(this, "lblWiFiDisplay", 50, 18, 200, 17);
    lblWiFiDisplay->Caption = "Wi-Fi Display";

    Message = NewFixedLabel(this, "Message", 16, 48, 308, 52);
    Message->WordWrap = true;
    Message->Caption = UIStr(STR_WARN_REMINDER);

    CheckDonotReminder = new TCheckBox(this);
    CheckDonotReminder->Name = "CheckDonotReminder";
    CheckDonotReminder->Parent = this;
    CheckDonotReminder->SetBounds(16, 114, 220, 20);
    CheckDonotReminder->Caption = UIStr(STR_DONOT_REMINDER);

    BtnOK = NewButton(this, "BtnOK", 250, 110, 75, 25, UIStr(STR_OK));
    BtnOK->OnClick = Method(this, &TWiFiDisplayWaning::BtnOKClick);
    BtnOK->Default = true;

    OnCreate = Method(this, &TWiFiDisplayWaning::FormCreate);
    // The event is named through TForm because this class has a method of the same name that hides
    // the inherited member.
    TForm::OnHide = Method(this, &TWiFiDisplayWaning::OnHide);
}

TWiFiDisplayWaning::~TWiFiDisplayWaning()
{
    ForgetInstance(WiFiDisplayWaning, this);
}

void TWiFiDisplayWaning::FormCreate(TObject *Sender)
{
    // Without the resource form the image stays without a picture.
    if (FormResource)
        ImgWiFiDisplay->Picture->Assign(FormResource->ImgBtnWiFiDisplay_Disabled->Picture);
}

void TWiFiDisplayWaning::BtnOKClick(TObject *Sender)
{
    Hide();
}

void TWiFiDisplayWaning::OnHide(TObject *Sender)
{
    // An unticked box writes nothing, so the stored setting stays as it was.
    if (!CheckDonotReminder->Checked) {
        DebugLog(4, "[QnUI][WDP] the warning will show again\n");
        return;
    }
    // The library entry is a pointer that can be null, so it is tested before the call.
    if (!QNWLAPI.QNWL_WriteWDPUIConfig) {
        DebugLog(1, "[QnUI][WDP] QNWL_WriteWDPUIConfig=NULL\n");
        return;
    }
    const LONG showWarning = 0;
    QNWLAPI.QNWL_WriteWDPUIConfig(&showWarning);
}
