#pragma once
// The profile editor: a skinned modal wizard whose pages lie on top of each
// other, walked with Next and Back, that writes one stored profile (or hands
// a scanned network's settings to the site survey). It also holds the WPS
// engine's state.
//
// How other windows open it (then place it and ShowModal):
//   new profile:   InitNewProfile(name, id); m_bNewProfile = 1
//   edit:          ResetProfileFields(); m_strProfileName = m_strOrigProfileName
//                  = stored name; m_strProfileID = its id text;
//                  m_bEditProfile = 1; ReadProfileFromLibrary();
//                  LoadProfileToPages(); m_bNewProfile = 0
//   connect to a scanned network: m_bEditProfile = m_bNewProfile = 0;
//                  InitProfileFromSiteSurvey(entry, name, id, class, secured, cipher)
//   new profile from a scanned network: InitProfileFromSiteSurvey(...);
//                  m_bNewProfile = 1
//   WPS:           InitWpsPages(name, id) (the profile list's m_bWPSButton = 1)
// Main thread only.
#include "platform/vcl/ExtCtrls.h"
#include "sdk/QnCertMgr.h"
#include "sdk/QnWLAPI.h"
#include "station/ProfileEditWPSPage.h"
#include "station/WpaInfo.h"
#include "station/WpsCodes.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

class TFrameProfileEditWireless;
class TFrameProfileEditSecurity;
class TFrameProfileEditKey;
class TFrameProfileEdit8021X;
class TFrameProfileEditClientCert;
class TFrameProfileEditServerCert;
class TFrameProfileEditEAPFast;
class TFrameProfileEditWAPICert;
class TFrameProfileEditSSO;
class TFrameProfileEditAdvanced;
class TFrameProfileEditWPSPin;
class TFrameProfileEditWPSProfile;
class TFrameProfileEditExtregWPSProfile;

// One row of the WPS AP table.
struct _SITE_WPS_INFO_EX {
    std::string m_strSSID;
    BYTE bssid[6] = {};
    std::string strChannel;
    // The device password ID text ("ID : 0x0004" marks push button); empty
    // when unknown.
    std::string strDevPasswordId;
};

class TFormProfileEdit : public TFormBase {
public:
    explicit TFormProfileEdit(TComponent *AOwner);
    ~TFormProfileEdit() override;

    TQnImage *SysBtnClose = nullptr;
    TQnImage *BtnProfileNext = nullptr;
    TQnImage *BtnProfileBack = nullptr;
    TQnImage *BtnProfileCancel = nullptr;
    TFrameProfileEditWireless *FrameProfileEditWireless = nullptr;
    TFrameProfileEditSecurity *FrameProfileEditSecurity = nullptr;
    TFrameProfileEditKey *FrameProfileEditKey = nullptr;
    TFrameProfileEdit8021X *FrameProfileEdit8021X = nullptr;
    TFrameProfileEditClientCert *FrameProfileEditClientCert = nullptr;
    TFrameProfileEditServerCert *FrameProfileEditServerCert = nullptr;
    TFrameProfileEditEAPFast *FrameProfileEditEAPFast = nullptr;
    TFrameProfileEditWAPICert *FrameProfileEditWAPICert = nullptr;
    TFrameProfileEditSSO *FrameProfileEditSSO = nullptr;
    TFrameProfileEditAdvanced *FrameProfileEditAdvanced = nullptr;
    TFrameProfileEditWPS *FrameProfileEditWPS = nullptr;
    TFrameProfileEditWPSConnect *FrameProfileEditWPSConnect = nullptr;
    TFrameProfileEditWPSPin *FrameProfileEditWPSPin = nullptr;
    TFrameProfileEditWPSProfile *FrameProfileEditWPSProfile = nullptr;
    TFrameProfileEditExtregWPSProfile *FrameProfileEditExtregWPSProfile = nullptr;
    // The WPS engine's timers (ProfileEditWps*.cpp say what each does).
    TTimer *TimerWPSStatus = nullptr;
    TTimer *TimerWPSTwoMin = nullptr;
    TTimer *TimerWPSNDISMediaDisconnected = nullptr;
    // The hardware push-button poll: on while the adapter is present.
    TTimer *TimerWPSHWPBC = nullptr;
    TTimer *TimerWPSConnectStatus = nullptr;

