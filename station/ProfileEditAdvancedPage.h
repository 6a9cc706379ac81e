#pragma once
// The editor's Advanced page, the last of the walk: Tx power, power-save
// mode (infrastructure), preamble (ad hoc), the RTS and fragmentation
// thresholds and the diagnostic capability. It keeps no state: it reads and
// commits the editor's.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

class TFormProfileEdit;

class TFrameProfileEditAdvanced : public TFrameBase {
public:
    explicit TFrameProfileEditAdvanced(TFormProfileEdit *editor);

    TLabel *lblTxPowerTxt = nullptr;
    TComboBox *cboxTxPower = nullptr;
    TPanel *PanelInfrastructure = nullptr;
    TLabel *lblPowerSave = nullptr;
    TRadioButton *rBtnCAM = nullptr;
    TRadioButton *rBtnPSM = nullptr;
    TPanel *PanelAdHoc = nullptr;
    TLabel *lblPreambleTxt = nullptr;
    TComboBox *cboxPreamble = nullptr;
    TCheckBox *chBoxDiagnosticCapability = nullptr;
    TCheckBox *chboxRTS = nullptr;
    TTrackBar *trackBarRTS = nullptr;
    TLabel *lblRTS = nullptr;
    TCheckBox *chboxFragment = nullptr;
    TTrackBar *trackBarFragment = nullptr;
    TLabel *lblFragment = nullptr;

    void OnEnterPage(int) override;
    // Commits the page into the editor.
    bool OnLeavePage(int) override;
    void chboxRTSClick(TObject *Sender);
    void chboxFragmentClick(TObject *Sender);
    void trackBarRTSChange(TObject *Sender);
    void trackBarFragmentChange(TObject *Sender);
    void rBtnCAMClick(TObject *Sender);
    void rBtnPSMClick(TObject *Sender);
    void FillTxPowerList();
    void FillPreambleList();

private:
    TFormProfileEdit *m_pEditor;
};
