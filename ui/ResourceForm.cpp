/*
 * Keeps the skin's pictures and the interface texts in one form, which other windows reach through
 * FormResource and UIStr. The table kStoredImages ties each picture name to a form member:
 * BuildComponents creates the images from it, and LoadEmbeddedPictures fills them from the
 * built-in resources with the help of a manifest. FormCreate then calls LoadSkin, which walks
 * kSkinKeys and replaces pictures or sets positions from QnSkin.ini. The order matters, as each
 * stage works on what the one before left: a picture the skin does not name keeps its built-in
 * version.
 */
#include "ui/ResourceForm.h"

#include "SkinResources.h"
#include "core/DebugLog.h"
#include "platform/vcl/IniFiles.h"
#include "platform/win32/Paths.h"
#include "ui/SkinNumbers.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>

// The constructor does not set this pointer, while the destructor clears it. Until it is set,
// UIStr gives empty texts.
TFormResource *FormResource = nullptr;

namespace {

// Ties a picture's name to the form member that holds it. Each row sets exactly one of the two
// member pointers. Both kinds are needed because a pointer to a TImage * member cannot refer to a
// TQnImage * member, even though TQnImage derives from TImage.
struct StoredImageMember {
    const char *name;
    TImage *TFormResource::*image;
    TQnImage *TFormResource::*button;
};

// Reads whichever member the row names and returns it as a plain TImage, so that callers need not
// care which kind it is. The result is usable only after BuildComponents has filled the members.
TImage *MemberImage(const TFormResource &form, const StoredImageMember &m)
{
    return m.button ? form.*m.button : form.*m.image;
}

// Every stored picture, in the order of the skin file's sections.
const StoredImageMember kStoredImages[] = {
#define SKIN_PICTURE(name, kind, width, height)        {#name, &TFormResource::name, nullptr},
#define SKIN_BUTTON_PICTURE(name, kind, width, height) {#name, nullptr, &TFormResource::name},
#include "ui/SkinPictures.inc"
#undef SKIN_PICTURE
#undef SKIN_BUTTON_PICTURE
};

// The keys of QnSkin.ini that the resource form reads, section by section in
// reading order. A later key reaching the same picture wins.
const TFormResource::SkinKey kSkinKeys[] = {
    {"MainForm", "ImgBtnClose_Normal", "ImgBtnMainFormClose_Normal", false},
    {"MainForm", "ImgBtnClose_Down", "ImgBtnMainFormClose_Down", false},
    {"MainForm", "SysBtnClosePos", "ImgBtnMainFormClose_Normal", true},
    {"MainForm", "ImgBtnHelp_Normal", "ImgBtnMainFormHelp_Normal", false},
    {"MainForm", "ImgBtnHelp_Down", "ImgBtnMainFormHelp_Down", false},
    {"MainForm", "SysBtnHelpPos", "ImgBtnMainFormHelp_Normal", true},
    {"MainForm", "ImgPartition", "ImgMainFormPartition", false},
    {"MainForm", "SysPartitionPos", "ImgMainFormPartition", true},
    {"MainForm", "ImgLinkInfo_Normal", "ImgBtnLinkInfo_Normal", false},
    {"MainForm", "ImgLinkInfo_Down", "ImgBtnLinkInfo_Down", false},
    {"MainForm", "ImgLinkInfo_Disabled", "ImgBtnLinkInfo_Disabled", false},
    {"MainForm", "BtnLinkInfoPos", "ImgBtnLinkInfo_Normal", true},
    {"MainForm", "ImgProfile_Normal", "ImgBtnProfile_Normal", false},
    {"MainForm", "ImgProfile_Down", "ImgBtnProfile_Down", false},
    {"MainForm", "ImgProfile_Disabled", "ImgBtnProfile_Disabled", false},
    {"MainForm", "BtnProfilePos", "ImgBtnProfile_Normal", true},
    {"MainForm", "ImgSiteSurvey_Normal", "ImgBtnSiteSurvey_Normal", false},
    {"MainForm", "ImgSiteSurvey_Down", "ImgBtnSiteSurvey_Down", false},
    {"MainForm", "ImgSiteSurvey_Disabled", "ImgBtnSiteSurvey_Disabled", false},
    {"MainForm", "BtnSiteSurveyPos", "ImgBtnSiteSurvey_Normal", true},
    {"MainForm", "ImgAdvanced_Normal", "ImgBtnAdvanced_Normal", false},
    {"MainForm", "ImgAdvanced_Down", "ImgBtnAdvanced_Down", false},
    {"MainForm", "ImgAdvanced_Disabled", "ImgBtnAdvanced_Disabled", false},
    {"MainForm", "BtnAdvancedPos", "ImgBtnAdvanced_Normal", true},
    {"MainForm", "ImgAbout_Normal", "ImgBtnAbout_Normal", false},
    {"MainForm", "ImgAbout_Down", "ImgBtnAbout_Down", false},
    {"MainForm", "ImgAbout_Disabled", "ImgBtnAbout_Disabled", false},
    {"MainForm", "BtnAboutPos", "ImgBtnAbout_Normal", true},
    {"MainForm", "ImgWiFiDirect_Normal", "ImgBtnWiFiDirect_Normal", false},
    {"MainForm", "ImgWiFiDirect_Down", "ImgBtnWiFiDirect_Down", false},
    {"MainForm", "ImgWiFiDirect_Disabled", "ImgBtnWiFiDirect_Disabled", false},
    {"MainForm", "BtnWiFiDirectPos", "ImgBtnWiFiDirect_Normal", true},
    {"MainForm", "ImgBtnWiFiDisplay_Normal", "ImgBtnWiFiDisplay_Normal", false},
    {"MainForm", "ImgBtnWiFiDisplay_Down", "ImgBtnWiFiDisplay_Down", false},
    {"MainForm", "ImgBtnWiFiDisplay_Disabled", "ImgBtnWiFiDisplay_Disabled", false},
    {"MainForm", "ImgExtendedAP_Normal", "ImgBtnExtendedAP_Normal", false},
    {"MainForm", "ImgExtendedAP_Down", "ImgBtnExtendedAP_Down", false},
    {"MainForm", "ImgExtendedAP_Disabled", "ImgBtnExtendedAP_Disabled", false},
    {"MainForm", "BtnExtendedAPPos", "ImgBtnExtendedAP_Normal", true},
    {"MainForm", "ImgMainSignalStrength", "ImgMainFormLinkQuality", false},
    {"MainForm", "ImgMainSignalStrengthPos", "ImgMainFormLinkQuality", true},
    {"MainForm", "ImgMainRadioOn", "ImgMainFormRadioOn", false},
    {"MainForm", "ImgMainRadioOnPos", "ImgMainFormRadioOn", true},
    {"MainForm", "ImgMainRadioOff", "ImgMainFormRadioOff", false},
    {"MainForm", "ImgMainRadioOffPos", "ImgMainFormRadioOff", true},
    {"MainForm", "ImgMainKeyEnabled", "ImgMainFormKeyEnabled", false},
    {"MainForm", "ImgMainKeyEnabledPos", "ImgMainFormKeyEnabled", true},
    {"MainForm", "ImgMainKeyDisabled", "ImgMainFormKeyDisabled", false},
    {"MainForm", "ImgMainKeyDisabledPos", "ImgMainFormKeyDisabled", true},
    {"LinkInfoForm", "ImgBackground", "ImgLinkInfoFormBG", false},
    {"LinkInfoForm", "ImgBtnClose_Normal", "ImgBtnLinkInfoFormClose_Normal", false},
    {"LinkInfoForm", "ImgBtnClose_Down", "ImgBtnLinkInfoFormClose_Down", false},
    {"LinkInfoForm", "SysBtnClosePos", "ImgBtnLinkInfoFormClose_Normal", true},
    {"LinkInfoForm", "ImgBtnWireless_Normal", "ImgBtnLinkInfoWireless_Normal", false},
    {"LinkInfoForm", "ImgBtnWireless_Down", "ImgBtnLinkInfoWireless_Down", false},
    {"LinkInfoForm", "ImgBtnWireless_Disabled", "ImgBtnLinkInfoWireless_Disabled", false},
    {"LinkInfoForm", "ImgBtnThroughput_Normal", "ImgBtnLinkInfoThroughput_Normal", false},
    {"LinkInfoForm", "ImgBtnThroughput_Down", "ImgBtnLinkInfoThroughput_Down", false},
    {"LinkInfoForm", "ImgBtnThroughput_Disabled", "ImgBtnLinkInfoThroughput_Disabled", false},
    {"LinkInfoForm", "ImgBtnStatistic_Normal", "ImgBtnLinkInfoStatistic_Normal", false},
    {"LinkInfoForm", "ImgBtnStatistic_Down", "ImgBtnLinkInfoStatistic_Down", false},
    {"LinkInfoForm", "ImgBtnStatistic_Disabled", "ImgBtnLinkInfoStatistic_Disabled", false},
    {"LinkInfoForm", "ImgLinkInfoSignalBar", "ImgLinkInfoSignalBar", false},
    {"LinkInfoForm", "ImgLinkInfoSignalBar_BG", "ImgLinkInfoSignalBar_BG", false},
    {"LinkInfoForm", "ImgBtnStatisticResetCounter_Normal", "ImgBtnLinkInfoStatisticResetCounter_Normal", false},
    {"LinkInfoForm", "ImgBtnStatisticResetCounter_Down", "ImgBtnLinkInfoStatisticResetCounter_Down", false},
    {"ProfileForm", "ImgBackground", "ImgProfileFormBG", false},
    {"ProfileForm", "ImgBtnClose_Normal", "ImgBtnProfileFormClose_Normal", false},
    {"ProfileForm", "ImgBtnClose_Down", "ImgBtnProfileFormClose_Down", false},
    {"ProfileForm", "ImgBtnAdd_Normal", "ImgBtnProfileAdd_Normal", false},
    {"ProfileForm", "ImgBtnAdd_Down", "ImgBtnProfileAdd_Down", false},
    {"ProfileForm", "ImgBtnAdd_Disabled", "ImgBtnProfileAdd_Disabled", false},
    {"ProfileForm", "ImgBtnDelete_Normal", "ImgBtnProfileDelete_Normal", false},
    {"ProfileForm", "ImgBtnDelete_Down", "ImgBtnProfileDelete_Down", false},
    {"ProfileForm", "ImgBtnDelete_Disabled", "ImgBtnProfileDelete_Disabled", false},
    {"ProfileForm", "ImgBtnEdit_Normal", "ImgBtnProfileEdit_Normal", false},
    {"ProfileForm", "ImgBtnEdit_Down", "ImgBtnProfileEdit_Down", false},
    {"ProfileForm", "ImgBtnEdit_Disabled", "ImgBtnProfileEdit_Disabled", false},
    {"ProfileForm", "ImgBtnImport_Normal", "ImgBtnProfileImport_Normal", false},
    {"ProfileForm", "ImgBtnImport_Down", "ImgBtnProfileImport_Down", false},
    {"ProfileForm", "ImgBtnImport_Disabled", "ImgBtnProfileImport_Disabled", false},
    {"ProfileForm", "ImgBtnExport_Normal", "ImgBtnProfileExport_Normal", false},
    {"ProfileForm", "ImgBtnExport_Down", "ImgBtnProfileExport_Down", false},
    {"ProfileForm", "ImgBtnExport_Disabled", "ImgBtnProfileExport_Disabled", false},
    {"ProfileForm", "ImgBtnActivate_Normal", "ImgBtnProfileActivate_Normal", false},
    {"ProfileForm", "ImgBtnActivate_Down", "ImgBtnProfileActivate_Down", false},
    {"ProfileForm", "ImgBtnActivate_Disabled", "ImgBtnProfileActivate_Disabled", false},
    {"ProfileForm", "ImgBtnWPS_Normal", "ImgBtnProfileWPS_Normal", false},
    {"ProfileForm", "ImgBtnWPS_Down", "ImgBtnProfileWPS_Down", false},
    {"ProfileForm", "ImgBtnWPS_Disabled", "ImgBtnProfileWPS_Disabled", false},
    {"ProfileEditForm", "ImgBtnClose_Normal", "ImgBtnProfileEditFormClose_Normal", false},
    {"ProfileEditForm", "ImgBtnClose_Down", "ImgBtnProfileEditFormClose_Down", false},
    {"ProfileEditForm", "ImgBtnNext_Normal", "ImgBtnProfileNext_Normal", false},
    {"ProfileEditForm", "ImgBtnNext_Down", "ImgBtnProfileNext_Down", false},
    {"ProfileEditForm", "ImgBtnNext_Disabled", "ImgBtnProfileNext_Disabled", false},
    {"ProfileEditForm", "ImgBtnBack_Normal", "ImgBtnProfileBack_Normal", false},
    {"ProfileEditForm", "ImgBtnBack_Down", "ImgBtnProfileBack_Down", false},
    {"ProfileEditForm", "ImgBtnBack_Disabled", "ImgBtnProfileBack_Disabled", false},
    {"ProfileEditForm", "ImgBtnCancel_Normal", "ImgBtnProfileCancel_Normal", false},
    {"ProfileEditForm", "ImgBtnCancel_Down", "ImgBtnProfileCancel_Down", false},
    {"ProfileEditForm", "ImgBtnCancel_Diabled", "ImgBtnProfileCancel_Diabled", false},
    {"ProfileEditForm", "ImgBtnProfEditWAPICertManager_Normal", "ImgBtnProfEditWAPICertManager_Normal", false},
    {"ProfileEditForm", "ImgBtnProfEditWAPICertManager_Down", "ImgBtnProfEditWAPICertManager_Down", false},
    {"SiteSurveyForm", "ImgBackground", "ImgSiteSurveyFormBG", false},
    {"SiteSurveyForm", "ImgBtnClose_Normal", "ImgBtnSiteSurveyFormClose_Normal", false},
    {"SiteSurveyForm", "ImgBtnClose_Down", "ImgBtnSiteSurveyFormClose_Down", false},
    {"SiteSurveyForm", "ImgBtnRescan_Normal", "ImgBtnSiteSurveyRescan_Normal", false},
    {"SiteSurveyForm", "ImgBtnRescan_Down", "ImgBtnSiteSurveyRescan_Down", false},
    {"SiteSurveyForm", "ImgBtnRescan_Disabled", "ImgBtnSiteSurveyRescan_Disabled", false},
    {"SiteSurveyForm", "ImgBtnConnect_Normal", "ImgBtnSiteSurveyConnect_Normal", false},
    {"SiteSurveyForm", "ImgBtnConnect_Down", "ImgBtnSiteSurveyConnect_Down", false},
    {"SiteSurveyForm", "ImgBtnConnect_Disabled", "ImgBtnSiteSurveyConnect_Disabled", false},
    {"SiteSurveyForm", "ImgBtnAdd2Prof_Normal", "ImgBtnSiteSurveyAdd2Prof_Normal", false},
    {"SiteSurveyForm", "ImgBtnAdd2Prof_Down", "ImgBtnSiteSurveyAdd2Prof_Down", false},
    {"SiteSurveyForm", "ImgBtnAdd2Prof_Disabled", "ImgBtnSiteSurveyAdd2Prof_Disabled", false},
    {"SiteSurveyForm", "Img_11A", "ImgSiteSurvey11A", false},
    {"SiteSurveyForm", "Img_11B", "ImgSiteSurvey11B", false},
    {"SiteSurveyForm", "Img_11G", "ImgSiteSurvey11G", false},
    {"SiteSurveyForm", "Img_11N", "ImgSiteSurvey11N", false},
    {"SiteSurveyForm", "Img_Active", "ImgSiteSurveyActive", false},
    {"SiteSurveyForm", "Img_ActiveDisabled", "ImgSiteSurveyActiveDisabled", false},
    {"SiteSurveyForm", "Img_AdHoc", "ImgSiteSurveyAdHoc", false},
    {"SiteSurveyForm", "Img_Infrastructure", "ImgSiteSurveyInfrastructure", false},
    {"SiteSurveyForm", "Img_Security", "ImgSiteSurveySecurity", false},
    {"SiteSurveyForm", "Img_WAPI", "ImgSiteSurveyWAPI", false},
    {"SiteSurveyForm", "Img_WPS", "ImgSiteSurveyWPS", false},
    {"AdvancedForm", "ImgBackground", "ImgAdvancedFormBG", false},
    {"AdvancedForm", "ImgBtnClose_Normal", "ImgBtnAdvancedFormClose_Normal", false},
    {"AdvancedForm", "ImgBtnClose_Down", "ImgBtnAdvancedFormClose_Down", false},
    {"AdvancedForm", "ImgBtnAdvancedWireless_Normal", "ImgBtnAdvancedWireless_Normal", false},
    {"AdvancedForm", "ImgBtnAdvancedWireless_Down", "ImgBtnAdvancedWireless_Down", false},
    {"AdvancedForm", "ImgBtnAdvancedWireless_Disabled", "ImgBtnAdvancedWireless_Disabled", false},
    {"AdvancedForm", "ImgBtnAdvancedWMM_Normal", "ImgBtnAdvancedWMM_Normal", false},
    {"AdvancedForm", "ImgBtnAdvancedWMM_Down", "ImgBtnAdvancedWMM_Down", false},
    {"AdvancedForm", "ImgBtnAdvancedWMM_Disabled", "ImgBtnAdvancedWMM_Disabled", false},
    {"AdvancedForm", "ImgBtnAdvancedCCX_Normal", "ImgBtnAdvancedCCX_Normal", false},
    {"AdvancedForm", "ImgBtnAdvancedCCX_Down", "ImgBtnAdvancedCCX_Down", false},
    {"AdvancedForm", "ImgBtnAdvancedCCX_Disabled", "ImgBtnAdvancedCCX_Disabled", false},
    {"AdvancedForm", "ImgBtnAdvancedCertCenter_Normal", "ImgBtnAdvancedCertCenter_Normal", false},
    {"AdvancedForm", "ImgBtnAdvancedCertCenter_Down", "ImgBtnAdvancedCertCenter_Down", false},
    {"AdvancedForm", "ImgBtnAdvancedCertCenter_Disabled", "ImgBtnAdvancedCertCenter_Disabled", false},
    {"AdvancedForm", "ImgBtnAdvancedTest_Normal", "ImgBtnAdvancedTest_Normal", false},
    {"AdvancedForm", "ImgBtnAdvancedTest_Down", "ImgBtnAdvancedTest_Down", false},
    {"AdvancedForm", "ImgBtnAdvancedTest_Disabled", "ImgBtnAdvancedTest_Disabled", false},
    {"AdvancedForm", "ImgBtnBrowser_Normal", "ImgBtnBrowser_Normal", false},
    {"AdvancedForm", "ImgBtnBrowser_Down", "ImgBtnBrowser_Down", false},
    {"AdvancedForm", "ImgAdvancedCertManagerBtnInstallCert_Normal", "ImgAdvancedCertManagerBtnInstallCert_Normal",
     false},
    {"AdvancedForm", "ImgAdvancedCertManagerBtnInstallCert_Down", "ImgAdvancedCertManagerBtnInstallCert_Down", false},
    {"AdvancedForm", "ImgAdvancedCertManagerBtnInstallCert_Disabled", "ImgAdvancedCertManagerBtnInstallCert_Disabled",
     false},
    {"AdvancedForm", "ImgAdvancedCertManagerBtnMoveUp_Normal", "ImgAdvancedCertManagerBtnMoveUp_Normal", false},
    {"AdvancedForm", "ImgAdvancedCertManagerBtnMoveUp_Down", "ImgAdvancedCertManagerBtnMoveUp_Down", false},
    {"AdvancedForm", "ImgAdvancedCertManagerBtnMoveUp_Disabled", "ImgAdvancedCertManagerBtnMoveUp_Disabled", false},
    {"AdvancedForm", "ImgAdvancedCertManagerBtnMoveDown_Normal", "ImgAdvancedCertManagerBtnMoveDown_Normal", false},
    {"AdvancedForm", "ImgAdvancedCertManagerBtnMoveDown_Down", "ImgAdvancedCertManagerBtnMoveDown_Down", false},
    {"AdvancedForm", "ImgAdvancedCertManagerBtnMoveDown_Disabled", "ImgAdvancedCertManagerBtnMoveDown_Disabled", false},
    {"AdvancedForm", "ImgAdvancedCertManagerBtnDelete_Normal", "ImgAdvancedCertManagerBtnDelete_Normal", false},
    {"AdvancedForm", "ImgAdvancedCertManagerBtnDelete_Down", "ImgAdvancedCertManagerBtnDelete_Down", false},
    {"AdvancedForm", "ImgAdvancedCertManagerBtnDelete_Disabled", "ImgAdvancedCertManagerBtnDelete_Disabled", false},
    {"WiFiDirectForm", "ImgBackground", "ImgWiFiDirectFormBG", false},
    {"WiFiDirectForm", "ImgBtnClose_Normal", "ImgBtnWiFiDirectFormClose_Normal", false},
    {"WiFiDirectForm", "ImgBtnClose_Down", "ImgBtnWiFiDirectFormClose_Down", false},
    {"WiFiDirectForm", "ImgWiFiDirectOn", "ImgWiFiDirectOn", false},
    {"WiFiDirectForm", "ImgWiFiDirectOff", "ImgWiFiDirectOff", false},
    {"WiFiDirectForm", "ImgConnectToDevice0", "ImgConnectLine0", false},
    {"WiFiDirectForm", "ImgConnectToDevice1", "ImgConnectLine1", false},
    {"WiFiDirectForm", "ImgConnectToDevice2", "ImgConnectLine2", false},
    {"WiFiDirectForm", "ImgConnectToDevice3", "ImgConnectLine3", false},
    {"WiFiDirectForm", "ImgConnectToDevice4", "ImgConnectLine4", false},
    {"WiFiDirectForm", "ImgConnectToDevice2_0", "ImgConnectLine2_0", false},
    {"WiFiDirectForm", "ImgConnectToDevice2_1", "ImgConnectLine2_1", false},
    {"WiFiDirectForm", "ImgDeviceUnknown", "ImgDeviceUnknown", false},
    {"WiFiDirectForm", "ImgDeviceUnknown_Owner", "ImgDeviceUnknown_Owner", false},
    {"WiFiDirectForm", "ImgDeviceNB", "ImgDeviceNB", false},
    {"WiFiDirectForm", "ImgDeviceNB_Owner", "ImgDeviceNB_Owner", false},
    {"WiFiDirectForm", "ImgDevicePC", "ImgDevicePC", false},
    {"WiFiDirectForm", "ImgDevicePC_Owner", "ImgDevicePC_Owner", false},
    {"WiFiDirectForm", "ImgDeviceCamera", "ImgDeviceCamera", false},
    {"WiFiDirectForm", "ImgDeviceCamera_Owner", "ImgDeviceCamera_Owner", false},
    {"WiFiDirectForm", "ImgDeviceTV", "ImgDeviceTV", false},
    {"WiFiDirectForm", "ImgDeviceTV_Owner", "ImgDeviceTV_Owner", false},
    {"WiFiDirectForm", "ImgDeviceAP", "ImgDeviceAP", false},
    {"WiFiDirectForm", "ImgDeviceAP_Owner", "ImgDeviceAP_Owner", false},
    {"WiFiDirectForm", "ImgDeviceSmartphone", "ImgDeviceSmartphone", false},
    {"WiFiDirectForm", "ImgDeviceSmartphone_Owner", "ImgDeviceSmartphone_Owner", false},
    {"WiFiDirectForm", "ImgDevicePrinter", "ImgDevicePrinter", false},
    {"WiFiDirectForm", "ImgDevicePrinter_Owner", "ImgDevicePrinter_Owner", false},
    {"WiFiDirectForm", "ImgDeviceLegacy", "ImgDeviceLegacy", false},
    {"WiFiDirectForm", "ImgBtnWPSConnect_Normal", "ImgBtnWPSConnect_Normal", false},
    {"WiFiDirectForm", "ImgBtnWPSConnect_Down", "ImgBtnWPSConnect_Down", false},
    {"WiFiDirectForm", "ImgBtnWPSConnect_Disabled", "ImgBtnWPSConnect_Disabled", false},
    {"WiFiDirectForm", "ImgBtnKey_Normal", "ImgBtnKey_Normal", false},
    {"WiFiDirectForm", "ImgBtnKey_Down", "ImgBtnKey_Down", false},
    {"WiFiDirectForm", "ImgBtnKey_Disabled", "ImgBtnKey_Disabled", false},
    {"WiFiDirectForm", "ImgBtnRotationClockwise_Normal", "ImgBtnRotationClockwise_Normal", false},
    {"WiFiDirectForm", "ImgBtnRotationClockwise_Down", "ImgBtnRotationClockwise_Down", false},
    {"WiFiDirectForm", "ImgBtnRotationCounterwise_Normal", "ImgBtnRotationCounterwise_Normal", false},
    {"WiFiDirectForm", "ImgBtnRotationCounterwise_Down", "ImgBtnRotationCounterwise_Down", false},
    {"WiFiDirectForm", "ImgWIFiDirectGO", "ImgWIFiDirectGO", false},
    {"WiFiDisplayForm", "ImgBtnPlay_Normal", "ImgBtnPlay_Normal", false},
    {"WiFiDisplayForm", "ImgBtnPlay_Down", "ImgBtnPlay_Down", false},
    {"WiFiDisplayForm", "ImgBtnPlay_Disabled", "ImgBtnPlay_Disabled", false},
    {"WiFiDisplayForm", "ImgBtnPause_Normal", "ImgBtnPause_Normal", false},
    {"WiFiDisplayForm", "ImgBtnPause_Down", "ImgBtnPause_Down", false},
    {"WiFiDisplayForm", "ImgBtnPause_Disabled", "ImgBtnPause_Disabled", false},
    {"WiFiDisplayForm", "ImgBtnStop_Normal", "ImgBtnStop_Normal", false},
    {"WiFiDisplayForm", "ImgBtnStop_Down", "ImgBtnStop_Down", false},
    {"WiFiDisplayForm", "ImgBtnStop_Disabled", "ImgBtnStop_Disabled", false},
    {"WiFiDirectSettingForm", "ImgBackground", "ImgWiFiDirectSettingForm", false},
    {"WiFiDirectSettingForm", "ImgBackgroundFrame", "ImgWiFiDirectSettingFrame", false},
    {"WiFiDirectSettingForm", "ImgBtnClose_Normal", "ImgBtnWiFiDirectSettingFromClose_Normal", false},
    {"WiFiDirectSettingForm", "ImgBtnClose_Down", "ImgBtnWiFiDirectSettingFromClose_Down", false},
    {"WiFiDirectSettingForm", "ImgBtnNext_Normal", "ImgBtnWiFiDirectSettingNext_Normal", false},
    {"WiFiDirectSettingForm", "ImgBtnNext_Down", "ImgBtnWiFiDirectSettingNext_Down", false},
    {"WiFiDirectSettingForm", "ImgBtnNext_Disabled", "ImgBtnWiFiDirectSettingNext_Disabled", false},
    {"WiFiDirectSettingForm", "ImgBtnBack_Normal", "ImgBtnWiFiDirectSettingBack_Normal", false},
    {"WiFiDirectSettingForm", "ImgBtnBack_Down", "ImgBtnWiFiDirectSettingBack_Down", false},
    {"WiFiDirectSettingForm", "ImgBtnBack_Disabled", "ImgBtnWiFiDirectSettingBack_Disabled", false},
    {"WiFiDirectSettingForm", "ImgBtnCancel_Normal", "ImgBtnWiFiDirectSettingCancel_Normal", false},
    {"WiFiDirectSettingForm", "ImgBtnCancel_Down", "ImgBtnWiFiDirectSettingCancel_Down", false},
    {"WiFiDirectSettingForm", "ImgBtnCancel_Diabled", "ImgBtnWiFiDirectSettingCancel_Disabled", false},
    {"WiFiDirectProfileForm", "ImgBackground", "ImgWiFiDirectProfileForm", false},
    {"WiFiDirectProfileForm", "ImgBtnClose_Normal", "ImgBtnWiFiDirectProfileFormClose_Normal", false},
    {"WiFiDirectProfileForm", "ImgBtnClose_Down", "ImgBtnWiFiDirectProfileFormClose_Down", false},
    {"WiFiDirectProfileForm", "ImgBtnAdd_Normal", "ImgBtnWiFiDirectProfileAdd_Normal", false},
    {"WiFiDirectProfileForm", "ImgBtnAdd_Down", "ImgBtnWiFiDirectProfileAdd_Down", false},
    {"WiFiDirectProfileForm", "ImgBtnAdd_Disabled", "ImgBtnWiFiDirectProfileAdd_Disabled", false},
    {"WiFiDirectProfileForm", "ImgBtnDelete_Normal", "ImgBtnWiFiDirectProfileDelete_Normal", false},
    {"WiFiDirectProfileForm", "ImgBtnDelete_Down", "ImgBtnWiFiDirectProfileDelete_Down", false},
    {"WiFiDirectProfileForm", "ImgBtnDelete_Disabled", "ImgBtnWiFiDirectProfileDelete_Disabled", false},
    {"WiFiDirectProfileForm", "ImgBtnDetail_Normal", "ImgBtnWiFiDirectProfileDetail_Normal", false},
    {"WiFiDirectProfileForm", "ImgBtnDetail_Down", "ImgBtnWiFiDirectProfileDetail_Down", false},
    {"WiFiDirectProfileForm", "ImgBtnDetail_Disabled", "ImgBtnWiFiDirectProfileDetail_Disabled", false},
    {"WiFiDirectProfileForm", "ImgBtnActivate_Normal", "ImgBtnWiFiDirectProfileActivate_Normal", false},
    {"WiFiDirectProfileForm", "ImgBtnActivate_Down", "ImgBtnWiFiDirectProfileActivate_Down", false},
    {"WiFiDirectProfileForm", "ImgBtnActivate_Disabled", "ImgBtnWiFiDirectProfileActivate_Disabled", false},
    {"WiFiDirectMediaSharingForm", "ImgBackground", "ImgWiFiDirectMediaSharingForm", false},
    {"WiFiDirectMediaSharingForm", "ImgBtnBrowser_Normal", "ImgBtnBrowser_Normal", false},
    {"WiFiDirectMediaSharingForm", "ImgBtnBrowser_Down", "ImgBtnBrowser_Down", false},
    {"WiFiDirectMediaSharingForm", "ImgBtnSharingMedia_Normal", "ImgBtnSharingMedia_Normal", false},
    {"WiFiDirectMediaSharingForm", "ImgBtnSharingMedia_Down", "ImgBtnSharingMedia_Down", false},
    {"WiFiDirectMediaSharingForm", "ImgBtnSharingMedia_Disabled", "ImgBtnSharingMedia_Disabled", false},
    {"WiFiDirectMediaSharingForm", "ImgBtnMediaSharingStart_Normal", "ImgBtnMediaSharingStart_Normal", false},
    {"WiFiDirectMediaSharingForm", "ImgBtnMediaSharingStart_Down", "ImgBtnMediaSharingStart_Down", false},
    {"WiFiDirectMediaSharingForm", "ImgBtnMediaSharingStart_Disabled", "ImgBtnMediaSharingStart_Disabled", false},
    {"WiFiDirectMediaSharingForm", "ImgBtnMediaSharingReStart_Normal", "ImgBtnMediaSharingReStart_Normal", false},
    {"WiFiDirectMediaSharingForm", "ImgBtnMediaSharingReStart_Down", "ImgBtnMediaSharingReStart_Down", false},
    {"WiFiDirectMediaSharingForm", "ImgBtnMediaSharingReStart_Disabled", "ImgBtnMediaSharingReStart_Disabled", false},
    {"WiFiDirectMediaSharingForm", "ImgBtnMediaSharingStop_Normal", "ImgBtnMediaSharingStop_Normal", false},
    {"WiFiDirectMediaSharingForm", "ImgBtnMediaSharingStop_Down", "ImgBtnMediaSharingStop_Down", false},
    {"WiFiDirectMediaSharingForm", "ImgBtnMediaSharingStop_Disabled", "ImgBtnMediaSharingStop_Disabled", false},
    {"AboutForm", "ImgBackground", "ImgAboutFormBG", false},
    {"AboutForm", "ImgBtnClose_Normal", "ImgBtnAboutFormClose_Normal", false},
    {"AboutForm", "ImgBtnClose_Down", "ImgBtnAboutFormClose_Down", false},
    {"AboutForm", "ImgBtnCompanyLogo", "ImgQuenorWebSite", false},
    {"ExtendedAPForm", "ImgBackground", "ImgExtendedAPFormBG", false},
    {"ExtendedAPForm", "ImgBtnClose_Normal", "ImgBtnExtendedAPFormClose_Normal", false},
    {"ExtendedAPForm", "ImgBtnClose_Down", "ImgBtnExtendedAPFormClose_Down", false},
    {"ExtendedAPForm", "ImgBtnConfig_Normal", "ImgBtnExtendedAPConfig_Normal", false},
    {"ExtendedAPForm", "ImgBtnConfig_Down", "ImgBtnExtendedAPConfig_Down", false},
    {"ExtendedAPForm", "ImgBtnConfig_Disabled", "ImgBtnExtendedAPConfig_Disabled", false},
    {"ExtendedAPForm", "ImgBtnMacTable_Normal", "ImgBtnExtendedAPMacTable_Normal", false},
    {"ExtendedAPForm", "ImgBtnMacTable_Down", "ImgBtnExtendedAPMacTable_Down", false},
    {"ExtendedAPForm", "ImgBtnMacTable_Disabled", "ImgBtnExtendedAPMacTable_Disabled", false},
    {"TrayIcon", "ImgTrayIcon_NoExist", "ImgTrayIconNoExist", false},
    {"TrayIcon", "ImgTrayIcon_Lost", "ImgTrayIconLost", false},
    {"TrayIcon", "ImgTrayIcon_Weak", "ImgTrayIconWeak", false},
    {"TrayIcon", "ImgTrayIcon_Normal", "ImgTrayIconNormal", false},
    {"TrayIcon", "ImgTrayIcon_Good", "ImgTrayIconGood", false},
    {"TrayIcon", "ImgTrayIcon_WepError", "ImgTrayIconWepError", false},
    {"AuthenStatusForm", "ImgBackground", "ImgAuthenStatusForm", false},
    {"MessageBox", "Img_Icon", "ImgMessageBoxIcon", false},
    {"ProgressMsgBox", "ImgBackground", "ImgProgressMsgBox", false},
    {"ProgressMsgBox", "ImgProgressBar", "ImgProgressBar", false},
    {"ProgressMsgBox", "ImgProgressBarBack", "ImgProgressBarBack", false},
    {"ProgressMsgBox", "ImgBtnProgCancel_Normal", "ImgBtnProgCancel_Normal", false},
    {"ProgressMsgBox", "ImgBtnProgCancel_Down", "ImgBtnProgCancel_Down", false},
    {"ProgressMsgBox", "ImgSG01", "ImgSG01", false},
    {"ProgressMsgBox", "ImgSG02", "ImgSG02", false},
    {"ProgressMsgBox", "ImgSG03", "ImgSG03", false},
    {"ProgressMsgBox", "ImgSG04", "ImgSG04", false},
    {"ProgressMsgBox", "ImgSG05", "ImgSG05", false},
    {"ProgressMsgBox", "ImgSG06", "ImgSG06", false},
    {"ProgressMsgBox", "ImgSG07", "ImgSG07", false},
    {"ProgressMsgBox", "ImgSG08", "ImgSG08", false},
    {"ProgressMsgBox", "ImgSG09", "ImgSG09", false},
    {"ProgressMsgBox", "ImgSG10", "ImgSG10", false},
    {"HotSpot", "ImgBtnHotSpot_Normal", "ImgBtnHotSpot_Normal", false},
    {"HotSpot", "ImgBtnHotSpot_Down", "ImgBtnHotSpot_Down", false},
    {"HotSpot", "ImgBtnHotSpot_Disabled", "ImgBtnHotSpot_Disabled", false},
    {"HotSpot", "ImgBtnHotSpotAddProfile_Normal", "ImgBtnHotSpotAddProfile_Normal", false},
    {"HotSpot", "ImgBtnHotSpotAddProfile_Down", "ImgBtnHotSpotAddProfile_Down", false},
    {"HotSpot", "ImgBtnHotSpotAddProfile_Disabled", "ImgBtnHotSpotAddProfile_Disabled", false},
    {"HotSpot", "ImgBtnHotSpotAddCredential_Normal", "ImgBtnHotSpotAddCredential_Normal", false},
    {"HotSpot", "ImgBtnHotSpotAddCredential_Down", "ImgBtnHotSpotAddCredential_Down", false},
    {"HotSpot", "ImgBtnHotSpotAddCredential_Disabled", "ImgBtnHotSpotAddCredential_Disabled", false},
};

// Looked for directly in m_strFolder, which is the program's own folder unless the constructor was
// given another.
constexpr const char *kSkinFileName = "QnSkin.ini";
// A text resource with one picture per line: name, kind, then width and height if known, parted by
// blanks. A line such as "ImgSG01 BMP 47 47" gives a bitmap of 47 by 47; a line starting with # is
// skipped.
constexpr const char *kManifestPath = ":/skin/pictures.txt";

// Makes the folder ready for a file name to be appended: "C:/App" becomes "C:/App/", while
// "C:/App/" and a folder ending in a backslash stay as they are. An empty folder stays empty; a
// slash added there would turn a relative name into one at the root.
std::string WithTrailingSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

// The manifest of the built-in pictures: name to kind and size.
struct ManifestEntry {
    // Has no default, so an entry is created with a kind; ReadPictureManifest replaces it once the
    // kind field is recognised.
    TGraphicKind kind;
    int width = 0; // 0 when the manifest does not say
    int height = 0;
};

// The next field of a manifest line, blanks around it skipped.
std::string_view NextField(std::string_view &line)
{
    // The carriage return counts as a blank, so a manifest with Windows line ends does not carry
    // it into the last field.
    const size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        // Emptied so that further calls on a line of nothing but blanks keep returning an empty
        // field.
        line = {};
        return {};
    }
    line.remove_prefix(start);
    // The last field has no blank after it and the search returns npos; the minimum turns that
    // into the rest of the line.
    const size_t end = std::min(line.find_first_of(" \t\r"), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

// Returns 0 for whatever is not a whole positive number, and 0 is also how an entry says that the
// size is unknown. "47" gives 47; "47px" gives 0 because the scan stops before the end; an empty
// field, "-3" and a number too large for int give 0 as well.
int PositiveNumber(std::string_view field)
{
    int value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size() && value > 0 ? value : 0;
}

// Returns the built-in pictures by name. A line that lacks a kind or has an unknown one is left
// out, so LoadEmbeddedPictures treats that picture as absent. The comparator std::less<> lets the
// map be searched with a character pointer without building a std::string.
std::map<std::string, ManifestEntry, std::less<>> ReadPictureManifest()
{
    std::map<std::string, ManifestEntry, std::less<>> entries;
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadFileBytes(kManifestPath);
    } catch (const std::exception &) {
        // Without a manifest the map is empty: the form still comes up, each picture is logged as
        // not built in, and only a skin file can then fill the images.
        return entries;
    }
    std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    while (!text.empty()) {
        // The last line may lack its line feed; the end is then the end of the text.
        const size_t eol = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, eol);
        // Steps over the line feed too, but never past the end: for a last line of 5 characters
        // without one, eol + 1 is 6 and is cut to 5. Removing more than the view holds would be
        // undefined behaviour.
        text.remove_prefix(std::min(eol + 1, text.size()));
        // The # marks a comment only as the very first character of the line.
        if (line.empty() || line[0] == '#')
            continue;
        const std::string_view name = NextField(line);
        const std::string_view kind = NextField(line);
        // Catches lines of blanks and lines with just a name. Without a kind the bytes could not
        // be given to the right decoder.
        if (kind.empty())
            continue;
        // The kind given here is a placeholder until the comparisons below settle it; they match
        // upper case exactly, so "png" would drop the line.
        ManifestEntry entry{TGraphicKind::Bitmap};
        if (kind == "JPEG")
            entry.kind = TGraphicKind::Jpeg;
        else if (kind == "PNG")
            entry.kind = TGraphicKind::Png;
        else if (kind == "BMP")
            entry.kind = TGraphicKind::Bitmap;
        else if (kind == "ICO")
            entry.kind = TGraphicKind::Icon;
        else
            continue;
        const int width = PositiveNumber(NextField(line));
        // The height is read only after a valid width, since after a bad one the next field could
        // not be trusted to be the height.
        const int height = width > 0 ? PositiveNumber(NextField(line)) : 0;
        // The size is taken as a pair or not at all. "ImgSG01 BMP 47" gives width 47 and height 0,
        // so both stay 0 in the entry and the picture is loaded without a known size.
        if (height > 0) {
            entry.width = width;
            entry.height = height;
        }
        // The name is copied into a string because the views end with the bytes of this function.
        // If a name occurs twice, the later line wins.
        entries.insert_or_assign(std::string(name), entry);
    }
    return entries;
}

