/*
 * Lets the user pick a folder and a friendly name and start, restart or stop the media server
 * through QNWLAPI. FormShow fills the two fields from the stored settings, and SettingsTaken
 * checks them before a start or a restart goes ahead. Start and Cancel do not judge the outcome
 * themselves: they arm TimerCheckStatus, whose single tick reads the service state and sets the
 * buttons and the status text. Changing a field therefore has no effect on the server until Start
 * or Restart is pressed.
 */
#include "direct/WiFiDirectMediaSharingForm.h"

#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/NetLookups.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectSettingPages.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/IniFiles.h"
#include "platform/win32/Paths.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

TFormWiFiDirectMediaSharing *FormWiFiDirectMediaSharing = nullptr;

namespace {

namespace fs = std::filesystem;

// The friendly name's bytes; the library's buffer adds a terminator.
constexpr int kMaxNameBytes = 63;

// Texts stand on the skin's background.
TLabel *NewSkinLabel(TFormWiFiDirectMediaSharing *owner, const char *name, int left, int top)
{
    TLabel *label = NewLabel(owner, name, left, top, 120, 13);
    label->Transparent = true;
    return label;
}

bool IsFolder(const std::string &path)
{
    // The error_code overload keeps is_directory from throwing on a path that cannot be read; such
    // a path simply counts as no folder.
    std::error_code ec;
    return !path.empty() && fs::is_directory(QnNativePath(path), ec);
}

// The folder exists, is a folder and belongs to this user: nothing else is shared.
bool OwnFolder(const std::string &path)
{
    // stat follows symbolic links, so a link passes when the folder it points to belongs to the
    // user. Empty and missing paths fail. FormShow uses the weaker IsFolder, so a folder owned by
    // someone else can appear in the field and still be refused on Start.
    struct stat st {};
    return !path.empty() && ::stat(QnNativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid();
}

// Service states of the service manager.
constexpr int kStopped = 1, kStartPending = 2, kStopPending = 3, kRunning = 4;

} // namespace

TFormWiFiDirectMediaSharing::TFormWiFiDirectMediaSharing(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWiFiDirectMediaSharing";
    ClientWidth = 400;
    ClientHeight = 218;

    lblServiceStatusText = NewSkinLabel(this, "lblServiceStatusText", 16, 56);
    lblServiceStatus = NewSkinLabel(this, "lblServiceStatus", 140, 56);
    lblServerName = NewSkinLabel(this, "lblServerName", 16, 86);
    editServerName = NewEdit(this, "editServerName", 140, 82, 180);
    // Both limits are needed: 32 characters of two bytes each make 64 bytes, one more than
    // kMaxNameBytes allows.
    editServerName->MaxLength = 32;
    // The library takes the name in 64 bytes with its terminator.
    editServerName->MaxBytes = kMaxNameBytes;
    lblSharingFolder = NewSkinLabel(this, "lblSharingFolder", 16, 116);
    editSharingFolder = NewEdit(this, "editSharingFolder", 140, 112, 180);
    editSharingFolder->ReadOnly = true;
    // The size of its pictures, beside the folder field.
    BtnSharingFolderBrowse = NewImageButton(this, "BtnSharingFolderBrowse", 326, 110, 48, 26, gsPushButton);
    BtnSharingFolderBrowse->OnClick = Method(this, &TFormWiFiDirectMediaSharing::BtnSharingFolderBrowseClick);

    BtnMediaSharingStart = NewImageButton(this, "BtnMediaSharingStart", 300, 186, 24, 26, gsPushButton);
    BtnMediaSharingReStart = NewImageButton(this, "BtnMediaSharingReStart", 326, 186, 24, 26, gsPushButton);
    BtnMediaSharingCancel = NewImageButton(this, "BtnMediaSharingCancel", 352, 186, 24, 26, gsPushButton);
    BtnMediaSharingStart->OnClick = Method(this, &TFormWiFiDirectMediaSharing::BtnMediaSharingStartClick);
    BtnMediaSharingStart->Default = true;
    BtnMediaSharingReStart->OnClick = Method(this, &TFormWiFiDirectMediaSharing::BtnMediaSharingReStartClick);
    BtnMediaSharingCancel->OnClick = Method(this, &TFormWiFiDirectMediaSharing::BtnMediaSharingCancelClick);
    // Stopping or restarting the server drops the devices it serves.
    BtnMediaSharingReStart->NeverFirstFocus = true;
    BtnMediaSharingCancel->NeverFirstFocus = true;
    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormWiFiDirectMediaSharing::SysBtnCloseClick);
    MarkCloseButton(SysBtnClose);

