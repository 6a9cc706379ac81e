#pragma once
// The advanced window's test page: it opens the radio test dialogs.
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

class TFrameAdvancedTest : public TFrameBase {
public:
    explicit TFrameAdvancedTest(TComponent *AOwner);

    TButton *btn80211WTest = nullptr;
    TButton *btn80211nSetting = nullptr;

    // The MFP test dialog, modal, unless it is already showing.
    void btn80211WTestClick(TObject *Sender);
    // The 802.11n setting dialog, not modal.
    void btn80211nSettingClick(TObject *Sender);
};
