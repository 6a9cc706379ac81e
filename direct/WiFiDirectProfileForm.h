#pragma once
// The stored Wi-Fi Direct profiles: the list with the connected marks, the
// selected profile's details, delete, details in the wizard and activation.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class TImageList;

// One row of the list.
struct _WIFIDIRECT_PROFILE_LIST_EX {
    int nConnected = -1; // 0: the profile's peer is connected
    std::string strProfileName;
    std::string strDeviceName;
    std::string strSSID;
    std::array<UCHAR, 6> PeerMac{};
};

class TFormWiFiDirectProfile : public TFormBase {
public:
    explicit TFormWiFiDirectProfile(TComponent *AOwner);
    ~TFormWiFiDirectProfile() override;

    TQnImage *BtnProfileAdd = nullptr;
    TQnImage *BtnProfileDelete = nullptr;
    TQnImage *BtnProfileDetail = nullptr;
    TQnImage *BtnProfileActivate = nullptr;
    TQnImage *SysBtnClose = nullptr;
    TGroupBox *grpProfileInfo = nullptr;
    TLabel *lblProfileNameText = nullptr;
    TLabel *lblProfileName = nullptr;
    TLabel *lblSSIDText = nullptr;
    TLabel *lblSSID = nullptr;
    TLabel *lblAuthenticationText = nullptr;
    TLabel *lblAuthentication = nullptr;
    TLabel *lblEncryptionText = nullptr;
    TLabel *lblEncryption = nullptr;
    TListView *lvProfileList = nullptr;
    TImageList *ImageProfileList = nullptr;

    // The rows; each list item carries its row.
    std::vector<std::unique_ptr<_WIFIDIRECT_PROFILE_LIST_EX>> m_pProfileList;
    std::string m_strActivateSSID;
    std::string m_strActivateName;
    BOOL m_bActiveProfile = 0;

    void FormCreate(TObject *Sender);
    void ArrangeResource();
    void InitializeVariablesAndStatus();
    void FormShow(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void lvProfileListSelectItem(TObject *Sender, TListItem *Item, bool Selected);
    void BtnProfileDeleteClick(TObject *Sender);
    void BtnProfileDetailClick(TObject *Sender);
    void BtnProfileActivateClick(TObject *Sender);
    void ActiveProfile(int index);
    // Re-reads the profiles and refills the list.
    void RefreshProfileList();
    // The list has been read since the window was made.
    bool ListLoaded() const { return m_bLoaded; }

private:
    bool m_bLoaded = false;
    void EnableButtons(bool any);
    // The row a button acts on: the selected one, or the only one; -1 with
    // the message shown when none is selected, -2 for an empty list.
    int RowForButton(const std::string &noSelection);
};

extern TFormWiFiDirectProfile *FormWiFiDirectProfile;

// Marks the rows whose peer is connected in the Wi-Fi Direct topology.
void MarkConnectedProfiles(TFormWiFiDirectProfile &form);