    // Enabled in the form: one status update after creation.
    TimerCheckStatus =
        NewTimer(this, "TimerCheckStatus", 1000, Method(this, &TFormWiFiDirectMediaSharing::TimerCheckStatusTimer));
    TimerCheckStatus->Enabled = true;

    OnCreate = Method(this, &TFormWiFiDirectMediaSharing::FormCreate);
    OnShow = Method(this, &TFormWiFiDirectMediaSharing::FormShow);
}

TFormWiFiDirectMediaSharing::~TFormWiFiDirectMediaSharing()
{
    // FormWiFiDirect may be null here, so it is tested before its flag is set.
    if (FormWiFiDirect)
        FormWiFiDirect->m_bMainFormClosing = 1;
    ForgetInstance(FormWiFiDirectMediaSharing, this);
}

void TFormWiFiDirectMediaSharing::FormCreate(TObject *Sender)
{
    m_strFolderPath.clear();
    // Without FormResource the window gets no pictures, but the texts and positions below are
    // still set.
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgWiFiDirectMediaSharingForm, SysBtnClose, r.ImgBtnWiFiDirectProfileFormClose_Normal,
                        r.ImgBtnWiFiDirectProfileFormClose_Down);
        SetImagePictures(BtnMediaSharingStart, r.ImgBtnMediaSharingStart_Normal, r.ImgBtnMediaSharingStart_Down,
                         r.ImgBtnMediaSharingStart_Disabled);
        SetImagePictures(BtnMediaSharingReStart, r.ImgBtnMediaSharingReStart_Normal, r.ImgBtnMediaSharingReStart_Down,
                         r.ImgBtnMediaSharingReStart_Disabled);
        SetImagePictures(BtnMediaSharingCancel, r.ImgBtnMediaSharingStop_Normal, r.ImgBtnMediaSharingStop_Down,
                         r.ImgBtnMediaSharingStop_Disabled);
        SetImagePictures(BtnSharingFolderBrowse, r.ImgBtnSharingMedia_Normal, r.ImgBtnSharingMedia_Down,
                         r.ImgBtnSharingMedia_Disabled);
    }
    BtnSharingFolderBrowse->Hint = UIStr(STR_BROWSE);
    // The field above the folder takes the media server's friendly name.
    lblServerName->Caption = UIStr(STR_FRIENDLY_NAME);
    lblSharingFolder->Caption = UIStr(STR_WIFIDIRECT_SHARING_FOLDER);
    lblServiceStatusText->Caption = UIStr(STR_SERVICE_STATUS);
    // Stays blank until the first timer tick has read the service state.
    lblServiceStatus->Caption = "";
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    BtnMediaSharingStart->Hint = UIStr(STR_MEDIASHARING_START);
    BtnMediaSharingReStart->Hint = UIStr(STR_MEDIASHARING_RESTART);
    BtnMediaSharingCancel->Hint = UIStr(STR_MEDIASHARING_STOP);
    // This window takes its button positions from the section named after the settings form, not
    // from one of its own. A new position key for this window has to go into that section.
    const char *const section = "WiFiDirectSettingForm";
    PlaceFromSkin(BtnSharingFolderBrowse, section, "BtnSharingFolderBrowsePos");
    PlaceFromSkin(BtnMediaSharingStart, section, "BtnMediaSharingStartPos");
    PlaceFromSkin(BtnMediaSharingReStart, section, "BtnMediaSharingReStartPos");
    PlaceFromSkin(BtnMediaSharingCancel, section, "BtnMediaSharingCancelPos");
    editSharingFolder->ReadOnly = true;
    lblCaptionText->Caption = UIStr(STR_WIFIDIRECT_MEDIA_SHARING);
    // The base class's step comes last, when pictures, captions and positions are already in
    // place.
    TFormBase::FormCreate(Sender);
}

