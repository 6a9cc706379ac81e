#pragma once
// The editor's Wireless page: profile name, SSID, network type and the ad
// hoc channel. It keeps no state: it shows and commits the editor's.
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

class TFormProfileEdit;

class TFrameProfileEditWireless : public TFrameBase {
public:
    explicit TFrameProfileEditWireless(TFormProfileEdit *editor);

    TLabel *lblProfileNameText = nullptr;
    TEdit *editProfileName = nullptr;
    TLabel *lblSSIDText = nullptr;
    TComboBox *cboxSSID = nullptr;
    TLabel *lblNetworkTypeText = nullptr;
    TRadioButton *rBtnInfrastructure = nullptr;
    TRadioButton *rBtnAdHoc = nullptr;
    TLabel *lblChannelText = nullptr;
    // Items carry the channel number.
    TComboBox *cboxChannel = nullptr;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void rBtnInfrastructureClick(TObject *Sender);
    void rBtnAdHocClick(TObject *Sender);
    void editProfileNameKeyPress(TObject *Sender, char &Key);
    void SaveWireless();

private:
    TFormProfileEdit *m_pEditor;
    void ShowChannel(bool show);
};
