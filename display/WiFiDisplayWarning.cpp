#include "display/WiFiDisplayWarning.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "ui/ResourceForm.h"

TWiFiDisplayWaning *WiFiDisplayWaning = nullptr;

TWiFiDisplayWaning::TWiFiDisplayWaning(TComponent *AOwner) : TForm(AOwner)
{
    Name = "WiFiDisplayWaning";
    BorderStyle = bsDialog;
    ClientWidth = 320;
    ClientHeight = 130;
    Caption = UIStr(STR_QNUI_MESSAGE);

    lblMessage = new TLabel(this);
    lblMessage->Name = "lblMessage";
    lblMessage->Parent = this;
    lblMessage->AutoSize = false;
    lblMessage->WordWrap = true;
    lblMessage->SetBounds(16, 12, 288, 60);
    lblMessage->Caption = UIStr(STR_WDP_WIFI_DISPLAY);

    CheckDonotReminder = new TCheckBox(this);
    CheckDonotReminder->Name = "CheckDonotReminder";
    CheckDonotReminder->Parent = this;
    CheckDonotReminder->SetBounds(16, 96, 200, 17);

    BtnOK = new TButton(this);
    BtnOK->Name = "BtnOK";
    BtnOK->Parent = this;
    BtnOK->SetBounds(230, 92, 75, 25);
    BtnOK->Caption = UIStr(STR_OK);
    BtnOK->OnClick = Method(this, &TWiFiDisplayWaning::BtnOKClick);

    OnHide = Method(this, &TWiFiDisplayWaning::FormHide);
}

TWiFiDisplayWaning::~TWiFiDisplayWaning()
{
    if (WiFiDisplayWaning == this)
        WiFiDisplayWaning = nullptr;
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
