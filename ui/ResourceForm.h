#pragma once
// The hidden resource form: the user-interface strings and every skin
// picture, with QnSkin.ini applied. Created second at start-up, before every
// window that takes strings or pictures from it.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "ui/QnImage.h"
#include "ui/Uistr.h"

#include <string>
#include <string_view>

class TFormResource : public TForm {
public:
    // The program's folder is the executable's.
    explicit TFormResource(TComponent *AOwner);
    // The same with the program's folder given: the language files and
    // QnSkin.ini are read from there.
    TFormResource(TComponent *AOwner, const std::string &programFolder);
    ~TFormResource() override;

    // The stored pictures, each an image component of this name holding its
    // built-in picture or the skin's.
    TImage *ImgBtnMainFormClose_Normal = nullptr;
    TImage *ImgBtnMainFormClose_Down = nullptr;
    TImage *ImgBtnMainFormHelp_Normal = nullptr;
    TImage *ImgBtnMainFormHelp_Down = nullptr;
    TImage *ImgMainFormPartition = nullptr;
    TImage *ImgBtnLinkInfo_Normal = nullptr;
    TImage *ImgBtnLinkInfo_Down = nullptr;
    TImage *ImgBtnLinkInfo_Disabled = nullptr;
    TImage *ImgBtnProfile_Normal = nullptr;
    TImage *ImgBtnProfile_Down = nullptr;
    TImage *ImgBtnProfile_Disabled = nullptr;
    TImage *ImgBtnSiteSurvey_Normal = nullptr;
    TImage *ImgBtnSiteSurvey_Down = nullptr;
    TImage *ImgBtnSiteSurvey_Disabled = nullptr;
    TImage *ImgBtnAdvanced_Normal = nullptr;
    TImage *ImgBtnAdvanced_Down = nullptr;
    TImage *ImgBtnAdvanced_Disabled = nullptr;
    TImage *ImgBtnAbout_Normal = nullptr;
    TImage *ImgBtnAbout_Down = nullptr;
    TImage *ImgBtnAbout_Disabled = nullptr;
    TImage *ImgBtnWiFiDirect_Normal = nullptr;
    TImage *ImgBtnWiFiDirect_Down = nullptr;
    TImage *ImgBtnWiFiDirect_Disabled = nullptr;
    TImage *ImgBtnWiFiDisplay_Normal = nullptr;
    TImage *ImgBtnWiFiDisplay_Down = nullptr;
    TImage *ImgBtnWiFiDisplay_Disabled = nullptr;
    TImage *ImgBtnExtendedAP_Normal = nullptr;
    TImage *ImgBtnExtendedAP_Down = nullptr;
    TImage *ImgBtnExtendedAP_Disabled = nullptr;
    TImage *ImgMainFormLinkQuality = nullptr;
    TImage *ImgMainFormRadioOn = nullptr;
    TImage *ImgMainFormRadioOff = nullptr;
    TImage *ImgMainFormKeyEnabled = nullptr;
    TImage *ImgMainFormKeyDisabled = nullptr;
    TImage *ImgLinkInfoFormBG = nullptr;
    TImage *ImgBtnLinkInfoFormClose_Normal = nullptr;
    TImage *ImgBtnLinkInfoFormClose_Down = nullptr;
    TImage *ImgBtnLinkInfoWireless_Normal = nullptr;
    TImage *ImgBtnLinkInfoWireless_Down = nullptr;
    TImage *ImgBtnLinkInfoWireless_Disabled = nullptr;
    TImage *ImgBtnLinkInfoThroughput_Normal = nullptr;
    TImage *ImgBtnLinkInfoThroughput_Down = nullptr;
    TImage *ImgBtnLinkInfoThroughput_Disabled = nullptr;
    TImage *ImgBtnLinkInfoStatistic_Normal = nullptr;
    TImage *ImgBtnLinkInfoStatistic_Down = nullptr;
    TImage *ImgBtnLinkInfoStatistic_Disabled = nullptr;
    TImage *ImgLinkInfoSignalBar = nullptr;
    TImage *ImgLinkInfoSignalBar_BG = nullptr;
    TImage *ImgBtnLinkInfoStatisticResetCounter_Normal = nullptr;
    TImage *ImgBtnLinkInfoStatisticResetCounter_Down = nullptr;
    TImage *ImgProfileFormBG = nullptr;
    TImage *ImgBtnProfileFormClose_Normal = nullptr;
    TImage *ImgBtnProfileFormClose_Down = nullptr;
    TImage *ImgBtnProfileAdd_Normal = nullptr;
    TImage *ImgBtnProfileAdd_Down = nullptr;
    TImage *ImgBtnProfileAdd_Disabled = nullptr;
    TImage *ImgBtnProfileDelete_Normal = nullptr;
    TImage *ImgBtnProfileDelete_Down = nullptr;
    TImage *ImgBtnProfileDelete_Disabled = nullptr;
    TImage *ImgBtnProfileEdit_Normal = nullptr;
    TImage *ImgBtnProfileEdit_Down = nullptr;
    TImage *ImgBtnProfileEdit_Disabled = nullptr;
    TImage *ImgBtnProfileImport_Normal = nullptr;
    TImage *ImgBtnProfileImport_Down = nullptr;
    TImage *ImgBtnProfileImport_Disabled = nullptr;
    TImage *ImgBtnProfileExport_Normal = nullptr;
    TImage *ImgBtnProfileExport_Down = nullptr;
    TImage *ImgBtnProfileExport_Disabled = nullptr;
    TImage *ImgBtnProfileActivate_Normal = nullptr;
    TImage *ImgBtnProfileActivate_Down = nullptr;
    TImage *ImgBtnProfileActivate_Disabled = nullptr;
    TImage *ImgBtnProfileWPS_Normal = nullptr;
    TImage *ImgBtnProfileWPS_Down = nullptr;
    TImage *ImgBtnProfileWPS_Disabled = nullptr;
    TImage *ImgBtnProfileEditFormClose_Normal = nullptr;
    TImage *ImgBtnProfileEditFormClose_Down = nullptr;
    TImage *ImgBtnProfileNext_Normal = nullptr;
    TImage *ImgBtnProfileNext_Down = nullptr;
    TImage *ImgBtnProfileNext_Disabled = nullptr;
    TImage *ImgBtnProfileBack_Normal = nullptr;
    TImage *ImgBtnProfileBack_Down = nullptr;
    TImage *ImgBtnProfileBack_Disabled = nullptr;
    TImage *ImgBtnProfileCancel_Normal = nullptr;
    TImage *ImgBtnProfileCancel_Down = nullptr;
    TImage *ImgBtnProfileCancel_Diabled = nullptr;
    TImage *ImgBtnProfEditWAPICertManager_Normal = nullptr;
    TImage *ImgBtnProfEditWAPICertManager_Down = nullptr;
    TImage *ImgSiteSurveyFormBG = nullptr;
    TImage *ImgBtnSiteSurveyFormClose_Normal = nullptr;
    TImage *ImgBtnSiteSurveyFormClose_Down = nullptr;
    TImage *ImgBtnSiteSurveyRescan_Normal = nullptr;
    TImage *ImgBtnSiteSurveyRescan_Down = nullptr;
    TImage *ImgBtnSiteSurveyRescan_Disabled = nullptr;
    TImage *ImgBtnSiteSurveyConnect_Normal = nullptr;
    TImage *ImgBtnSiteSurveyConnect_Down = nullptr;
    TImage *ImgBtnSiteSurveyConnect_Disabled = nullptr;
    TImage *ImgBtnSiteSurveyAdd2Prof_Normal = nullptr;
    TImage *ImgBtnSiteSurveyAdd2Prof_Down = nullptr;
    TImage *ImgBtnSiteSurveyAdd2Prof_Disabled = nullptr;
    TImage *ImgSiteSurvey11A = nullptr;
    TImage *ImgSiteSurvey11B = nullptr;
    TImage *ImgSiteSurvey11G = nullptr;
    TImage *ImgSiteSurvey11N = nullptr;
    TImage *ImgSiteSurveyActive = nullptr;
    TImage *ImgSiteSurveyActiveDisabled = nullptr;
    TImage *ImgSiteSurveyAdHoc = nullptr;
    TImage *ImgSiteSurveyInfrastructure = nullptr;
    TImage *ImgSiteSurveySecurity = nullptr;
    TImage *ImgSiteSurveyWAPI = nullptr;
    TImage *ImgSiteSurveyWPS = nullptr;
    TImage *ImgAdvancedFormBG = nullptr;
    TImage *ImgBtnAdvancedFormClose_Normal = nullptr;
    TImage *ImgBtnAdvancedFormClose_Down = nullptr;
    TImage *ImgBtnAdvancedWireless_Normal = nullptr;
    TImage *ImgBtnAdvancedWireless_Down = nullptr;
    TImage *ImgBtnAdvancedWireless_Disabled = nullptr;
    TImage *ImgBtnAdvancedWMM_Normal = nullptr;
    TImage *ImgBtnAdvancedWMM_Down = nullptr;
    TImage *ImgBtnAdvancedWMM_Disabled = nullptr;
    TImage *ImgBtnAdvancedCCX_Normal = nullptr;
    TImage *ImgBtnAdvancedCCX_Down = nullptr;
    TImage *ImgBtnAdvancedCCX_Disabled = nullptr;
    TImage *ImgBtnAdvancedCertCenter_Normal = nullptr;
    TImage *ImgBtnAdvancedCertCenter_Down = nullptr;
    TImage *ImgBtnAdvancedCertCenter_Disabled = nullptr;
    TImage *ImgBtnAdvancedTest_Normal = nullptr;
    TImage *ImgBtnAdvancedTest_Down = nullptr;
    TImage *ImgBtnAdvancedTest_Disabled = nullptr;
    TQnImage *ImgBtnBrowser_Normal = nullptr;
    TQnImage *ImgBtnBrowser_Down = nullptr;
    TImage *ImgAdvancedCertManagerBtnInstallCert_Normal = nullptr;
    TImage *ImgAdvancedCertManagerBtnInstallCert_Down = nullptr;
    TImage *ImgAdvancedCertManagerBtnInstallCert_Disabled = nullptr;
    TImage *ImgAdvancedCertManagerBtnMoveUp_Normal = nullptr;
    TImage *ImgAdvancedCertManagerBtnMoveUp_Down = nullptr;
    TImage *ImgAdvancedCertManagerBtnMoveUp_Disabled = nullptr;
    TImage *ImgAdvancedCertManagerBtnMoveDown_Normal = nullptr;
    TImage *ImgAdvancedCertManagerBtnMoveDown_Down = nullptr;
    TImage *ImgAdvancedCertManagerBtnMoveDown_Disabled = nullptr;
    TImage *ImgAdvancedCertManagerBtnDelete_Normal = nullptr;
    TImage *ImgAdvancedCertManagerBtnDelete_Down = nullptr;
    TImage *ImgAdvancedCertManagerBtnDelete_Disabled = nullptr;
    TImage *ImgWiFiDirectFormBG = nullptr;
    TImage *ImgBtnWiFiDirectFormClose_Normal = nullptr;
    TImage *ImgBtnWiFiDirectFormClose_Down = nullptr;
    TImage *ImgWiFiDirectOn = nullptr;
    TImage *ImgWiFiDirectOff = nullptr;
    TImage *ImgConnectLine0 = nullptr;
    TImage *ImgConnectLine1 = nullptr;
    TImage *ImgConnectLine2 = nullptr;
    TImage *ImgConnectLine3 = nullptr;
    TImage *ImgConnectLine4 = nullptr;
    TImage *ImgConnectLine2_0 = nullptr;
    TImage *ImgConnectLine2_1 = nullptr;
    TImage *ImgDeviceUnknown = nullptr;
    TImage *ImgDeviceUnknown_Owner = nullptr;
    TImage *ImgDeviceNB = nullptr;
    TImage *ImgDeviceNB_Owner = nullptr;
    TImage *ImgDevicePC = nullptr;
    TImage *ImgDevicePC_Owner = nullptr;
    TImage *ImgDeviceCamera = nullptr;
    TImage *ImgDeviceCamera_Owner = nullptr;
    TImage *ImgDeviceTV = nullptr;
    TImage *ImgDeviceTV_Owner = nullptr;
    TImage *ImgDeviceAP = nullptr;
    TImage *ImgDeviceAP_Owner = nullptr;
    TImage *ImgDeviceSmartphone = nullptr;
    TImage *ImgDeviceSmartphone_Owner = nullptr;
    TImage *ImgDevicePrinter = nullptr;
    TImage *ImgDevicePrinter_Owner = nullptr;
    TImage *ImgDeviceLegacy = nullptr;
    TImage *ImgBtnWPSConnect_Normal = nullptr;
    TImage *ImgBtnWPSConnect_Down = nullptr;
    TImage *ImgBtnWPSConnect_Disabled = nullptr;
    TImage *ImgBtnKey_Normal = nullptr;
    TImage *ImgBtnKey_Down = nullptr;
    TImage *ImgBtnKey_Disabled = nullptr;
    TImage *ImgBtnRotationClockwise_Normal = nullptr;
    TImage *ImgBtnRotationClockwise_Down = nullptr;
    TImage *ImgBtnRotationCounterwise_Normal = nullptr;
    TImage *ImgBtnRotationCounterwise_Down = nullptr;
    TImage *ImgWIFiDirectGO = nullptr;
    TImage *ImgBtnPlay_Normal = nullptr;
    TImage *ImgBtnPlay_Down = nullptr;
    TImage *ImgBtnPlay_Disabled = nullptr;
    TImage *ImgBtnPause_Normal = nullptr;
    TImage *ImgBtnPause_Down = nullptr;
    TImage *ImgBtnPause_Disabled = nullptr;
    TImage *ImgBtnStop_Normal = nullptr;
    TImage *ImgBtnStop_Down = nullptr;
    TImage *ImgBtnStop_Disabled = nullptr;
    TImage *ImgWiFiDirectSettingForm = nullptr;
    TImage *ImgWiFiDirectSettingFrame = nullptr;
    TImage *ImgBtnWiFiDirectSettingFromClose_Normal = nullptr;
    TImage *ImgBtnWiFiDirectSettingFromClose_Down = nullptr;
    TImage *ImgBtnWiFiDirectSettingNext_Normal = nullptr;
    TImage *ImgBtnWiFiDirectSettingNext_Down = nullptr;
    TImage *ImgBtnWiFiDirectSettingNext_Disabled = nullptr;
    TImage *ImgBtnWiFiDirectSettingBack_Normal = nullptr;
    TImage *ImgBtnWiFiDirectSettingBack_Down = nullptr;
    TImage *ImgBtnWiFiDirectSettingBack_Disabled = nullptr;
    TImage *ImgBtnWiFiDirectSettingCancel_Normal = nullptr;
    TImage *ImgBtnWiFiDirectSettingCancel_Down = nullptr;
    TImage *ImgBtnWiFiDirectSettingCancel_Disabled = nullptr;
    TImage *ImgWiFiDirectProfileForm = nullptr;
    TImage *ImgBtnWiFiDirectProfileFormClose_Normal = nullptr;
    TImage *ImgBtnWiFiDirectProfileFormClose_Down = nullptr;
    TImage *ImgBtnWiFiDirectProfileAdd_Normal = nullptr;
    TImage *ImgBtnWiFiDirectProfileAdd_Down = nullptr;
    TImage *ImgBtnWiFiDirectProfileAdd_Disabled = nullptr;
    TImage *ImgBtnWiFiDirectProfileDelete_Normal = nullptr;
    TImage *ImgBtnWiFiDirectProfileDelete_Down = nullptr;
    TImage *ImgBtnWiFiDirectProfileDelete_Disabled = nullptr;
    TImage *ImgBtnWiFiDirectProfileDetail_Normal = nullptr;
    TImage *ImgBtnWiFiDirectProfileDetail_Down = nullptr;
    TImage *ImgBtnWiFiDirectProfileDetail_Disabled = nullptr;
    TImage *ImgBtnWiFiDirectProfileActivate_Normal = nullptr;
    TImage *ImgBtnWiFiDirectProfileActivate_Down = nullptr;
    TImage *ImgBtnWiFiDirectProfileActivate_Disabled = nullptr;
    TImage *ImgWiFiDirectMediaSharingForm = nullptr;
    TImage *ImgBtnSharingMedia_Normal = nullptr;
    TImage *ImgBtnSharingMedia_Down = nullptr;
    TImage *ImgBtnSharingMedia_Disabled = nullptr;
    TImage *ImgBtnMediaSharingStart_Normal = nullptr;
    TImage *ImgBtnMediaSharingStart_Down = nullptr;
    TImage *ImgBtnMediaSharingStart_Disabled = nullptr;
    TImage *ImgBtnMediaSharingReStart_Normal = nullptr;
    TImage *ImgBtnMediaSharingReStart_Down = nullptr;
    TImage *ImgBtnMediaSharingReStart_Disabled = nullptr;
    TImage *ImgBtnMediaSharingStop_Normal = nullptr;
    TImage *ImgBtnMediaSharingStop_Down = nullptr;
    TImage *ImgBtnMediaSharingStop_Disabled = nullptr;
    TImage *ImgAboutFormBG = nullptr;
    TImage *ImgBtnAboutFormClose_Normal = nullptr;
    TImage *ImgBtnAboutFormClose_Down = nullptr;
    TImage *ImgQuenorWebSite = nullptr;
    TImage *ImgExtendedAPFormBG = nullptr;
    TImage *ImgBtnExtendedAPFormClose_Normal = nullptr;
    TImage *ImgBtnExtendedAPFormClose_Down = nullptr;
    TImage *ImgBtnExtendedAPConfig_Normal = nullptr;
    TImage *ImgBtnExtendedAPConfig_Down = nullptr;
    TImage *ImgBtnExtendedAPConfig_Disabled = nullptr;
    TImage *ImgBtnExtendedAPMacTable_Normal = nullptr;
    TImage *ImgBtnExtendedAPMacTable_Down = nullptr;
    TImage *ImgBtnExtendedAPMacTable_Disabled = nullptr;
    TImage *ImgTrayIconNoExist = nullptr;
    TImage *ImgTrayIconLost = nullptr;
    TImage *ImgTrayIconWeak = nullptr;
    TImage *ImgTrayIconNormal = nullptr;
    TImage *ImgTrayIconGood = nullptr;
    TImage *ImgTrayIconWepError = nullptr;
    TImage *ImgAuthenStatusForm = nullptr;
    TImage *ImgMessageBoxIcon = nullptr;
    TImage *ImgProgressMsgBox = nullptr;
    TImage *ImgProgressBar = nullptr;
    TImage *ImgProgressBarBack = nullptr;
    TImage *ImgBtnProgCancel_Normal = nullptr;
    TImage *ImgBtnProgCancel_Down = nullptr;
    TImage *ImgSG01 = nullptr;
    TImage *ImgSG02 = nullptr;
    TImage *ImgSG03 = nullptr;
    TImage *ImgSG04 = nullptr;
    TImage *ImgSG05 = nullptr;
    TImage *ImgSG06 = nullptr;
    TImage *ImgSG07 = nullptr;
    TImage *ImgSG08 = nullptr;
    TImage *ImgSG09 = nullptr;
    TImage *ImgSG10 = nullptr;
    TImage *ImgBtnHotSpot_Normal = nullptr;
    TImage *ImgBtnHotSpot_Down = nullptr;
    TImage *ImgBtnHotSpot_Disabled = nullptr;
    TImage *ImgBtnHotSpotAddProfile_Normal = nullptr;
    TImage *ImgBtnHotSpotAddProfile_Down = nullptr;
    TImage *ImgBtnHotSpotAddProfile_Disabled = nullptr;
    TImage *ImgBtnHotSpotAddCredential_Normal = nullptr;
    TImage *ImgBtnHotSpotAddCredential_Down = nullptr;
    TImage *ImgBtnHotSpotAddCredential_Disabled = nullptr;
    TImage *ImgQuenor = nullptr;
    TImage *ImgMainFormLinkQualityDisabled = nullptr;
    TImage *ImgProfileStatusBar = nullptr;
    TImage *ImgProfileStatusBar_BG = nullptr;
    TImage *ImgMainFormBG = nullptr;
    TImage *ImgMainFormLinkQualityDisconnected = nullptr;
    TImage *ImgBtnRenew_Normal = nullptr;
    TImage *ImgBtnRenew_Down = nullptr;
    TImage *ImgBtnRenew_Disabled = nullptr;
    TImage *ImgBtnRenew4_Normal = nullptr;
    TImage *ImgBtnRenew4_Down = nullptr;
    TImage *ImgBtnRenew4_Disabled = nullptr;