// Gives UIStr something to refer to when there is no form; returning a local empty string by
// reference would leave the caller with a dangling one.
const std::string kNoText;

} // namespace

// The usual way in: language file and skin are looked for in the program's own folder. The work is
// done by the other constructor, which can be given any folder.
TFormResource::TFormResource(TComponent *AOwner) : TFormResource(AOwner, QnExeDir())
{}

// Builds the images, gives them the built-in pictures and loads the texts. The skin file is not
// read here but in FormCreate, so between the two the images show the built-in pictures without
// the skin's positions.
TFormResource::TFormResource(TComponent *AOwner, const std::string &programFolder)
    : TForm(AOwner), m_strFolder(WithTrailingSeparator(programFolder))
{
    Name = "FormResource";
    Caption = "FormResource";
    // Has to come before the pictures are loaded, which dereferences the members this call fills.
    BuildComponents();
    LoadEmbeddedPictures();
    // The texts are loaded with the form itself, so UIStr can serve them as soon as FormResource
    // points here, without waiting for FormCreate.
    m_UIStr.LoadLanguageFileFrom(m_strFolder);
    // Said once, by the table every window reads.
    if (!m_UIStr.m_strLanguageFileProblem.empty())
        DebugLog(1, "[QnUI] Language file %s %s: the shipped English texts stand in for what it lacks\n",
                 m_UIStr.m_strLanguageFile.c_str(), m_UIStr.m_strLanguageFileProblem.c_str());
    OnCreate = Method(this, &TFormResource::FormCreate);
}

