#pragma once
// The progress box: a sand-glass, a message with a percentage (and a PIN) and
// a bar, shown modally while a Wi-Fi Direct connection is being made.
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <array>
#include <functional>
#include <string>

class TFormProgressMsg : public TFormBase {
public:
    static constexpr int kSandGlassFrames = 10;
    static constexpr int kSteps = 10;
    static constexpr int kMinFontSize = 8;

    explicit TFormProgressMsg(TComponent *AOwner);
    ~TFormProgressMsg() override;

    TLabel *lblMessageText = nullptr;
    TImage *ImgSandGlass = nullptr;
    TImage *ImgProgressBar = nullptr;
    TTimer *TimerProgress = nullptr;
    TQnImage *BtnProgCancel = nullptr;
    TImage *ImgProgressBarBack = nullptr;

    std::string m_strMessage;
    // The resource form's sand-glass frames in order; not owned.
    TPicture *m_pSandGlass[kSandGlassFrames] = {};
    int nSGIndex = 0;
    int nProgressBar = 0;
    std::string m_strPercent;
    // Total time of a timed progress, in milliseconds.
    unsigned m_nDuration = 0;
    // Run the ten timed steps; otherwise show 0 % until closed.
    BOOL m_bUseTimer = 0;
    int m_nBarWidth = 0;
    // The awaited result came: the remaining steps follow quickly.
    BOOL m_bSuccess = 0;
    std::string m_strPIN;
    int m_nPinFontSize = kMinFontSize;
    int m_nTextFontSize = kMinFontSize;

    // Where Cancel takes the address of the peer being connected; the Wi-Fi
    // Direct settings window provides it from its profile record.
    std::function<std::array<BYTE, 6>()> m_fnPeerMac;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void TimerProgressTimer(TObject *Sender);
    void SetProgress(int percent);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void BtnProgCancelClick(TObject *Sender);

    // The text the label shows for the current message, percentage and PIN.
    std::string LabelText() const;

private:
    void ShowLabelText();
    void ShowSandGlassFrame();
};

extern TFormProgressMsg *FormProgressMsg;

// "%d%%"
std::string PercentText(int percent);
