#pragma once
// The editor's external-registrar profile page: the stored profile whose
// network the external registrar hands to a station, with its detail.
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseFrame.h"

#include <vector>

class TFormProfileEdit;

class TFrameProfileEditExtregWPSProfile : public TFrameBase {
public:
    explicit TFrameProfileEditExtregWPSProfile(TFormProfileEdit *editor);

    TGroupBox *grpBoxProfDetail = nullptr;
    TLabel *lblProfileName = nullptr;
    // Items carry their index in the stored profiles read on entry.
    TComboBox *cboxProfileName = nullptr;
    TLabel *lblSsidTxt = nullptr;
    TLabel *lblSsid = nullptr;
    TLabel *lblAuthenModeTxt = nullptr;
    TLabel *lblAuthenMode = nullptr;
    TLabel *lblEncryptionTxt = nullptr;
    TLabel *lblEncryption = nullptr;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void cboxProfileNameChange(TObject *Sender);
    void FillProfileList();
    void ShowProfileDetail();

private:
    TFormProfileEdit *m_pEditor;
    // The stored profiles read on entry, freed on leave.
    std::vector<WLANPROFILE> m_profiles;
    const WLANPROFILE *Selected() const;
};
