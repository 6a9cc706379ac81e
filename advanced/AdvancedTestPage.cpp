/*
 * Offers two buttons that open the radio test dialogs, centred on the window holding this page; a
 * click does nothing if its dialog's global pointer is null.
 */
#include "advanced/AdvancedTestPage.h"

#include "advanced/MFPTestForm.h"
#include "advanced/PageControls.h"
#include "advanced/nSettingForm.h"

TFrameAdvancedTest::TFrameAdvancedTest(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameAdvancedTest";
    btn80211WTest = NewPushButton(this, this, "btn80211WTest", 120, 100, 160, "802.11w Test");
    btn80211nSetting = NewPushButton(this, this, "btn80211nSetting", 120, 140, 160, "802.11n Setting");
    btn80211WTest->OnClick = Method(this, &TFrameAdvancedTest::btn80211WTestClick);
    btn80211nSetting->OnClick = Method(this, &TFrameAdvancedTest::btn80211nSettingClick);
}

void TFrameAdvancedTest::btn80211WTestClick(TObject *Sender)
{
    // A VCL form that is already visible cannot be shown modally, hence the check.
    if (FormMFPTest && !FormMFPTest->Visible) {
        CentreOnOpener(FormMFPTest, ::GetParentForm(this));
        FormMFPTest->ShowModal();
    }
}

void TFrameAdvancedTest::btn80211nSettingClick(TObject *Sender)
{
    if (Form80211nSetting) {
        // Centring only a hidden dialog keeps an open one where the user moved it.
        if (!Form80211nSetting->Visible)
            CentreOnOpener(Form80211nSetting, ::GetParentForm(this));
        Form80211nSetting->Show();
    }
}
