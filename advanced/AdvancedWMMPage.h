#pragma once
// The advanced window's WMM page: WMM, WMM power save and the access
// categories power save applies to. Every change goes to the adapter at
// once, and a network with TKIP or AES encryption is joined again.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseFrame.h"

class TFrameAdvancedWMM : public TFrameBase {
public:
    explicit TFrameAdvancedWMM(TComponent *AOwner);

    TCheckBox *chBoxWMM = nullptr;
    TPanel *panelWMMEnable = nullptr;
    TCheckBox *chBoxPowerSaveEnable = nullptr;
    TPanel *panelPowerSaveEnable = nullptr;
    TCheckBox *chBoxAC_BK = nullptr;
    TCheckBox *chBoxAC_BE = nullptr;
    TCheckBox *chBoxAC_VI = nullptr;
    TCheckBox *chBoxAC_VO = nullptr;
    TButton *BtnApply = nullptr;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;

    void chBoxWMMClick(TObject *Sender);
    void chBoxPowerSaveEnableClick(TObject *Sender);
    void OnCheckAcBe(TObject *Sender);
    void OnCheckAcBk(TObject *Sender);
    void OnCheckAcVi(TObject *Sender);
    void OnCheckAcVo(TObject *Sender);
    void BtnApplyClick(TObject *Sender);
    void ApplyAPSDSetting();

private:
    // Clears and disables the four access-category boxes (BK, BE, VI, VO).
    void ClearAccessCategories();
    void EnableAccessCategories(bool enabled);
    // Joins a TKIP or AES network again so the adapter's QoS settings take.
    void Rejoin();
};
