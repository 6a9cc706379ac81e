#pragma once
// The Hotspot 2.0 window.
#include "hotspot/HotSpotMainFrame.h"
#include "platform/win32/Types.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

class TFormHotSpot : public TFormBase {
public:
    explicit TFormHotSpot(TComponent *AOwner);
    ~TFormHotSpot() override;

    TQnImage *TabBtnHotSpot = nullptr;
    TQnImage *TabBtnHotSpotAddCredential = nullptr;
    TQnImage *TabBtnHotSpotAddProfile = nullptr;
    TQnImage *TabBtnHotSpotSigma = nullptr;
    TQnImage *SysBtnClose = nullptr;
    TFrameHotSpotMain *FrameHotSpotMain = nullptr;

    bool m_bShowSigma = false;
    // BSSID of the current connection, kept by the status poller.
    BYTE bssid[6] = {};

    void FormCreate(TObject *Sender);
    void TabBtnHotSpotClick(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
};

extern TFormHotSpot *FormHotSpot;
