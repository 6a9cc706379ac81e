#pragma once
// The Wi-Fi Display window: device list, roles and sessions.
#include "display/WiFiDisplayMessages.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/Window.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

class TFormWiFiDisplay : public TFormBase {
public:
    explicit TFormWiFiDisplay(TComponent *AOwner);
    ~TFormWiFiDisplay() override;

    TLabel *lblWindowText = nullptr;
    TQnImage *SysBtnClose = nullptr;
    TListView *lvWDPDeviceList = nullptr;
    TQnImage *BtnWDPPlay = nullptr;
    TQnImage *BtnWDPPause = nullptr;
    TQnImage *BtnWDPTeardown = nullptr;
    TRadioButton *rBtnSource = nullptr;
    TRadioButton *rBtnSink = nullptr;

    BOOL m_bConnected = 0;
    // The driver's Wi-Fi Display configuration as last read.
    WDP_CONFIG m_WDPConfig{};
    // The last status record read from the driver.
    WDP_STATUS_RECORD m_WDPStatus{};

    void FormCreate(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    // Ends a running session.
    void BtnWDPTeardownClick(TObject *Sender);
    // Role choice on; play, pause and teardown off; not connected; no devices.
    void ResetWDPUIStatus();
    // Writes the configuration to the driver with Wi-Fi Display on or off.
    void SetWDPConfigToDriver(BOOL bEnable);
    // Handles the status record of one driver event.
    void DoWDPSigmaEvent();

    void Dispatch(TMessage &Message) override;
};

extern TFormWiFiDisplay *FormWiFiDisplay;
