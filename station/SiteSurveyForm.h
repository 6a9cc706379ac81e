#pragma once
// The site survey: the networks the adapter has seen, its rescan, the scan
// list that the other windows read, and connecting to a listed network.
#include "core/ActionData.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "station/WpaInfo.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// Set by the scan-completion call-back (on the main thread), taken by
// the survey's timer on the main thread.
extern std::atomic<BOOL> m_bSurveyComplete;

// One row of the list.
struct _SITE_SURVEY_INFO_EX {
    ULONG InfrastructureMode = 0;
    ULONG NetworkTypeInUse = 0;
    int nSignal = 0;
    std::string strSSID;
    std::string strChannel;
    ULONG bConnected = 0;
    ULONG bSecured = 0;
    ULONG bWPS = 0;
    ULONG b80211n = 0;
    ULONG bOfdmBasicRate = 0;
    ULONG nWAPIType = 0;
    ULONG b80211ac = 0;
    // Where the row's scan entry starts in m_pBssidList.
    size_t nEntryOffset = 0;
};

class TFormSiteSurvey : public TFormBase {
public:
    explicit TFormSiteSurvey(TComponent *AOwner);
    ~TFormSiteSurvey() override;

    TQnImage *BtnSiteSurveyRescan = nullptr;
    TQnImage *BtnSiteSurveyConnect = nullptr;
    TQnImage *BtnSiteSurveyAdd2Prof = nullptr;
    TQnImage *SysBtnClose = nullptr;
    TListView *lvApList = nullptr;
    TImageList *ImageAPList = nullptr;
    TPopupMenu *SortByPopupMenu = nullptr;
    TMenuItem *ID_TRAY_SSID = nullptr;
    TMenuItem *ID_TRAY_CHANNEL = nullptr;
    TMenuItem *ID_TRAY_SIGNAL = nullptr;
    TTimer *TimerSiteSurvey = nullptr;
    TTimer *TimerReScanOn = nullptr;
    TGroupBox *grpBoxApDetailInfo = nullptr;
    TLabel *lblSSIDText = nullptr;
    TLabel *lblMACAddressText = nullptr;
    TLabel *lblAuthenticationText = nullptr;
    TLabel *lblEncryptionText = nullptr;
    TLabel *lblSSID = nullptr;
    TLabel *lblMACAddress = nullptr;
    TLabel *lblAuthentication = nullptr;
    TLabel *lblEncryption = nullptr;

    // The survey's sorted copy of the repository (NDIS BSSID-list layout),
    // m_ulBssidListSize bytes; grows with a list that needs more.
    BYTE *m_pBssidList = nullptr;
    ULONG m_ulBssidListSize = 0;
    // One entry per row, in row order.
    std::vector<_SITE_SURVEY_INFO_EX> m_pSiteSurveyList;
    const _SITE_SURVEY_INFO_EX *m_pSelectedInfo = nullptr;
    int m_nSelectedIndex = -1;
    // A copy of the selected row's scan entry (its own Length bytes).
    std::vector<BYTE> m_pSelectedBssid;
    int m_nSecurityClass = 0;
    ULONG m_nInfraMode = 1;
    int m_nSortType = 0;
    // A scan was asked for and its result not yet taken.
    std::atomic<BOOL> m_bRescan{0};
    BOOL m_bFillingList = 0;
    BOOL m_bWAPIConnecting = 0;
    // Set by the advanced wireless page after a country-region switch: the
    // next completed scan hands m_AfterScanAction (the page's pending
    // connection) to the main window's queue.
    BOOL m_bConnectAfterScan = 0;
    ACTION_DATA m_AfterScanAction;

    // ---- Connecting ----
    ACTION_DATA m_ConnectAction;
    WLANPROFILE *m_pConnectProfile = nullptr;
    ULONG m_enumAuthenMode = 0;
    ULONG m_enumEncryStatus = 1;
    BOOL m_bSecured = 0;
    std::string m_strEncryption;
    BOOL m_bHiddenSsid = 0;
    NDIS_802_11_SSID m_HiddenSsid{};
    int m_nAuthMode = 0;
    int m_nEncryption = 0;
    int m_nWepDefaultKey = 1;
    _WPA_INFO m_WpaInfo;
    int m_nWepKeyType[4] = {};
    char m_chWepKey[4][64] = {};
    int m_nPskKeyType = 0;
    std::string m_strPSK;
    std::string m_strUserCertPath;
    std::string m_strASCertPath;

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
    void lvApListSelectItem(TObject *Sender, TListItem *Item, bool Selected);
    void OnSortBySSID(TObject *Sender);
    void OnSortByChannel(TObject *Sender);
    void OnSortBySignal(TObject *Sender);
    // Takes the repository into the survey's list, sorts it and refills the rows.
    void RefreshApList();
    void FillApList();
    // Marks the row of the access point the adapter is connected to.
    void UpdateConnectStatus();

    void BtnSiteSurveyConnectClick(TObject *Sender);
    void BtnSiteSurveyAdd2ProfClick(TObject *Sender);
    // The profile editor's last page on the connect path.
    void SecurityConnection();
    // Builds m_pConnectProfile from the chosen entry and queues it.
    void LoadProfile();

    // The scan entry of the selected row; null when there is none.
    const NDIS_WLAN_BSSID_EX *SelectedEntry() const;

private:
    std::unique_ptr<BYTE[]> m_BssidBuffer;
    std::unique_ptr<WLANPROFILE> m_ConnectProfile;
    // The scan entry taken when Connect was pressed: the one connected to,
    // whatever is selected when the editor or the prompt returns.
    std::vector<BYTE> m_ConnectEntry;
    // Queries the scan list into m_pBssidList; false (flags cleared) on failure.
    bool QueryScanList();
    void MergeIntoRepository();
    void SortApList();
    void ClearDetails();
    // A detail's label: the whole text as its hint; shown whole when it has
    // at most `most` characters and fits, else its first characters, at
    // most `keep`, and "..".
    void SetDetail(TLabel *label, const std::string &text, size_t most, size_t keep);
    // Takes the row's scan entry and parses it; the parsed elements.
    IE_INFO TakeSelectedEntry(int row);
};

extern TFormSiteSurvey *FormSiteSurvey;
