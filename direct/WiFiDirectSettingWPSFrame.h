#pragma once
// The WPS page of the Wi-Fi Direct settings wizard.
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

class TFrameWiFiDirectSettingWPS : public TFrameBase {
public:
    explicit TFrameWiFiDirectSettingWPS(TComponent *AOwner);

    // Persistent-group state, read from the driver when the page is entered.
    BOOL m_bPersistState = 0;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
};
