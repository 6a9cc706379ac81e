#pragma once
// The 802.11n settings dialog with its block-ack pages.
#include "ui/BaseForm.h"
#include "ui/BaseFrame.h"
#include "ui/QnImage.h"

class TForm80211nSetting : public TFormBase {
public:
    explicit TForm80211nSetting(TComponent *AOwner);
    ~TForm80211nSetting() override;

    TQnImage *SysBtnClose = nullptr;
    TFrameBase *Frame80211nSetting = nullptr;
    TFrameBase *FrameAddBlockAck = nullptr;
    TFrameBase *FrameDeleteBlockAck = nullptr;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
};

extern TForm80211nSetting *Form80211nSetting;
