#pragma once
// The profile editor: a skinned modal wizard that also holds the WPS
// engine's state.
#include "platform/vcl/ExtCtrls.h"
#include "sdk/QnWLAPI.h"
#include "station/ProfileEditWPSPage.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <atomic>
#include <string>

class TFormProfileEdit : public TFormBase {
public:
    explicit TFormProfileEdit(TComponent *AOwner);
    ~TFormProfileEdit() override;

    TQnImage *SysBtnClose = nullptr;
    TQnImage *BtnProfileNext = nullptr;
    TQnImage *BtnProfileBack = nullptr;
    TQnImage *BtnProfileCancel = nullptr;
    // The hardware push-button poll: on while the adapter is present.
    TTimer *TimerWPSHWPBC = nullptr;
    TFrameProfileEditWPS *FrameProfileEditWPS = nullptr;
    TFrameProfileEditWPSConnect *FrameProfileEditWPSConnect = nullptr;

    // An enrollee was found by the external registrar.
    std::atomic<BOOL> m_bEnableConfigSTA{0};
    // BSSID of the network just connected.
    BYTE m_ConnectedBssid[6] = {};
    // Read at creation from the library.
    LONG m_lPSMode = 0;
    ULONG m_ulWPSVersion = 0;
    CCX2_CONTROL m_CCX2Control{};
    // The last external-registrar progress text.
    std::string m_strExtRegStatus;

    void FormCreate(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void TimerWPSHWPBCTimer(TObject *Sender);
    // WPS method of the running session: 1 PIN, 2 PBC, 0 none.
    int m_nWPSMode = 0;

    // External-registrar progress (status code, low byte used). Main thread:
    // the library's call-back hands the codes over in order.
    void OnExtRegWpsMessage(int nStatus);
    // Ends a running WPS session.
    void OnWpsDisconnect();
};

extern TFormProfileEdit *FormProfileEdit;

// The progress text of an external-registrar status code (low byte) in a
// session of the given WPS method.
std::string ExtRegWpsStatusText(int nStatus, int nWPSMode);