    // ---- Editing state ----
    int m_bNewProfile = 0;
    int m_bEditProfile = 0;
    int m_bFromSiteSurvey = 0;
    std::string m_strProfileName;
    // The name the profile is stored under: the library's key.
    std::string m_strOrigProfileName;
    std::string m_strProfileID = "0";
    int m_nProfileID = 1;
    std::string m_strSSID;
    int m_nNetworkType = 1; // 1 infrastructure, 0 ad hoc
    int m_nSecurityNetworkType = 1;
    std::string m_strChannel;
    int m_nAuthMode = 0;   // profedit::EditorAuth
    int m_nEncryption = 0; // profedit::EditorEncry
    int m_nWepDefaultKey = 1;
    int m_nWepKeyType[4] = {};
    std::string m_strWepKey[4];
    int m_nPskKeyType = 1;
    std::string m_strPSK;
    _WPA_INFO m_WpaInfo;
    int m_nPSMode = 0;
    int m_bACCam = 0;
    int m_nTxPower = 0;
    int m_nPreamble = 0;
    int m_bUseRTS = 0;
    int m_nRTSThreshold = 2347;
    int m_bUseFrag = 0;
    int m_nFragThreshold = 2346;
    int m_bUseDiagnostic = 0;
    std::string m_strUserCertPath;
    std::string m_strASCertPath;
    int m_nWAPICertSelectMode = 0;
    WAPI_IDENTITY_BUFFER m_UserCertIdentity{};
    WAPI_IDENTITY_BUFFER m_ASCertIdentity{};
    // Fifth 32-bit word of the station configuration (its ad-hoc mode), the
    // input of the channel query.
    int m_nStaConfigValue = 0;
    // What the 802.1X and EAP-FAST pages show, committed into m_WpaInfo.
    int m_nEAPMethodSel = 0;
    int m_nPEAPTunnelSel = 26;
    int m_nTTLSTunnelSel = 72;
    int m_bStaticWepKey = 0;
    int m_nSessionResumptionSel = 1;
    int m_bCacheUserInfo = 1;
    int m_bUsePACSel = 0;
    int m_bProvisionSel = 0;
    int m_nPasswordModeSel = 0;
    int m_nProvTunnelSel = 0;
    std::string m_strPACPathSel;
    // Set by the 802.1X check, read by the client-certificate check.
    int m_bNeedIdentity = 0;
    int m_bNeedPassword = 0;
    int m_bNeedCertificate = 0;

    // The WAPI certificates as QnCertMgr.dll last reported them, and the user
    // certificate the certificate page selected (-1 none). The table is large
    // (16 entries of 28 KB) and mostly empty: it is taken zeroed from the
    // system, so that its pages cost nothing until entries are written.
    struct FreeTable {
        void operator()(WAPI_CERT_TABLE *table) const;
    };
    std::unique_ptr<WAPI_CERT_TABLE, FreeTable> m_WAPICertTableStore{NewZeroedCertTable()};
    WAPI_CERT_TABLE &m_WAPICertTable = *m_WAPICertTableStore;
    int m_nCertSelIndex = -1;
    static WAPI_CERT_TABLE *NewZeroedCertTable();

    // ---- WPS engine state ----
    // Method 1 PIN, 2 push button; role 0 enrollee, 1 registrar, 2 external
    // registrar.
    int m_nWPSMode = 2;
    int m_nConfigMode = 0;
    // The PIN, kept as its digits (leading zeros count).
    std::string m_strPinCode;
    // The credentials of the run (registrar: handed out; enrollee: received),
    // and the copy taken when received credentials were stored.
    WPS_PROFILE m_profileWps{};
    WPS_PROFILE m_profileWpsSaved{};
    int m_nSavedConfigMode = 0;
    BOOL m_bAutoSelect = 0;
    // The chosen WPS AP: its row in the table (-1 none) and the row itself.
    int m_nCurSelItem = -1;
    int m_nWPSApCount = 0;
    const _SITE_WPS_INFO_EX *m_pWPSApList = nullptr;
    // The automatic PIN walk has started its two-minute limit.
    BOOL m_bRescan = 0;
    BOOL m_bProbeReqIE = 1;
    BOOL m_bAssociateIE = 1;
    // 0 only channels 1 to 14, 1 only above 14, 2 both.
    int m_nPreferWPSAPPhyType = 2;
    int m_nWPSAPChannel = 1;
    BYTE m_WPSBssid[6] = {};
    // The WPS APs' scan entries in the scan list's layout, index-aligned with
    // the table.
    std::vector<BYTE> m_pWPSBssidList;
    ULONG m_ulWPSBssidListSize = 0x10000;
    std::vector<_SITE_WPS_INFO_EX> m_WPSApTable;
    // The station's WPS version: 0x10 1.0, 0x20 2.0.
    ULONG m_dwWPSVersion = 0x10;
    BOOL m_bConfigSTA = 0;
    BOOL m_bUseEnrolleeList = 0;
    BYTE m_EnrolleeMac[6] = {};
    BOOL m_bEnrolleeSelected = 0;
    BOOL m_bIsExtregRunning = 0;
    // The chosen AP's elements (the registrar's checks, the UUID).
    IE_INFO m_ieInfo{};
    // An enrollee was found by the external registrar.
    std::atomic<BOOL> m_bEnableConfigSTA{0};
    int m_bRegistrarProfile = 0;
    std::string m_strExtRegProfileName;
    BOOL m_bScanAfterEAPConfig = 0;
    int m_nScanCntAfterEAPConfig = 0;
    ULONG m_lHwPbc = 0;
    int m_nSecCount = 0;
    BOOL m_bHwPbcPressed = 0;
    // BSSID of the network just connected.
    BYTE m_ConnectedBssid[6] = {};
    // The last external-registrar progress text.
    std::string m_strExtRegStatus;