std::string TFormWiFiDirectMediaSharing::DefaultFolder()
{
    // USERPROFILE wins over HOME, and an empty USERPROFILE counts as unset. With HOME=/home/user
    // the result is /home/user/Documents/Media Sharing if Documents exists there, otherwise
    // /home/user/Media Sharing. The folder is only named here; FormShow creates it.
    const char *profile = std::getenv("USERPROFILE");
    if (!profile || !*profile)
        profile = std::getenv("HOME");
    std::string base = profile ? std::string(profile).substr(0, 255) : std::string();
    return IsFolder(base + "/Documents") ? base + "/Documents/Media Sharing" : base + "/Media Sharing";
}

void TFormWiFiDirectMediaSharing::FormShow(TObject *Sender)
{
    // The stored folder is used only if it still exists, so a folder deleted since the last run
    // falls back to the default.
    std::string folder = TIniFile(QnExeDir() + kMediaServerIniName).ReadString("Device", "SharedFolder", "");
    if (folder.empty() || !IsFolder(folder))
        folder = DefaultFolder();
    if (!IsFolder(folder)) {
        std::error_code ec;
        // create_directory makes one level only. That is enough for the Documents case, because
        // DefaultFolder names Documents only when it exists. A failure is just logged and the path
        // still goes into the field; SettingsTaken then refuses it on Start if the folder is still
        // missing.
        fs::create_directory(QnNativePath(folder), ec);
        if (ec)
            DebugLog(1, "[QnUI] media sharing: %s not made: %s\n", folder.c_str(), ec.message().c_str());
    }
    editSharingFolder->Text = folder;
    // The settings are read again before the name is taken from QNWLAPI, so the call must stay
    // ahead of the next line.
    QNWLAPI.ReadMediaServerSettings();
    editServerName->Text = QNWLAPI.strMediaServerFriendlyName;
    // The timer switches itself off at each tick, so every showing has to arm it again to refresh
    // the status.
    if (!TimerCheckStatus->Enabled)
        TimerCheckStatus->Enabled = true;
}

void TFormWiFiDirectMediaSharing::SysBtnCloseClick(TObject *Sender)
{
    Close();
}

void TFormWiFiDirectMediaSharing::BtnSharingFolderBrowseClick(TObject *Sender)
{
    // The chosen file's folder is shared.
    TOpenDialog dialog(this);
    dialog.Title = UIStr(STR_WIFIDIRECT_SELECT_SHARING_FOLDER);
    dialog.InitialDir = editSharingFolder->Text;
    // A cancelled dialog leaves the field as it was.
    if (!dialog.Execute()) {
        DebugLog(1, "[QnUI] media sharing: no folder chosen\n");
        return;
    }
    const std::string chosen = dialog.FileName;
    std::error_code ec;
    // A chosen folder is kept as it is, while a file loses its last part: /home/user/Music/a.mp3
    // gives /home/user/Music.
    editSharingFolder->Text = fs::is_directory(chosen, ec) ? chosen : fs::path(chosen).parent_path().string();
}

// Checks run in the order folder, name, path length, and the first failure shows its message and
// ends the method. The outputs are written along the way, so after false the folder still holds
// the field's text. The name's length is not tested here; the edit's MaxBytes limits it.
bool TFormWiFiDirectMediaSharing::SettingsTaken(std::string &folder, std::string &name)
{
    folder = editSharingFolder->Text;
    if (folder.empty() || !OwnFolder(folder)) {
        ShowMessageBox(UIStr(STR_WIFIDIRECT_SELECT_SHARING_FOLDER), 0);
        return false;
    }
    name = editServerName->Text;
    if (name.empty()) {
        ShowMessageBox(UIStr(STR_WIFIDIRECT_SERVER_FRIENDLY_NAME_REQUIRED), 0);
        return false;
    }
    // Must match the folder buffer in BtnMediaSharingStartClick. A path of 255 bytes passes and
    // fills the 256 bytes together with its terminator; one of 256 bytes is refused rather than
    // cut to a different folder.
    constexpr size_t kFolderField = 256;
    if (folder.size() >= kFolderField) {
        ShowMessageBox("The folder's path is longer than the " + std::to_string(kFolderField - 1) +
                           " bytes the media server takes. Please choose a folder with a shorter path.",
                       0);
        return false;
    }
    return true;
}