TFormResource::~TFormResource()
{
    // Only the form that the global names clears it, so a second instance can come and go without
    // taking the texts and pictures from the windows. After the clearing, UIStr falls back to the
    // empty text.
    if (FormResource == this)
        FormResource = nullptr;
}

// Creates one component for each row of kStoredImages and puts it in the member the row names. The
// form owns them all and frees them, so the members need no deletion. Adding a picture to the list
// in SkinPictures.inc is enough for it to be created here, as long as the form has a member of
// that name and kind.
void TFormResource::BuildComponents()
{
    for (const StoredImageMember &m : kStoredImages) {
        TImage *image;
        if (m.button) {
            auto *button = new TQnImage(this);
            // Stored through the pointer of its own type, so the member stays a TQnImage * for the
            // windows; image then holds the same object as a TImage for the shared steps below.
            this->*m.button = button;
            image = button;
        } else {
            image = new TImage(this);
            this->*m.image = image;
        }
        image->Name = m.name;
        // Set before pictures arrive, so that each image takes the size of its own, whether
        // built-in or from the skin.
        image->AutoSize = true;
    }
}

// Gives each stored image its built-in picture. One that is not in the manifest or cannot be read
// is logged and skipped, and the loop goes on, so a single failure costs one picture and not the
// form.
void TFormResource::LoadEmbeddedPictures()
{
    // Comes before the first read from ":/skin/", which is the manifest's in the next step.
    QnInitSkinResources();
    const auto manifest = ReadPictureManifest();
    for (const StoredImageMember &m : kStoredImages) {
        // The manifest decides which pictures count as built in: without an entry the kind is
        // unknown, so the resource is not even looked for.
        auto entry = manifest.find(m.name);
        if (entry == manifest.end()) {
            DebugLog(1, "[QnUI] TFormResource: no built-in picture %s\n", m.name);
            continue;
        }
        TImage *image = MemberImage(*this, m);
        try {
            // Decoded when a window first needs the pixels, from where the
            // program holds them when they are stored as they are; with the
            // manifest's size they are not even touched before that.
            const ManifestEntry &e = entry->second;
            // The resource carries the bare picture name without an extension, for example
            // ":/skin/ImgSG01"; its format comes from the manifest's kind.
            const std::string path = std::string(":/skin/") + m.name;
            // Starts as null, so that the second test below can tell by the pointer alone whether
            // the bytes were found in place.
            const uint8_t *data = nullptr;
            size_t size = 0;
            // There are three cases. Bytes held in place with a known size are registered with
            // that size; bytes in place without one are registered as they are; otherwise the
            // resource is read into a shared buffer, which gives the bytes an owner until they are
            // decoded. A width above 0 is test enough for the size, since the manifest reader sets
            // width and height together.
            if (BuiltInResourceData(path, data, size) && e.width > 0)
                image->Picture->LoadDeferred(e.kind, data, size, e.width, e.height);
            else if (data)
                image->Picture->LoadDeferred(e.kind, data, size);
            else
                image->Picture->LoadDeferred(e.kind, std::make_shared<const std::vector<uint8_t>>(ReadFileBytes(path)));
        } catch (const std::exception &e) {
            // The image keeps its empty picture. A skin file that names this picture can still
            // fill it later in LoadSkin.
            DebugLog(1, "[QnUI] TFormResource: built-in picture %s: %s\n", m.name, e.what());
        }
    }
}

