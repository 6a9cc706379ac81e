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
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <atomic>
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
    // The WPS PIN, registrar-profile and external-registrar profile pages;
    // null until the WPS engine provides them (the walk then stays put).
    TFrameBase *FrameProfileEditWPSPin = nullptr;
    TFrameBase *FrameProfileEditWPSProfile = nullptr;
    TFrameBase *FrameProfileEditExtregWPSProfile = nullptr;
    // The hardware push-button poll: on while the adapter is present.
    TTimer *TimerWPSHWPBC = nullptr;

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
    // certificate the certificate page selected (-1 none).
    WAPI_CERT_TABLE m_WAPICertTable{};
    int m_nCertSelIndex = -1;

    // ---- WPS state (the WPS engine's) ----
    // An enrollee was found by the external registrar.
    std::atomic<BOOL> m_bEnableConfigSTA{0};
    int m_bConfigSTA = 0;
    int m_bRegistrarProfile = 0;
    // BSSID of the network just connected.
    BYTE m_ConnectedBssid[6] = {};
    ULONG m_ulWPSVersion = 0x10;
    // The last external-registrar progress text.
    std::string m_strExtRegStatus;
    std::string m_strExtRegProfileName;
    WPS_MODE m_WpsMode{};
    WPS_PROFILE m_WpsProfile{};
    std::string m_strWpsPin;
    // WPS method of the running session: 1 PIN, 2 PBC, 0 none.
    int m_nWPSMode = 0;

    // ---- Handlers ----
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormDestroy(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void BtnProfileNextClick(TObject *Sender);
    void BtnProfileBackClick(TObject *Sender);
    void TimerWPSHWPBCTimer(TObject *Sender);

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

    // ---- Storing ----
    void WriteBackProfileToRegistry();
    void SaveProfileAndClose();
    // The record the editing state stores (what WriteBackProfileToRegistry
    // hands the library).
    void BuildProfileRecord(WLANPROFILE &record) const;

    // ---- WPS engine ----
    // External-registrar progress (status code, low byte used). Main thread:
    // the library's call-back hands the codes over in order.
    void OnExtRegWpsMessage(int nStatus);
    // Ends a running WPS session.
    void OnWpsDisconnect();
    // The WPS access points of the scan list; TRUE when there is one.
    int UpdateWPSAPList();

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
} // namespace profedit

// The progress text of an external-registrar status code (low byte) in a
// session of the given WPS method.
std::string ExtRegWpsStatusText(int nStatus, int nWPSMode);
