#include "station/ProfileEditWPSPage.h"

#include "ui/BaseForm.h"
#include "ui/ResourceForm.h"

TFrameProfileEditWPS::TFrameProfileEditWPS(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameProfileEditWPS";
}

TFrameProfileEditWPSConnect::TFrameProfileEditWPSConnect(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameProfileEditWPSConnect";

    // Three buttons in one place; the one in front is the one the user sees.
    BtnPBC = NewButton(this, "BtnPBC", 290, 120, 90, 25, UIStr(STR_START_PBC));
    BtnPIN = NewButton(this, "BtnPIN", 290, 120, 90, 25, UIStr(STR_START_PIN));
    BtnFinish = NewButton(this, "BtnFinish", 290, 120, 90, 25, UIStr(STR_FINISH));

    editWPSStatus = NewEdit(this, "editWPSStatus", 16, 40, 364);
    editWPSStatus->ReadOnly = true;
    editWPSStatus->Text = UIStr(STR_WPS_STATUS_NOT_USED);
}
