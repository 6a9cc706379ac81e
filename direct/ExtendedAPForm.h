#pragma once
// The extended (soft) access point window: its configuration page and its
// client table.
#include "platform/vcl/ExtCtrls.h"
#include "platform/win32/Window.h"
#include "ui/BaseForm.h"
#include "ui/BaseFrame.h"
#include "ui/QnImage.h"

#include <string>

class TFrameExtendedAPConfig;
class TFrameExtendedAPMacTable;

class TFormExtendedAP : public TFormBase {
public:
    // Posted to the window by the connection-sharing worker when it ends.
    static constexpr UINT MSG_EXTAP_ICS_DONE = WM_USER + 100;

    explicit TFormExtendedAP(TComponent *AOwner);
    ~TFormExtendedAP() override;

    TQnImage *SysBtnClose = nullptr;
    TQnImage *TabBtnConfig = nullptr;
    TQnImage *TabBtnMacTable = nullptr;
    TFrameExtendedAPConfig *FrameExtendedAPConfig = nullptr;
    TFrameExtendedAPMacTable *FrameExtendedAPMacTable = nullptr;
    // Both off until a page starts them; 2 s.
    TTimer *TimerExtAPIPAddress = nullptr;
    TTimer *TimerExtAPMacTable = nullptr;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void TabBtnConfigClick(TObject *Sender);
    void TabBtnMacTableClick(TObject *Sender);
    // Hides the window, nothing else.
    void SysBtnCloseClick(TObject *Sender);
    void TimerExtAPIPAddressTimer(TObject *Sender);
    void TimerExtAPMacTableTimer(TObject *Sender);

    void Dispatch(TMessage &Message) override;
};

extern TFormExtendedAP *FormExtendedAP;
