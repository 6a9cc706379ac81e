#include "display/WDPUIBCForm.h"

#include "ui/BaseForm.h"

TWDPUIBCControlPanelForm *WDPUIBCControlPanelForm = nullptr;

TWDPUIBCControlPanelForm::TWDPUIBCControlPanelForm(TComponent *AOwner) : TForm(AOwner)
{
    Name = "WDPUIBCControlPanelForm";
    Caption = "UIBC";
    ClientWidth = 640;
    ClientHeight = 360;

    PanelInput = new TPanel(this);
    PanelInput->Name = "PanelInput";
    PanelInput->Parent = this;
    PanelInput->Align = alClient;
}

TWDPUIBCControlPanelForm::~TWDPUIBCControlPanelForm()
{
    ForgetInstance(WDPUIBCControlPanelForm, this);
}
