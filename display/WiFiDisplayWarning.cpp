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
    ClientWidth = 320;
    ClientHeight = 130;
    Caption = UIStr(STR_QNUI_MESSAGE);

    lblMessage = NewFixedLabel(this, "lblMessage", 16, 12, 288, 60);
    lblMessage->WordWrap = true;
    lblMessage->Caption = UIStr(STR_WDP_WIFI_DISPLAY);

    CheckDonotReminder = new TCheckBox(this);
    CheckDonotReminder->Name = "CheckDonotReminder";
    CheckDonotReminder->Parent = this;
    CheckDonotReminder->SetBounds(16, 96, 200, 17);

    BtnOK = NewButton(this, "BtnOK", 230, 92, 75, 25, UIStr(STR_OK));
    BtnOK->OnClick = Method(this, &TWiFiDisplayWaning::BtnOKClick);

    OnHide = Method(this, &TWiFiDisplayWaning::FormHide);
}

TWiFiDisplayWaning::~TWiFiDisplayWaning()
{
    ForgetInstance(WiFiDisplayWaning, this);
}

void TWiFiDisplayWaning::BtnOKClick(TObject *Sender)
{
    Hide();
}

void TWiFiDisplayWaning::FormHide(TObject *Sender)
{
    if (!CheckDonotReminder->Checked)
        return;
    if (!QNWLAPI.QNWL_WriteWDPUIConfig) {
        DebugLog(1, "[QnUI] QNWL_WriteWDPUIConfig is missing: the warning will show again\n");
        return;
    }
    const LONG showWarning = 0;
    QNWLAPI.QNWL_WriteWDPUIConfig(&showWarning);
}
