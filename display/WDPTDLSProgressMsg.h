#pragma once
// The progress box of a Wi-Fi Display TDLS connection: waits up to 30
// seconds for the driver's peer table to give the peer a TDLS address. It
// keeps the frame of an ordinary window; its outline is not cut.
#include "platform/vcl/ExtCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <string>

class TFormWDPTDLSProgressMsg : public TFormBase {
public:
    static constexpr int kSandGlassFrames = 10;
    static constexpr int kMaxTicks = 30;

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

    void SetPeerMac(const std::string &mac) { m_strPeerMac = mac; }
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void OnWDPTDLSProgressTimer(TObject *Sender);
    void BtnWDPTDLSProgCancelClick(TObject *Sender);

private:
    void ShowFrame(int frame);
};

extern TFormWDPTDLSProgressMsg *FormWDPTDLSProgressMsg;
