#pragma once
// The Hotspot 2.0 window's add-profile page: adds a profile (a network by
// SSID with enterprise or pre-shared-key security) or changes the one the
// main page is modifying.
#include "hotspot/HotSpotControls.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/HS20.h"
#include "ui/BaseFrame.h"

class TFrameHotSpotAddProfile : public TFrameBase {
public:
    explicit TFrameHotSpotAddProfile(TComponent *AOwner);

    TLabel *lblProfName = nullptr;
    TEdit *editProfName = nullptr;
    TLabel *lblTypeTxt = nullptr;
    TComboBox *cBoxProfileType = nullptr;
    TLabel *lblSSIDTxt = nullptr;
    TEdit *editSSID = nullptr;
    TLabel *lblKeyMgmtTypeTxt = nullptr;
    TComboBox *cBoxKeyMgmtType = nullptr;
    TLabel *lblEncrypyTypeTxt = nullptr;
    TComboBox *cBoxEncrypyType = nullptr;
    TLabel *lblUserNameTxt = nullptr;
    TEdit *editUserName = nullptr;
    TLabel *lblPasswordTxt = nullptr;
    TEdit *editPassword = nullptr;
    TLabel *lblPassPhraseTxt = nullptr;
    TEdit *editPassPhrase = nullptr;
    TLabel *lblRootCaTxt = nullptr;
    TEdit *editRootCa = nullptr;
    TButton *BtnAddProfile = nullptr;
    TButton *BtnSubmitProfile = nullptr;
    TButton *BtnCancelModify = nullptr;

    // 0 enterprise, 1 PSK.
    int m_nProfileType = 0;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;

    void cBoxProfileTypeChange(TObject *Sender);
    void BtnAddProfileClick(TObject *Sender);
    void BtnSubmitProfileClick(TObject *Sender);
    void BtnCancelModifyClick(TObject *Sender);

    void LoadRecord(const HS20_PROFILE &record);
    void BeginModify();
    // The record of the page's fields, Prefer 0 and Weight 0.
    HS20_PROFILE BuildRecord() const;
    // What the entry's type needs that the fields lack; Add and Submit
    // refuse the entry with its reason.
    hs20ui::EntryGap Missing() const;
};
