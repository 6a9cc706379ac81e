#pragma once
// The site survey: the networks the adapter has seen, its rescan and the
// scan list that the other windows read.
#include "core/ActionData.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <atomic>
#include <memory>

// Set by the library's scan-completion call-back (on its thread), taken by
// the survey's timer on the main thread.
extern std::atomic<BOOL> m_bSurveyComplete;

class TFormSiteSurvey : public TFormBase {
public:
    explicit TFormSiteSurvey(TComponent *AOwner);
    ~TFormSiteSurvey() override;

    TQnImage *BtnSiteSurveyRescan = nullptr;
    TQnImage *BtnSiteSurveyConnect = nullptr;
    TQnImage *BtnSiteSurveyAdd2Prof = nullptr;
    TQnImage *SysBtnClose = nullptr;
    TListView *lvApList = nullptr;
    TTimer *TimerSiteSurvey = nullptr;
    TTimer *TimerReScanOn = nullptr;

    // The survey's copy of the scan list (NDIS BSSID-list layout, first word
    // the entry count), m_ulBssidListSize bytes.
    BYTE *m_pBssidList = nullptr;
    ULONG m_ulBssidListSize = 0;
    // A scan was asked for and its result not yet taken.
    std::atomic<BOOL> m_bRescan{0};
    BOOL m_bFillingList = 0;
    BOOL m_bWAPIConnecting = 0;
    // The connection prepared for the main window's queue.
    ACTION_DATA m_ConnectAction;
    // The working profile of that connection; lives as long as the window.
    WLANPROFILE *m_pConnectProfile = nullptr;
    // Set by the advanced wireless page after a country-region switch: the
    // next completed scan hands m_AfterScanAction (the page's pending
    // connection) to the main window's queue.
    BOOL m_bConnectAfterScan = 0;
    ACTION_DATA m_AfterScanAction;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormDestroy(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void BtnSiteSurveyRescanClick(TObject *Sender);
    // Takes the library's current scan list without waiting for a scan.
    void ForceUpdateBssidList();
    void StartReScanOnTimer();
    void ShowRescanningRow();
    void ButtonShowHide();
    // The completion call-back given to QNWL_SiteSurveyScan.
    static void FuncScanFinished();
    void TimerSiteSurveyTimer(TObject *Sender);
    void TimerReScanOnTimer(TObject *Sender);
    // Takes the repository into the survey's list and refills the rows.
    void RefreshApList();
    // The profile editor's last page on the connect path: connects with what
    // the editor holds.
    void SecurityConnection();

private:
    std::unique_ptr<BYTE[]> m_BssidBuffer;
    std::unique_ptr<WLANPROFILE> m_ConnectProfile;
    // Queries the scan list into m_pBssidList; false (flags cleared) on failure.
    bool QueryScanList();
    void MergeIntoRepository();
};

extern TFormSiteSurvey *FormSiteSurvey;
