#pragma once
// The link-information window's wireless page: status line, extra
// information, security, network type, central channel and the AP's address.
// The status poller writes every value.
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

class TFrameLinkInfoWireless : public TFrameBase {
public:
    explicit TFrameLinkInfoWireless(TComponent *AOwner);

    TLabel *lblStatusText = nullptr;
    TLabel *lblExtraInfoText = nullptr;
    TLabel *lblAuthenText = nullptr;
    TLabel *lblEncryptText = nullptr;
    TLabel *lblNetworkTypeText = nullptr;
    TLabel *lblAPStatusText = nullptr;
    TLabel *lblStatus = nullptr;
    TLabel *lblExtraInfo = nullptr;
    TLabel *lblStatus2 = nullptr;
    TLabel *lblAuthen = nullptr;
    TLabel *lblEncrypt = nullptr;
    TLabel *lblNetworkType = nullptr;
    TLabel *lblCentralChannelText = nullptr;
    TLabel *lblCentralChannel = nullptr;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
};
