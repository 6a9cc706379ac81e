#pragma once
// The editor's WPS method page: the WPS access points, push button or PIN,
// the automatic choice of a PIN access point, the WPS IE switches, the
// external registrar's switch and the station's WPS version. It shows and
// commits the WPS engine's members of the editor.
#include "platform/vcl/StdCtrls.h"
#include "station/ProfileEditWPSConnectPage.h"
#include "ui/BaseFrame.h"

class TFormProfileEdit;

class TFrameProfileEditWPS : public TFrameBase {
public:
    explicit TFrameProfileEditWPS(TFormProfileEdit *editor);

    TLabel *lblWPSVersionText = nullptr;
    TLabel *lblWPSVersion = nullptr;
    TButton *m_btnWPS2WiFiTest = nullptr;
    TLabel *lblWPSMethodText = nullptr;
    TRadioButton *rBtnPBC = nullptr;
    TRadioButton *rBtnPIN = nullptr;
    TCheckBox *chBoxExternalRegistrar = nullptr;
    TLabel *lblWPSApListText = nullptr;
    // Items carry their row of the editor's WPS AP table.
    TComboBox *cboxSSID = nullptr;
    TCheckBox *chBoxAuto = nullptr;
    TCheckBox *chBoxAssociateIE = nullptr;
    TCheckBox *chBoxProbeIE = nullptr;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void cboxSSIDChange(TObject *Sender);
    void rBtnPBCClick(TObject *Sender);
    void rBtnPINClick(TObject *Sender);
    void chBoxAutoClick(TObject *Sender);
    void chBoxAssociateIEClick(TObject *Sender);
    void chBoxProbeIEClick(TObject *Sender);
    void OnClickExtReg(TObject *Sender);
    void BtnWPS2WiFiTestClick(TObject *Sender);

private:
    TFormProfileEdit *m_pEditor;
    // The list and its label enabled, a row chosen when none is.
    void EnableApList(bool enable);
    // m_pWPSApList and m_WPSBssid from the chosen row.
    void TakeSelectedRow();
};
