/*
 * Declares a window whose labels are made once by the constructor and rewritten for each entry it
 * is given.
 */
#pragma once
// The Wi-Fi Display capabilities of one peer, from its entry of the driver's
// peer table.
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

class TFormWFADispDevDetailInfo : public TFormBase {
public:
    explicit TFormWFADispDevDetailInfo(TComponent *AOwner);
    ~TFormWFADispDevDetailInfo() override;

    TQnImage *SysBtnClose = nullptr;
    // This box and the labels are created with the form as their owner, which frees them; the
    // pointers here must not be deleted.
    TGroupBox *grpBoxDevInfo = nullptr;
    // Values, in the order they are filled.
    TLabel *lblSrcCoupSink = nullptr;
    TLabel *lblSinkCoupSink = nullptr;
    TLabel *lblSessionAvail = nullptr;
    TLabel *lblServiceDiscovery = nullptr;
    TLabel *lblPreferP2P = nullptr;
    TLabel *lblHDCP = nullptr;
    TLabel *lbl8021AS = nullptr;
    TLabel *lblMaxThroughput = nullptr;
    TLabel *lblCoupStatus = nullptr;
    TLabel *lblCoupSinkMacAddr = nullptr;
    TLabel *lblSessionCtrlPort = nullptr;
    TLabel *lbTDLSIP = nullptr;
    TLabel *lbTDLSMAC = nullptr;
    TLabel *lbUIBC = nullptr;
    TLabel *lbI2C = nullptr;
    TLabel *lbPreferDisplayMode = nullptr;
    TLabel *lbStandby = nullptr;

    void FormCreate(TObject *Sender);
    // Takes the entry by value, so a refresh of the caller's table during the update cannot change
    // what is being shown. It can be called again for another peer.
    void UpdateDetailInfoForm(WDP_TABLE_ENTRY entry);
    void ClearDetailInfoForm();
    void SysBtnCloseClick(TObject *Sender);
};

extern TFormWFADispDevDetailInfo *FormWFADispDevDetailInfo;