// Searches the table from the start and compares names exactly, upper and lower case included. An
// unknown name gives null, which LoadSkinImage and SetSkinImagePos accept and ignore, so a wrong
// name in kSkinKeys has no effect instead of stopping the load.
TImage *TFormResource::StoredImage(std::string_view name) const
{
    for (const StoredImageMember &m : kStoredImages)
        if (name == m.name)
            return MemberImage(*this, m);
    return nullptr;
}

void TFormResource::FormCreate(TObject *Sender)
{
    // First, so that the icon below is made from the skin's tray picture when there is one, and
    // from the built-in one otherwise.
    LoadSkin();
    // The program's icon in task bars and window switchers is the skin's tray picture.
    if (ImgTrayIconNormal && ImgTrayIconNormal->Picture->Graphic && !ImgTrayIconNormal->Picture->Graphic->Empty)
        Application->Icon = ImgTrayIconNormal->Picture->GetIcon();
}

// Applies QnSkin.ini on top of the built-in pictures by walking kSkinKeys in table order. Order
// decides where two keys reach one picture: ImgBtnBrowser_Normal is named under AdvancedForm and
// again under WiFiDirectMediaSharingForm, so if the file sets both, the second one stays.
void TFormResource::LoadSkin()
{
    TIniFile ini(m_strFolder + kSkinFileName);
    for (const SkinKey &k : kSkinKeys) {
        TImage *image = StoredImage(k.image);
        // A row is either a position or a picture file. A position row uses the same image name as
        // the picture it places: SysBtnClosePos of MainForm moves ImgBtnMainFormClose_Normal.
        if (k.position) {
            // A missing position key reads as "0,0", so the image is put at the origin and does
            // not keep an earlier position.
            SetSkinImagePos(image, ini.ReadString(k.section, k.key, "0,0"));
            continue;
        }
        // For pictures a missing key and an empty value mean the same: the built-in picture stays.
        // Without the test below, the path would be that of the folder itself.
        const std::string value = ini.ReadString(k.section, k.key, "");
        if (value.empty())
            continue;
        // Skin files may name subfolders with backslashes.
        LoadSkinImage(image, QnNativePath(m_strFolder + value));
    }
}