    // ---- Handlers ----
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormDestroy(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void BtnProfileNextClick(TObject *Sender);
    void BtnProfileBackClick(TObject *Sender);
    void TimerWPSStatusTimer(TObject *Sender);
    void TimerWPSTwoMinTimer(TObject *Sender);
    void TimerWPSNDISMediaDisconnectedTimer(TObject *Sender);
    void TimerWPSHWPBCTimer(TObject *Sender);
    void TimerWPSConnectStatusTimer(TObject *Sender);

    // ---- Entry paths and the pages' fills ----
    void ResetProfileFields();
    void InitNewProfile(const std::string &name, const std::string &profileId);
    // Reads the stored record (m_strProfileName) and its PAC list.
    void ReadProfileFromLibrary();
    void LoadProfileToPages();
    // entry may be null; securityClass is the site survey's 0..8, cipher its
    // joined encryption text.
    void InitProfileFromSiteSurvey(const NDIS_WLAN_BSSID_EX *entry, const std::string &name,
                                   const std::string &profileId, int securityClass, int secured,
                                   const std::string &cipher);
    int InitWpsPages(const std::string &name, const std::string &profileId);
    // The fifth word of QNWL_QuerySTAConfig's record.
    void QueryStaConfigValue(int &value);
    void SetInfrastructure();
    void SetAdHoc();
    void FillTxPowerList();
    void FillPreambleList();
    void FillChannelList();
    void FillAuthenticationList();
    void FillWepKeyControls();
    void FillPskKeyControls();
    void Fill8021XPage();
    bool CheckKeySetting();

    // ---- The walk's checks ----
    bool Check8021XCredentials();
    bool CheckClientCertificate();
    // The 802.1X page's identity and password hold no control character.
    bool CheckCredentialCharacters();

    // ---- Storing ----
    // False when the library refused the record.
    bool WriteBackProfileToRegistry();
    // False, said to the user, when the profile was not stored: the walk
    // then stays where it is, so that nothing typed is lost.
    bool SaveProfileAndClose();
    // The record the editing state stores (what WriteBackProfileToRegistry
    // hands the library).
    void BuildProfileRecord(WLANPROFILE &record) const;

    // ---- WPS engine (ProfileEditWps.cpp, ProfileEditWpsStatus.cpp,
    //      ProfileEditWpsResult.cpp) ----
    // Rebuilds the WPS AP table from the BSSID repository; TRUE when it
    // holds an AP.
    int UpdateWPSAPList();
    // The start sequences of the connect page's buttons.
    void OnPbcConnect();
    void OnPinConnect();
    // The external registrar configures a station (both start sequences).
    void ExtRegConfigSta(TFrameProfileEditWPSConnect *page);
    BOOL StartWpsRoutine();
    BOOL StopWpsRoutine(BOOL bHideBar);
    BOOL StopWpsTimers();
    void SetWpsProgress(int percent);
    // One poll of the run's status; FALSE when the query failed.
    BOOL UpdateWpsStatus();
    BOOL HwPbcConnect();
    // Ends a running WPS session.
    void OnWpsDisconnect();
    void WriteBackWpsProfiletoRegistry();
    BOOL ModifyProfileForWPS2();
    void SaveWpsCredentialsAsProfiles();
    // The verification scan after a run and the connect that follows it;
    // the site survey runs them after each completed scan while
    // m_bScanAfterEAPConfig is set.
    void ScanRoutineAfterEAPConfig();
    void ConnectRoutineAfterEAPConfig();
    // The adapter is connected to the network of the first stored credential.
    BOOL CheckWpsLinkProfile();
    // The site survey's completed scan (the list as the library gave it):
    // the verification scan looks for the received network in it.
    void OnWpsScanCompleted(const BYTE *list, size_t size);
    // After the scan an exhausted automatic PIN walk asked for (the list is
    // in the repository): the walk starts again from the first AP.
    void OnWpsRescanCompleted();
    // External-registrar progress (status code, low byte used). Main thread:
    // the library's call-back hands the codes over in order.
    void OnExtRegWpsMessage(int nStatus);

private:
    // The scan-copy buffer the SSID list is read from.
    std::vector<BYTE> m_ScanCopy;

    // Fills the Wireless page's SSID list from the BSSID repository.
    void FillSsidList(bool everyEntry);
    // The Wireless page's name and the profile id, as every new profile
    // starts.
    void StartNamed(const std::string &name, const std::string &profileId);
    // The pages after the security ones, as a new profile starts them.
    void ResetLaterPages(bool fromSiteSurvey);
    void ResetThresholdControls();
    // Shows the first page of an opening.
    void ShowFirstPage(TFrameBase *page);

    // WPS helpers.
    // The station's link and Wi-Fi Direct cleared before a run.
    void WpsSwitchOffWiFiDirect();
    void WpsDisconnect();
    // The registrar's checks of the chosen AP's scan entry; false when the
    // run must not start (the user cancelled, or the AP has no UUID).
    bool RegistrarChecks(const std::vector<BYTE> &entry);
    // The automatic PIN walk's next AP that is not a push-button one; false
    // when none is left (a rescan was started).
    bool PickNextPinAp();
    // The mode record, the credentials and the IE switches to the driver,
    // then the run starts.
    void SendWpsRequest(WPS_MODE mode);
    // The scan entry of row `index` of m_pWPSBssidList (copied), false when
    // there is none.
    bool WpsEntry(int index, std::vector<BYTE> &entry) const;
    void SetWpsStatusText(const std::string &text);
    void ApplyNextAp(wps::NextAp variant, bool &restarted);
    // Code 15. Returns what the status line shows after the run's prefix, or
    // "" when the run wrote its own line (the external registrar's station).
    std::string OnWpsSuccess();
    void OnWpsFailureEnd();
    // The poll's normal interval (200 ms, 500 ms for the external registrar).
    unsigned m_nWpsStatusInterval = 200;
    // The full width of the progress bar, taken at the first use.
    int m_nWpsBarWidth = -1;

    // Flow helpers (ProfileEditFlow.cpp).
    bool FromSiteSurvey() const;
    bool PersistentAllowed() const;
    bool KeyPersistentWanted() const;
    bool OpenPersistentWanted() const;
    bool Dot1xPersistentWanted() const;
    bool CheckWirelessPage();
    bool ProfileNameTaken(const std::string &name) const;
    // Shows `page` when it exists; false keeps the current page.
    bool Go(TFrameBase *page);
    void Finish();
    void HandOver();
    void NextFromWireless();
    void NextFromSecurity();
    void NextFromKey();
    void NextFrom8021X();
    void NextFromClientCert();
    void NextFromServerCert();
    void NextFromEapFast();
    void NextFromWapiCert();
    void NextFromSso();
    void NextFromAdvanced();
    void NextFromWps();
    void NextFromWpsPin();
    void NextFromWpsProfile();
    void GoToWpsConnect();
    void BackFromSso();
    void BackFromAdvanced();
};

extern TFormProfileEdit *FormProfileEdit;

namespace profedit {
// Whether a certificate whose expiration text ("year/month/day") is given
// has expired by `today` (local time); one expiring today has not.
bool CertificateExpired(const std::string &expiration, const std::tm &today);
// Whether a name beginning (in upper case) with the prefix has a number
// after it of 4294967295 or more, which the library's numbering cannot take.
bool ProfileNameNumberTooLarge(const std::string &name, const std::string &prefix);
// Why the library cannot store a profile under the name, said to the user;
// empty when it can.
std::string ProfileNameFault(const std::string &name);
// What the user is told when the library refused to store a profile.
std::string ProfileNotStoredText(const std::string &name);
} // namespace profedit

// The progress text of an external-registrar status code (low byte) in a
// session of the given WPS method.
std::string ExtRegWpsStatusText(int nStatus, int nWPSMode);

// The WPS status line of a status word: the PIN or PBC prefix and the code's
// text.
std::string WpsStatusText(ULONG statusWord);
