#pragma once
// The profile list: the stored profiles, the active one and whether the
// adapter is connected with it, the details of the selected one, and Add,
// Edit, Delete, Import, Export, Activate and WPS.
#include "core/ActionData.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <memory>
#include <string>
#include <vector>

// One row of the list.
struct _PROFILE_LIST_EX {
    // -1 not the active profile; 1 active, connection not confirmed; 0
    // active and connected.
    int nActive = -1;
    std::string strProfileName;
    std::string strProfileID;
    std::string strSSID;
    ULONG bSecured = 0;
    ULONG nNetworkType = 1;
};

class TFormProfile : public TFormBase {
public:
    explicit TFormProfile(TComponent *AOwner);
    ~TFormProfile() override;

    TQnImage *BtnProfileAdd = nullptr;
    TQnImage *BtnProfileDelete = nullptr;
    TQnImage *BtnProfileEdit = nullptr;
    TQnImage *BtnProfileImport = nullptr;
    TQnImage *BtnProfileExport = nullptr;
    TQnImage *BtnProfileWPS = nullptr;
    TQnImage *BtnProfileActivate = nullptr;
    TQnImage *SysBtnClose = nullptr;
    TListView *lvProfileList = nullptr;
    TImageList *ImageProfileList = nullptr;
    TTimer *TimerProfile = nullptr;
    TSaveDialog *SaveDialog = nullptr;
    TOpenDialog *OpenDialog = nullptr;
    TGroupBox *grpProfileInfo = nullptr;
    TLabel *lblProfileNameText = nullptr;
    TLabel *lblSSIDText = nullptr;
    TLabel *lblAuthenticationText = nullptr;
    TLabel *lblEncryptionText = nullptr;
    TLabel *lblProfileName = nullptr;
    TLabel *lblSSID = nullptr;
    TLabel *lblAuthentication = nullptr;
    TLabel *lblEncryption = nullptr;

    // One entry per row, in row order.
    std::vector<_PROFILE_LIST_EX> m_pProfileList;
    // Name of the active profile as the library reports it; empty when none.
    std::string m_strProfile;
    // A stored profile is the active one for this list.
    BOOL m_bActiveProfile = 1;
    // A connection was started from the site survey; Delete reuses it for
    // "the deleted profile is the connected one".
    BOOL m_bConnectRequest = 0;
    // The editor was opened by the WPS button.
    BOOL m_bWPSButton = 0;
    // A WPS session started from this list is pending.
    BOOL m_bWPSPending = 0;
    int m_nSelectedIndex = -1;
    // The action and record SetOidFromReg queues; they live as long as the
    // window and the next SetOidFromReg rewrites them.
    ACTION_DATA m_ActivateAction;
    WLANPROFILE *m_pActivateProfile = nullptr;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void TimerProfileTimer(TObject *Sender);
    // Re-reads the stored profiles and rebuilds the list.
    void RefreshProfileList();
    void FillProfileList(std::vector<_PROFILE_LIST_EX> &list);
    void lvProfileListSelectItem(TObject *Sender, TListItem *Item, bool Selected);
    void SetProfileItemStatus(int index, int value);
    bool IsActiveProfileItem(int i) const;
    int FindActiveProfileItem() const;
    std::string MakeNewProfileName();
    std::string GetNextProfileId();
    void BtnProfileAddClick(TObject *Sender);
    void BtnProfileEditClick(TObject *Sender);
    void BtnProfileDeleteClick(TObject *Sender);
    void BtnProfileImportClick(TObject *Sender);
    void BtnProfileExportClick(TObject *Sender);
    void BtnProfileWPSClick(TObject *Sender);

    // ---- Activation and single sign-on ----
    void BtnProfileActivateClick(TObject *Sender);
    int ActiveProfile(int index);
    // Loads the active stored profile and queues it on the main window.
    void SetOidFromReg(BOOL bSetAdvance);
    void WriteSsoSettings();

private:
    std::unique_ptr<WLANPROFILE> m_ActivateProfile;
    // The row an action works on: the selected one, or the only one.
    int ActionRow() const;
    void SetDetails(const std::string &name, const std::string &ssid, const std::string &auth,
                    const std::string &encryption);
    void EnableEditing(bool any);
    // Marks the active profile's row connected or not, and no other row.
    void UpdateConnectionMark();
};

extern TFormProfile *FormProfile;
