#pragma once
// The stored Wi-Fi Direct profiles.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <vector>

class TFormWiFiDirectProfile : public TFormBase {
public:
    explicit TFormWiFiDirectProfile(TComponent *AOwner);
    ~TFormWiFiDirectProfile() override;

    TQnImage *BtnProfileAdd = nullptr;
    TQnImage *BtnProfileDelete = nullptr;
    TQnImage *BtnProfileDetail = nullptr;
    TQnImage *BtnProfileActivate = nullptr;
    TQnImage *SysBtnClose = nullptr;
    TListView *lvProfileList = nullptr;

    // The profiles as last read, in row order.
    std::vector<WIFIDIRECT_WPSE_PROFILE> m_vecProfiles;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    // Re-reads the Wi-Fi Direct profiles and refills the list.
    void RefreshProfileList();
};

extern TFormWiFiDirectProfile *FormWiFiDirectProfile;
