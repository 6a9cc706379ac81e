#include "display/WDPUIBCForm.h"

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
    if (WDPUIBCControlPanelForm == this)
        WDPUIBCControlPanelForm = nullptr;
}
