#pragma once
// The settings page of the 802.11n dialog: aggregation capability, spatial
// multiplexing power save, ack policy, coexistence test commands and the
// driver's block-ack sessions as originator and as recipient.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseFrame.h"

#include <array>
#include <string>
#include <vector>

class TFrame80211nSetting : public TFrameBase {
public:
    explicit TFrame80211nSetting(TComponent *AOwner);

    TCheckBox *chBoxAMSDU = nullptr;
    TPanel *panelAmsduMax = nullptr;
    TRadioButton *rBtnMax3839 = nullptr;
    TRadioButton *rBtnMax7935 = nullptr;
    TCheckBox *chBoxMPDU = nullptr;
    TPanel *panelBASetup = nullptr;
    TRadioButton *rBtnManual = nullptr;
    TRadioButton *rBtnAuto = nullptr;
    TLabel *lblMpduDensity = nullptr;
    TComboBox *cBoxMpduDensity = nullptr;
    TGroupBox *grpBoxSMPSMode = nullptr;
    TRadioButton *rBtnSMEnable = nullptr;
    TRadioButton *rBtnStaticSMPS = nullptr;
    TRadioButton *rBtnDynamicSMPS = nullptr;
    TGroupBox *grpBoxAckPolicy = nullptr;
    TCheckBox *chBoxACBE = nullptr;
    TCheckBox *chBoxACBK = nullptr;
    TCheckBox *chBoxACVI = nullptr;
    TCheckBox *chBoxACVO = nullptr;
    TButton *btnApply = nullptr;
    TLabel *lblTGnWiFi = nullptr;
    TComboBox *cBoxTGnWiFi = nullptr;
    TGroupBox *grpBoxOriginator = nullptr;
    TListView *lvOriginatorList = nullptr;
    TButton *btnAddOrigi = nullptr;
    TButton *btnDeleteOrigi = nullptr;
    TButton *btnDeleteAllOrigi = nullptr;
    TGroupBox *grpBoxRecipient = nullptr;
    TListView *lvRecipientList = nullptr;
    TButton *btnAddRecip = nullptr;
    TButton *btnDeleteRecip = nullptr;
    TButton *btnDeleteAllRecip = nullptr;
    TTimer *TimerQueryBATable = nullptr;

    // Bytes 0 and 1 of the stored capability, written back as read.
    UCHAR m_ucKeptByte0 = 32;
    UCHAR m_ucKeptByte1 = 32;
    // One row of a block-ack list: the peer and a text per TID.
    struct BARow {
        std::string mac;
        std::array<std::string, 8> tid;
    };
    std::vector<BARow> m_OriginatorRows;
    std::vector<BARow> m_RecipientRows;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;

    void OnApply(TObject *Sender);
    void OnCheckEnableAmsdu(TObject *Sender);
    void OnCheckEnableBA(TObject *Sender);
    void OnCbnSelchangeComboCoex(TObject *Sender);
    void OnCheckEnableAckPolicy(TObject *Sender);
    void TimerQueryBATableTimer(TObject *Sender);
    void btnAddOrigiClick(TObject *Sender);
    void btnAddRecipClick(TObject *Sender);
    void btnDeleteOrigiClick(TObject *Sender);
    void btnDeleteRecipClick(TObject *Sender);
    void btnDeleteAllOrigiClick(TObject *Sender);
    void btnDeleteAllRecipClick(TObject *Sender);

    void UpdateControls();
    // The controls as QNWL_SetBACap's working form and as the stored word.
    BA_CAP_SETTING WorkingCapability() const;
    ULONG StoredCapability() const;
    // Rows of one part of the driver's table.
    static std::vector<BARow> TableRows(const BA_TABLE_ENTRY *entries, bool valid);

private:
    void FillList(TListView *list, const std::vector<BARow> &rows);
    void OpenAddPage(UCHAR direction);
    void OpenDeletePage(UCHAR direction, bool allTids);
};
