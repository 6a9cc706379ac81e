#pragma once
// The Hotspot 2.0 window: the priority table, the add-credential and
// add-profile pages and the certification test page.
#include "platform/win32/Types.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <string>

class TFrameHotSpotMain;
class TFrameHotSpotAddCredential;
class TFrameHotSpotAddProfile;
class TFrameHotSpotSigma;

class TFormHotSpot : public TFormBase {
public:
    explicit TFormHotSpot(TComponent *AOwner);
    ~TFormHotSpot() override;

    TQnImage *TabBtnHotSpot = nullptr;
    TQnImage *TabBtnHotSpotAddCredential = nullptr;
    TQnImage *TabBtnHotSpotAddProfile = nullptr;
    TQnImage *TabBtnHotSpotSigma = nullptr;
    TQnImage *SysBtnClose = nullptr;
    TFrameHotSpotMain *FrameHotSpotMain = nullptr;
    TFrameHotSpotAddCredential *FrameHotSpotAddCredential = nullptr;
    TFrameHotSpotAddProfile *FrameHotSpotAddProfile = nullptr;
    TFrameHotSpotSigma *FrameHotSpotSigma = nullptr;

    bool m_bShowSigma = false;
    // BSSID of the current connection, kept by the status poller.
    BYTE bssid[6] = {};

    void FormCreate(TObject *Sender);
    void TabBtnHotSpotClick(TObject *Sender);
    void TabBtnHotSpotAddCredentialClick(TObject *Sender);
    void TabBtnHotSpotAddProfileClick(TObject *Sender);
    void TabBtnHotSpotSigmaClick(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);

    // The default name of a new entry (HS20_ENTRY_CREDENTIAL or
    // HS20_ENTRY_PROFILE): its kind's prefix and one more than the highest
    // number a row of that prefix carries.
    std::string MakeNewEntryName(UCHAR type) const;

    // After Add or Submit on an add page: the site survey scans again (when it
    // may) and the table comes to the front; Submit also gives the tabs back.
    void ReturnToTable(bool endModify);
    // Cancel on an add page: the tabs come back, nothing is sent.
    void CancelModify();

private:
    void ShowEntryTabs();
    void SelectTab(TQnImage *tab, TFrameBase *page);
};

extern TFormHotSpot *FormHotSpot;
