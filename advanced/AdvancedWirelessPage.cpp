#include "advanced/AdvancedWirelessPage.h"

TFrameAdvancedWireless::TFrameAdvancedWireless(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameAdvancedWireless";
    chBox11NMode = new TCheckBox(this);
    chBox11NMode->Name = "chBox11NMode";
    chBox11NMode->Parent = this;
    chBox11NMode->SetBounds(16, 200, 200, 17);
    chBox11NMode->Caption = "Enable 11N Mode";
}