void TFormWiFiDirectMediaSharing::BtnMediaSharingStartClick(TObject *Sender)
{
    std::string server;
    // The folder goes straight into m_strFolderPath, so that member follows the field even when
    // the check refuses the start.
    if (!SettingsTaken(m_strFolderPath, server))
        return;
    char folder[256] = {};
    char name[kMaxNameBytes + 1] = {};
    qn::CopyToField(name, sizeof name, server);
    qn::CopyToField(folder, sizeof folder, m_strFolderPath);
    DebugLog(3, "[QnUI] media sharing: name %d, folder %d, start %d, automatic %d\n",
             QnCall(QNWLAPI.QNWL_SetMediaServerFriendlyName, name), QnCall(QNWLAPI.QNWL_StartAndSetMediaFolder, folder),
             QnCall(QNWLAPI.QNWL_StartMediaServer), QnCall(QNWLAPI.QNWL_SetMediaServerStartupType, TRUE));
    if (!TimerCheckStatus->Enabled)
        TimerCheckStatus->Enabled = true;
}

void TFormWiFiDirectMediaSharing::BtnMediaSharingCancelClick(TObject *Sender)
{
    // The results go into variables so that the stop is made before the startup type changes.
    // Manual startup undoes the automatic one that Start sets.
    const int stop = QnCall(QNWLAPI.QNWL_StopMediaServer);
    const int manual = QnCall(QNWLAPI.QNWL_SetMediaServerStartupType, FALSE);
    DebugLog(3, "[QnUI] media sharing: stop %d, manual %d\n", stop, manual);
    if (!TimerCheckStatus->Enabled)
        TimerCheckStatus->Enabled = true;
}

void TFormWiFiDirectMediaSharing::BtnMediaSharingReStartClick(TObject *Sender)
{
    // What the new start would refuse is said before the running service is stopped.
    std::string folder, name;
    // Local strings are used, so a refused restart leaves m_strFolderPath and the running service
    // untouched.
    if (!SettingsTaken(folder, name))
        return;
    BtnMediaSharingCancelClick(Sender);
    // Gives the service a second to stop before it is started again; nothing here checks that it
    // has. The start then reads and checks the fields once more and sets the startup type back to
    // automatic.
    DelayMs(1000);
    BtnMediaSharingStartClick(Sender);
}

void TFormWiFiDirectMediaSharing::TimerCheckStatusTimer(TObject *Sender)
{
    // Makes the timer fire once per arming: the state is sampled about a second after a show,
    // start or stop and is not followed further.
    TimerCheckStatus->Enabled = false;
    const int state = GetServiceStatus(QNWLAPI.strMediaServerName.c_str());
    // A pending state counts as the state it leads to, because no later tick will correct the
    // display: 3 is shown as stopped and 2 as started. Start is enabled exactly when Cancel and
    // Restart are not.
    if (state == kStopped || state == kStopPending) {
        BtnMediaSharingCancel->Enabled = false;
        BtnMediaSharingReStart->Enabled = false;
        BtnMediaSharingStart->Enabled = true;
        lblServiceStatus->Caption = UIStr(STR_SERVICE_STOP);
    } else if (state == kStartPending || state == kRunning) {
        BtnMediaSharingCancel->Enabled = true;
        BtnMediaSharingReStart->Enabled = true;
        BtnMediaSharingStart->Enabled = false;
        lblServiceStatus->Caption = UIStr(STR_SERVICE_START);
    } else {
        // Any other answer leaves the buttons and the status text as they were and is only logged.
        DebugLog(3, "[QnUI] media sharing: service state %d\n", state);
    }
}
