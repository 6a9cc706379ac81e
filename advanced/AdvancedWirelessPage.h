#pragma once
// The advanced window's wireless page: country regions, B/G protection,
// transmit rate, TX burst, TCP window size, fast roaming, the HT options and
// Apply, which writes the adapter's advanced record and re-joins the network
// when the mode, a region or an HT choice changed.
#include "core/ActionData.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseFrame.h"

#include <memory>
#include <string>

class TFrameAdvancedWireless : public TFrameBase {
public:
    // The MCS item that lets the adapter choose.
    static constexpr int MCS_AUTO = 33;

    explicit TFrameAdvancedWireless(TComponent *AOwner);
    ~TFrameAdvancedWireless() override;

    TLabel *lblWirelessModeTxt = nullptr;
    TComboBox *cBoxWirelessMode = nullptr;
    TGroupBox *grpCountryRegion = nullptr;
    TLabel *lbl24GHzTxt = nullptr;
    TComboBox *cBox24GHz = nullptr;
    TLabel *lbl5GHzTxt = nullptr;
    TComboBox *cBox5GHz = nullptr;
    TLabel *lblBGProtectionTxt = nullptr;
    TComboBox *cBoxBGProtection = nullptr;
    TLabel *lblTxRateTxt = nullptr;
    TComboBox *cBoxTxRate = nullptr;
    TCheckBox *chBoxTXBurst = nullptr;
    TCheckBox *chBoxTCPWindowSize = nullptr;
    TCheckBox *chBoxFastRoaming = nullptr;
    TEdit *editDbm = nullptr;
    TLabel *lblDbmTxt = nullptr;
    TCheckBox *chBoxAuthenticationStatus = nullptr;
    TCheckBox *chBox11NMode = nullptr;
    TPanel *panelHTSettings = nullptr;
    TLabel *lblHTPhyModeTxt = nullptr;
    TPanel *panelHTMode = nullptr;
    TLabel *lblHTModeTxt = nullptr;
    TRadioButton *rBtnHTModeMM = nullptr;
    TRadioButton *rBtnHTModeGF = nullptr;
    TPanel *panelBW = nullptr;
    TLabel *lblBWTxt = nullptr;
    TRadioButton *rBtnBW20 = nullptr;
    TRadioButton *rBtnBWAuto = nullptr;
    TPanel *panelGI = nullptr;
    TLabel *lblGITxt = nullptr;
    TRadioButton *rBtnGILong = nullptr;
    TRadioButton *rBtnGIAuto = nullptr;
    TPanel *panelSTBC = nullptr;
    TLabel *lblSTBCTxt = nullptr;
    TRadioButton *rBtnSTBCNone = nullptr;
    TRadioButton *rBtnSTBCAuto = nullptr;
    TLabel *lblMCSTxt = nullptr;
    TComboBox *cBoxMCS = nullptr;
    TButton *BtnApply = nullptr;
    TTimer *TimerAdvancedScan = nullptr;
    TTimer *TimerAdvancedEnable80211N = nullptr;

    std::string m_strWirelessMode;
    std::string m_strPrevWirelessMode;
    int m_nBGProtection = 0;
    int m_nTxRate = 0;
    int m_nRoamDbm = -70;
    int m_bFastRoaming = 0;
    int m_bTxBurst = 0;
    int m_bTcpWindowSize = 0;
    // Bits 0-6 the adapter's 2.4 GHz region, bits 8-14 its 5 GHz region.
    LONG m_nRegionPacked = 0;
    LONG m_b5GHzRegionSettable = 1;
    LONG m_b24GHzRegionSettable = 1;
    // 0 = 2.4 GHz, 1 = 2.4 and 5 GHz, 2 = 5 GHz.
    int m_nModeIndex = 0;
    int m_nCountryRegion = 0;
    int m_nCountryRegionABand = 0;
    int m_nEntryModeIndex = 0;
    int m_nEntryRegion = 0;
    int m_nEntryRegionABand = 0;
    int m_bShowAuthStatus = 0;
    // Copy of the main window's working profile for the older systems' re-join.
    WLANPROFILE *m_pProfileBuf = nullptr;

    int m_nSTBC = 1;
    int m_nBW = 1;
    int m_nShortGI = 1;
    // 0 mixed mode, 1 greenfield; 2 and 3 legacy modes of a stored record.
    int m_nHTMode = 0;
    int m_nExtCha = 0;
    std::string m_strMCS;
    int m_bHTChanged = 0;
    int m_bApplying = 0;
    // The action queued by the older systems' re-join; the site survey takes
    // it when it connects after its scan.
    ACTION_DATA m_Action;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;

    void cBoxWirelessModeChange(TObject *Sender);
    void cBoxBGProtectionChange(TObject *Sender);
    void cBoxTxRateChange(TObject *Sender);
    void chBoxTXBurstClick(TObject *Sender);
    void chBoxTCPWindowSizeClick(TObject *Sender);
    void chBoxFastRoamingClick(TObject *Sender);
    void chBoxAuthenticationStatusClick(TObject *Sender);
    void cBox24GHzChange(TObject *Sender);
    void rBtnHTModeMMClick(TObject *Sender);
    void rBtnHTModeGFClick(TObject *Sender);
    void rBtnBW20Click(TObject *Sender);
    void rBtnBWAutoClick(TObject *Sender);
    void rBtnGILongClick(TObject *Sender);
    void rBtnGIAutoClick(TObject *Sender);
    void rBtnSTBCNoneClick(TObject *Sender);
    void rBtnSTBCAutoClick(TObject *Sender);
    void chBox11NModeClick(TObject *Sender);
    void TimerAdvancedEnable80211NTimer(TObject *Sender);
    void TimerAdvancedScanTimer(TObject *Sender);
    void BtnApplyClick(TObject *Sender);

    void WriteAdvanceConfig();
    void ApplyCountryRegion();
    void OnApplyNowForXP();
    void UpdateHTControls(bool on, int code);
    int ModeTextToPhyMode(const std::string &text);
    std::string PhyModeToModeText(int code);
    void BuildCountryRegionLists();
    void ReadConfigData();
    void ReadDefaultConfig();

    // MCS value and item text; the Auto text and an empty text are MCS_AUTO.
    static std::string McsToText(int mcs);
    static int TextToMcs(const std::string &text);
    // The channel range after "CH" in a 2.4 GHz region text ("0: FCC, CH1-11"
    // gives 1 and 11; one channel is first = last). False without one.
    static bool ParseRegionChannelRange(const std::string &text, int &first, int &last);

private:
    std::unique_ptr<WLANPROFILE> m_ProfileBuf;
    bool Supports11n();
    bool Uses11n();
    void FillMCSList();
    void FillRateList(int code);
    void SetHTButtonsFromMembers();
    CCX2_CONTROL RoamingWord();
};