// Replaces a picture from a file, if there is an image to fill and the file exists; otherwise the
// image keeps what it has. A skin that names a file it does not bring thus falls back to the
// built-in picture.
void TFormResource::LoadSkinImage(TImage *image, const std::string &path)
{
    if (!image || path.empty() || !QnFileExists(path.c_str()))
        return;
    image->Picture->LoadFromFile(path);
}

// Stores the position on the resource form's own image. The value "375,8" gives Left 375 and Top
// 8. The result of the parse is not needed, because a value that cannot be read already comes back
// as 0 and 0.
void TFormResource::SetSkinImagePos(TImage *image, const std::string &value)
{
    if (!image)
        return;
    int left = 0, top = 0;
    ParseSkinPosition(value, left, top);
    image->Left = left;
    image->Top = top;
}

// Together with SkinKeyAt this lets other code walk the key table, which is otherwise private to
// this source. The cast gives callers an int to count with, where std::size gives an unsigned
// type.
int TFormResource::SkinKeyCount()
{
    return static_cast<int>(std::size(kSkinKeys));
}

// The index has to be from 0 to SkinKeyCount() - 1; it is not checked, and a reference leaves no
// way to answer "none". The row belongs to a constant table and stays valid for the whole run.
const TFormResource::SkinKey &TFormResource::SkinKeyAt(int index)
{
    return kSkinKeys[index];
}

