#pragma once
// The progress box of a Wi-Fi Display TDLS connection.
#include "platform/vcl/ExtCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <string>

class TFormWDPTDLSProgressMsg : public TFormBase {
public:
    static constexpr int kSandGlassFrames = 10;

    explicit TFormWDPTDLSProgressMsg(TComponent *AOwner);
    ~TFormWDPTDLSProgressMsg() override;

    TImage *ImgSandGlass = nullptr;
    TQnImage *BtnProgCancel = nullptr;
    TTimer *TimerProgress = nullptr;

    std::string m_strPeerMac;
    std::string m_strTDLSIP;
    BOOL m_bFail = 1;
    int m_nFrame = 0;
    int m_nTicks = 0;
    WDP_TABLE m_WDPTable{};
    // The resource form's sand-glass frames; not owned.
    TPicture *m_pSandGlass[kSandGlassFrames] = {};

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void TimerProgressTimer(TObject *Sender);
    void BtnProgCancelClick(TObject *Sender);
};

extern TFormWDPTDLSProgressMsg *FormWDPTDLSProgressMsg;
