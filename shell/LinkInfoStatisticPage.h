/*
 * Declares a frame whose two counter panels share one area, with a private switch that decides
 * which is visible. The handlers and OnEnterPage call that switch, so the radio buttons and the
 * panels stay in step. The value labels are public because the link-information window writes the
 * counts into them.
 */
#pragma once
// The link-information window's statistic page: transmit or receive
// counters, and a button that resets them in the adapter.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"
#include "ui/QnImage.h"

class TFrameLinkInfoStatistic : public TFrameBase {
public:
    explicit TFrameLinkInfoStatistic(TComponent *AOwner);

    // The controls are created in the constructor with the page as owner, so these pointers must
    // not be deleted separately.
    TRadioButton *rBtnTransmit = nullptr;
    TRadioButton *rBtnReceive = nullptr;
    TQnImage *btnResetCounter = nullptr;
    TPanel *panelTransmit = nullptr;
    TLabel *lblTxOKTxt = nullptr;
    TLabel *lblTxRetryOKTxt = nullptr;
    TLabel *lblTxAllRetryOKTxt = nullptr;
    TLabel *lblEqualSign1 = nullptr;
    TLabel *lblEqualSign2 = nullptr;
    TLabel *lblEqualSign3 = nullptr;
    TLabel *lblTxOK = nullptr;
    TLabel *lblTxRetryOK = nullptr;
    TLabel *lblTxAllRetryOK = nullptr;
    TPanel *panelReceive = nullptr;
    TLabel *lblRxOKTxt = nullptr;
    TLabel *lblRxCRCTxt = nullptr;
    TLabel *lblRxDropTxt = nullptr;
    TLabel *lblRxDuplicateTxt = nullptr;
    TLabel *lblEqualSign4 = nullptr;
    TLabel *lblEqualSign5 = nullptr;
    TLabel *lblEqualSign6 = nullptr;
    TLabel *lblEqualSign7 = nullptr;
    TLabel *lblRxOK = nullptr;
    TLabel *lblRxCRC = nullptr;
    TLabel *lblRxDrop = nullptr;
    TLabel *lblRxDuplicate = nullptr;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;

    void rBtnTransmitClick(TObject *Sender);
    void rBtnReceiveClick(TObject *Sender);
    void btnResetCounterClick(TObject *Sender);

private:
    // True shows the transmit panel and hides the receive panel; false does the reverse. It does
    // not touch the radio buttons.
    void ShowTransmit(bool transmit);
};
