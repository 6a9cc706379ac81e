#pragma once
// The profile list: the stored profiles, the active one, and the activation
// that hands a stored profile to the main window's queue.
#include "core/ActionData.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <memory>
#include <string>
#include <vector>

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
    TTimer *TimerProfile = nullptr;

    // Name of the active profile as the library reports it; empty when none.
    std::string m_strProfile;
    // A stored profile is the active one for this list.
    BOOL m_bActiveProfile = 1;
    // A connection was started from the site survey.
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
    // Loads the active stored profile and queues it on the main window.
    void SetOidFromReg(BOOL bSetAdvance);

private:
    std::unique_ptr<WLANPROFILE> m_ActivateProfile;
    std::vector<WLANPROFILE> m_vecProfiles;
    void FillProfileList();
};

extern TFormProfile *FormProfile;
