#include "station/ProfileEditWPSPage.h"

#include "ui/ResourceForm.h"

TFrameProfileEditWPS::TFrameProfileEditWPS(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameProfileEditWPS";
}

TFrameProfileEditWPSConnect::TFrameProfileEditWPSConnect(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameProfileEditWPSConnect";

    // Three buttons in one place; the one in front is the one the user sees.
    const auto newButton = [this](const char *name, TUIStrId caption) {
        auto *button = new TButton(this);
        button->Name = name;
        button->Parent = this;
        button->SetBounds(290, 120, 90, 25);
        button->Caption = UIStr(caption);
        return button;
    };
    BtnPBC = newButton("BtnPBC", STR_START_PBC);
    BtnPIN = newButton("BtnPIN", STR_START_PIN);
    BtnFinish = newButton("BtnFinish", STR_FINISH);

    editWPSStatus = new TEdit(this);
    editWPSStatus->Name = "editWPSStatus";
    editWPSStatus->Parent = this;
    editWPSStatus->SetBounds(16, 40, 364, 21);
    editWPSStatus->ReadOnly = true;
    editWPSStatus->Text = UIStr(STR_WPS_STATUS_NOT_USED);
}