    CUISTR m_UIStr;

    void FormCreate(TObject *Sender);
    // Applies QnSkin.ini of the program's folder. A picture file that exists
    // but cannot be loaded throws the class library's picture error; the keys
    // after it are not applied.
    void LoadSkin();
    void LoadSkinImage(TImage *image, const std::string &path);
    void SetSkinImagePos(TImage *image, const std::string &value);

    // The folder the strings and the skin come from, with a trailing '/'.
    const std::string &ProgramFolder() const { return m_strFolder; }
    // A stored picture by name, or null.
    TImage *StoredImage(std::string_view name) const;

    // The stored pictures and the skin keys that reach them, for tests and tools.
    struct SkinKey {
        const char *section;
        const char *key;
        const char *image;
        bool position;
    };
    static int SkinKeyCount();
    static const SkinKey &SkinKeyAt(int index);
    static int StoredImageCount();
    static const char *StoredImageName(int index);

private:
    std::string m_strFolder;
    void BuildComponents();
    void LoadEmbeddedPictures();
};

extern TFormResource *FormResource;

// The text of an entry of the resource form's table; empty before it exists.
const std::string &UIStr(TUIStrId id);

// A position value of QnSkin.ini: optional blanks, a signed decimal number, a
// comma directly after it, optional blanks, a signed decimal number; the rest
// is ignored. False (and 0,0) when the two numbers are not there.
bool ParseSkinPosition(std::string_view value, int &left, int &top);
