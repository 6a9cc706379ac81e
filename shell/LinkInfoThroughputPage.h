#pragma once
// The link-information window's throughput page: link quality and up to
// three signal strengths as bars, link speed and throughput both ways. The
// status poller writes every value.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

class TFrameLinkInfoThroughput : public TFrameBase {
public:
    explicit TFrameLinkInfoThroughput(TComponent *AOwner);

    TGroupBox *gbxTransmit = nullptr;
    TLabel *lblTxLinkSpeedTxt = nullptr;
    TLabel *lblTxThroughputTxt = nullptr;
    TLabel *lblTxLinkSpeed = nullptr;
    TLabel *lblTxThroughput = nullptr;
    TGroupBox *gbxReceive = nullptr;
    TLabel *lblRxLinkSpeedTxt = nullptr;
    TLabel *lblRxThroughputTxt = nullptr;
    TLabel *lblRxLinkSpeed = nullptr;
    TLabel *lblRxThroughput = nullptr;
    TLabel *lblLinkQualityTxt = nullptr;
    TLabel *lblSignalStrength1Txt = nullptr;
    TLabel *lblSignalStrength2Txt = nullptr;
    TLabel *lblSignalStrength3Txt = nullptr;
    TImage *ImgLinkQualityBG = nullptr;
    TImage *ImgSignalStrength1BG = nullptr;
    TImage *ImgSignalStrength2BG = nullptr;
    TImage *ImgSignalStrength3BG = nullptr;
    TImage *ImgLinkQuality = nullptr;
    TImage *ImgSignalStrength1 = nullptr;
    TImage *ImgSignalStrength2 = nullptr;
    TImage *ImgSignalStrength3 = nullptr;
    TLabel *lblLinkQuality = nullptr;
    TLabel *lblSignalStrength1 = nullptr;
    TLabel *lblSignalStrength2 = nullptr;
    TLabel *lblSignalStrength3 = nullptr;
};