// Counts the rows that the two kinds of macro in SkinPictures.inc produce, so plain pictures and
// button pictures are both included.
int TFormResource::StoredImageCount()
{
    return static_cast<int>(std::size(kStoredImages));
}

// Answers null outside the table, so a caller can also walk the names until null comes. The order
// is that of SkinPictures.inc, and the names are the ones StoredImage accepts.
const char *TFormResource::StoredImageName(int index)
{
    return index >= 0 && index < StoredImageCount() ? kStoredImages[index].name : nullptr;
}

// Can be called at any time: before the resource form is set and after it is gone, the answer is
// the empty text and not a failure. Controls captioned that early stay blank, so windows that show
// texts have to be built after FormResource is set.
const std::string &UIStr(TUIStrId id)
{
    return FormResource ? FormResource->m_UIStr[id] : kNoText;
}

// Reads "left,top" and reports whether both numbers were there. Each scan takes its part off the
// front of value, which is a copy, so the caller's text is untouched. Whatever follows the second
// number is not looked at: "1,0,0" gives 1 and 0.
bool ParseSkinPosition(std::string_view value, int &left, int &top)
{
    // The numbers are collected here first, so that a half-read value does not reach the caller:
    // "12" has no comma and gives 0 and 0, not 12 and 0.
    int x = 0, y = 0;
    if (qnui::ScanSkinInt(value, x) && qnui::ScanSkinComma(value) && qnui::ScanSkinInt(value, y)) {
        left = x;
        top = y;
        return true;
    }
    // Both outputs are set on failure too, so a caller may ignore the result and use them.
    left = 0;
    top = 0;
    return false;
}
