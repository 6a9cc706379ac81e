#pragma once
// The advanced window's CCX page: the CCX option word (CCX, radio
// measurement, non-serving channel limit and its measure time, roaming with
// RF parameters, voice drastic roaming), admission-control commands and the
// CCX diagnostic test against a stored profile.
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseFrame.h"

#include <string>
#include <vector>

class TFrameAdvancedCCX : public TFrameBase {
public:
    explicit TFrameAdvancedCCX(TComponent *AOwner);

    TCheckBox *chBoxEnableCCX = nullptr;
    TCheckBox *chBoxEnableRadioMeasurement = nullptr;
    TCheckBox *chBoxNonServingChannelMeasurement = nullptr;
    TEdit *editMeasureTime = nullptr;
    TLabel *lblMeasureTimeTxt = nullptr;
    TCheckBox *chBoxRFRoaming = nullptr;
    TCheckBox *chBoxVoiceDrasticRoaming = nullptr;
    TButton *BtnApply = nullptr;
    TLabel *lblCACTxt = nullptr;
    TComboBox *cBoxCAC = nullptr;
    TButton *BtnSet = nullptr;
    TGroupBox *grpBoxDiagnostic = nullptr;
    TLabel *lblSelectProfileText = nullptr;
    TComboBox *cBoxProfile = nullptr;
    TButton *BtnDiagnostic = nullptr;
    TButton *BtnCancel = nullptr;
    TLabel *lblProfileInformationText = nullptr;
    TLabel *lblProfileNameText = nullptr;
    TLabel *lblProfileName = nullptr;
    TLabel *lblSSIDText = nullptr;
    TLabel *lblSSID = nullptr;
    TLabel *lblDiagnosticCapabilityText = nullptr;
    TLabel *lblDiagnosticCapability = nullptr;
    TLabel *lblEventLog = nullptr;

    // One row per stored profile, in list order.
    struct DiagRow {
        std::string name;
        std::string ssid;
        bool capable = false; // a CCX diagnostic profile
    };
    std::vector<DiagRow> m_aDiagRows;
    // A diagnostic test started here runs.
    int m_bDiagRunning = 0;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;

    void BtnApplyClick(TObject *Sender);
    void chBoxEnableCCXClick(TObject *Sender);
    void chBoxEnableRadioMeasurementClick(TObject *Sender);
    void chBoxNonServingChannelMeasurementClick(TObject *Sender);
    void BtnSetClick(TObject *Sender);
    void BtnDiagnosticClick(TObject *Sender);
    void BtnCancelClick(TObject *Sender);
    void cBoxProfileChange(TObject *Sender);

    void LoadCCXSetting();
    void ApplyCCXSetting();
    void SaveCCX2Control();
    void FillProfileList();
    void UpdateControls();
    // The word the boxes ask for, built on the adapter's current word.
    CCX2_CONTROL BuildCCXWord();

private:
    void ShowRow(const std::string &name, const std::string &ssid, const std::string &capability);
    const DiagRow *FindRow(const std::string &name) const;
};
