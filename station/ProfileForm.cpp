/*
 * Runs the window that lists the stored wireless profiles and lets the user add, edit, delete,
 * import, export and activate them. RefreshProfileList reads the store into m_pProfileList, and
 * FillProfileList shows it row for row, with list items that point into that vector, so the two
 * have to be rebuilt together. m_strProfile names the profile taken as active and m_bActiveProfile
 * tells whether a connection was started with it; a timer compares both with the library's state
 * and moves the connection mark. Activating goes from the button through ActiveProfile to
 * SetOidFromReg, which hands the main window an action to carry out. The row a button works on
 * comes from ActionRow.
 */
#include "station/ProfileForm.h"

#include "core/BssidRepository.h"
#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Records.h"
#include "core/Text.h"
#include "platform/win32/Files.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Time.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "ui/LabelFit.h"
#include "ui/MainWindow.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

TFormProfile *FormProfile = nullptr;

namespace {

// Images of ImageProfileList.
constexpr int kImgConnected = 0;
constexpr int kImgNotConnected = 1;
constexpr int kImgKey = 2;
constexpr int kImgAdhoc = 5;
constexpr int kImgAccessPoint = 6;
// LoadImageList adds the pictures by rising number, so the indexes above are the numbers at the
// end of the picture names, here 0 to 6.
constexpr int kProfileListImages = 7;

// Why the library could not export to or import from `path`, when it said:
// the file itself, or another file it needed (the key exports are sealed
// with). Empty when it said nothing.
std::string FileFailure(const std::string &path)
{
    // The error is the last one the library recorded, whichever call caused it. Callers therefore
    // run QnClearLastFileError before the library call, or an older failure would be reported as
    // this one.
    const QnFileError e = QnLastFileError();
    if (e.path.empty())
        return {};
    // The recorded path is compared with the native form of `path`. A match needs no file name in
    // the answer, because the callers put the path into their message themselves.
    if (e.path == QnNativePath(path))
        return e.reason;
    return e.path + " cannot be used (" + e.reason + ")";
}

// Texts of the record's encryption codes (0..11). The authentication is
// named as the editor chooses it.
constexpr int kNoText = -1;
// The position is the encryption code: 4 gives STR_TKIP and 6 gives STR_AES. Codes marked kNoText
// show an empty label.
constexpr int kEncryTexts[12] = {STR_WEP, STR_NONE, kNoText, kNoText,  STR_TKIP,     kNoText,
                                 STR_AES, kNoText,  kNoText, STR_SMS4, STR_TKIP_MFP, STR_AES_MFP};

std::string TextOf(const int *table, size_t size, LONG code)
{
    // The sign is tested before the cast, since a negative code would turn into a huge size_t. A
    // code outside the table takes entry 0: with the 12 encryption texts, 12 or -1 reads as
    // STR_WEP, while 2 is inside and gives an empty text.
    const int id = code >= 0 && static_cast<size_t>(code) < size ? table[code] : table[0];
    return id == kNoText ? std::string() : UIStr(static_cast<TUIStrId>(id));
}

std::string ActiveProfileName(const std::string &preset = {})
{
    // The buffer is filled with `preset` before the call, so a call that writes nothing gives the
    // preset back instead of an empty name. RefreshProfileList uses this to keep the name it had.
    char name[128] = {};
    qn::CopyToField(name, preset);
    QnCall(QNWLAPI.QNWL_ReadActiveProfileName, name);
    return std::string(qn::FieldText(name));
}

bool MayChangeProfiles()
{
    // Either right is enough: the user is an administrator, or the library lets standard users
    // change profiles.
    return QnCall(QNWLAPI.QNWL_DetectUserAdmin) != 0 || QnCall(QNWLAPI.QNWL_IsAllowStandardUserSetProfile) != 0;
}

bool SameNameIgnoringCase(const std::string &a, const std::string &b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string SsidOf(const WLANPROFILE &p)
{
    // An SSID is a counted run of up to 32 bytes without a closing zero, so the length is taken
    // from the record and cut at 32 to stay inside the field; a length of 40 still reads 32 bytes.
    return std::string(reinterpret_cast<const char *>(p.SSID.Ssid), std::min<ULONG>(p.SSID.SsidLength, 32));
}

void LoadImageList(TImageList *list, const char *prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        TPicture picture;
        try {
            // Picture i is read from the skin by prefix and number, for example
            // ":/skin/ImageProfileList_0". A picture that is missing or does not decode throws, is
            // logged, and the loop goes on, so the window opens all the same.
            const std::vector<uint8_t> bytes = ReadFileBytes(std::string(":/skin/") + prefix + std::to_string(i));
            picture.LoadFromData(TGraphicKind::Png, bytes.data(), bytes.size());
            list->Add(picture.Graphic);
        } catch (const std::exception &e) {
            DebugLog(1, "[QnUI] %s%d: %s\n", prefix, i, e.what());
        }
    }
}

} // namespace

TFormProfile::TFormProfile(TComponent *AOwner) : TFormBase(AOwner), m_ActivateProfile(std::make_unique<WLANPROFILE>())
{
    Name = "FormProfile";
    // The plain pointer refers to the record the unique_ptr owns. SetOidFromReg passes this
    // address on in its action, which is why the record belongs to the form and not to a call.
    m_pActivateProfile = m_ActivateProfile.get();

    BtnProfileAdd = NewImageButton(this, "BtnProfileAdd", 16, 186, 24, 26, gsPushButton);
    BtnProfileDelete = NewImageButton(this, "BtnProfileDelete", 42, 186, 24, 26, gsPushButton);
    BtnProfileEdit = NewImageButton(this, "BtnProfileEdit", 68, 186, 24, 26, gsPushButton);
    BtnProfileImport = NewImageButton(this, "BtnProfileImport", 94, 186, 24, 26, gsPushButton);
    BtnProfileExport = NewImageButton(this, "BtnProfileExport", 120, 186, 24, 26, gsPushButton);
    BtnProfileWPS = NewImageButton(this, "BtnProfileWPS", 146, 186, 24, 26, gsPushButton);
    BtnProfileActivate = NewImageButton(this, "BtnProfileActivate", 344, 172, 40, 40, gsPushButton);
    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormProfile::SysBtnCloseClick);
    MarkCloseButton(SysBtnClose);
    BtnProfileAdd->OnClick = Method(this, &TFormProfile::BtnProfileAddClick);
    BtnProfileDelete->OnClick = Method(this, &TFormProfile::BtnProfileDeleteClick);
    BtnProfileDelete->NeverFirstFocus = true;
    BtnProfileEdit->OnClick = Method(this, &TFormProfile::BtnProfileEditClick);
    BtnProfileImport->OnClick = Method(this, &TFormProfile::BtnProfileImportClick);
    BtnProfileExport->OnClick = Method(this, &TFormProfile::BtnProfileExportClick);
    BtnProfileWPS->OnClick = Method(this, &TFormProfile::BtnProfileWPSClick);
    BtnProfileActivate->OnClick = Method(this, &TFormProfile::BtnProfileActivateClick);
    // Activating another profile ends the link there is: never where the
    // window opens or a focus is handed.
    BtnProfileActivate->NeverFirstFocus = true;

    ImageProfileList = new TImageList(this);
    ImageProfileList->Name = "ImageProfileList";
    LoadImageList(ImageProfileList, "ImageProfileList_", kProfileListImages);

    // The columns fit beside the scroll bar a longer list shows.
    lvProfileList = NewReportList(this, "lvProfileList", 16, 40, 368, 82, {20, 80, 190, 25, 30});
    // The four headings belong to the four subitems FillProfileList adds, in the same order. The
    // item's own column comes before them and carries just the connection mark.
    SkinReportList(lvProfileList, ImageProfileList,
                   {UIStr(STR_PROFILE_NAME), UIStr(STR_SSID), UIStr(STR_AUTHENTICATION), UIStr(STR_NETWORK_TYPE)});
    lvProfileList->OnSelectItem = [this](TObject *s, TListItem *item, bool selected) {
        lvProfileListSelectItem(s, item, selected);
    };

    // The box ends left of the Activate button, which stands beside its corner.
    grpProfileInfo = NewInfoGroup(this, "grpProfileInfo", 16, 124, 324, 58, UIStr(STR_PROFILE_INFORMATION));
    // The labels are taken by reference to the member pointers, so one call both creates a caption
    // and value pair and stores it in the form.
    const auto row = [this](const InfoRow &r, TLabel *&caption, TLabel *&value) {
        NewInfoRow(this, grpProfileInfo, r, caption, value);
    };
    // Names are cut to their labels; the widest kind of authentication
    // ("WAPI Certificate") is read whole.
    row({"lblProfileNameText", "lblProfileName", UIStr(STR_PROFILE_NAME), 8, 18, 80, 90, 66}, lblProfileNameText,
        lblProfileName);
    row({"lblSSIDText", "lblSSID", UIStr(STR_SSID), 8, 36, 80, 90, 66}, lblSSIDText, lblSSID);
    row({"lblAuthenticationText", "lblAuthentication", UIStr(STR_AUTHENTICATION), 160, 18, 74, 236, 82},
        lblAuthenticationText, lblAuthentication);
    row({"lblEncryptionText", "lblEncryption", UIStr(STR_ENCRYPTION), 160, 36, 74, 236, 82}, lblEncryptionText,
        lblEncryption);

    SaveDialog = new TSaveDialog(this);
    SaveDialog->Name = "SaveDialog";
    SaveDialog->DefaultExt = "prof";
    // With ofOverwritePrompt the dialog itself asks before an existing file is chosen, so the
    // export code does not ask again.
    SaveDialog->Options = TOpenOptions{ofHideReadOnly, ofEnableSizing, ofOverwritePrompt};
    OpenDialog = new TOpenDialog(this);
    OpenDialog->Name = "OpenDialog";
    OpenDialog->DefaultExt = "prof";

    // Every 3000 ms the connection mark is compared with the link. Closing by the close button
    // stops the timer and FormShow starts it again.
    TimerProfile = NewTimer(this, "TimerProfile", 3000, Method(this, &TFormProfile::TimerProfileTimer));

    OnCreate = Method(this, &TFormProfile::FormCreate);
    OnShow = Method(this, &TFormProfile::FormShow);
}

TFormProfile::~TFormProfile()
{
    ForgetInstance(FormProfile, this);
}

void TFormProfile::FormCreate(TObject *Sender)
{
    // Without the resource form the buttons go without pictures, but captions, hints and rights
    // below are still set.
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgProfileFormBG, SysBtnClose, r.ImgBtnProfileFormClose_Normal,
                        r.ImgBtnProfileFormClose_Down);
        SetImagePictures(BtnProfileAdd, r.ImgBtnProfileAdd_Normal, r.ImgBtnProfileAdd_Down,
                         r.ImgBtnProfileAdd_Disabled);
        SetImagePictures(BtnProfileDelete, r.ImgBtnProfileDelete_Normal, r.ImgBtnProfileDelete_Down,
                         r.ImgBtnProfileDelete_Disabled);
        SetImagePictures(BtnProfileEdit, r.ImgBtnProfileEdit_Normal, r.ImgBtnProfileEdit_Down,
                         r.ImgBtnProfileEdit_Disabled);
        SetImagePictures(BtnProfileImport, r.ImgBtnProfileImport_Normal, r.ImgBtnProfileImport_Down,
                         r.ImgBtnProfileImport_Disabled);
        SetImagePictures(BtnProfileExport, r.ImgBtnProfileExport_Normal, r.ImgBtnProfileExport_Down,
                         r.ImgBtnProfileExport_Disabled);
        SetImagePictures(BtnProfileWPS, r.ImgBtnProfileWPS_Normal, r.ImgBtnProfileWPS_Down,
                         r.ImgBtnProfileWPS_Disabled);
        SetImagePictures(BtnProfileActivate, r.ImgBtnProfileActivate_Normal, r.ImgBtnProfileActivate_Down,
                         r.ImgBtnProfileActivate_Disabled);
    }
    TFormBase::FormCreate(Sender);
    lblCaptionText->Caption = UIStr(STR_PROFILE_LIST);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    BtnProfileAdd->Hint = UIStr(STR_BtnHintAdd);
    BtnProfileDelete->Hint = UIStr(STR_BtnHintDelete);
    BtnProfileEdit->Hint = UIStr(STR_BtnHintEdit);
    BtnProfileImport->Hint = UIStr(STR_BtnHintImport);
    BtnProfileExport->Hint = UIStr(STR_BtnHintExport);
    BtnProfileWPS->Hint = UIStr(STR_BtnHintWPS);
    BtnProfileActivate->Hint = UIStr(STR_BtnHintActivate);

    // Activate is left out on purpose of this list: a user who may not change profiles can still
    // connect with one. EnableEditing repeats the test at each refresh for the buttons it handles,
    // but not for WPS, whose state is set here.
    if (!MayChangeProfiles())
        for (TQnImage *button :
             {BtnProfileAdd, BtnProfileDelete, BtnProfileEdit, BtnProfileImport, BtnProfileExport, BtnProfileWPS})
            button->Enabled = false;
    TimerProfile->Enabled = true;
}

void TFormProfile::FormShow(TObject *Sender)
{
    TimerProfile->Enabled = true;
    // The store may have changed while the window was hidden, so the list is read anew at each
    // showing.
    RefreshProfileList();
}

void TFormProfile::SysBtnCloseClick(TObject *Sender)
{
    TimerProfile->Enabled = false;
    Close();
}

// ---------------------------------------------------------------------------
// The list

void TFormProfile::EnableEditing(bool any)
{
    // These four need a profile to work on. Add, Import and WPS also make sense with an empty list
    // and are not touched here.
    for (TQnImage *button : {BtnProfileDelete, BtnProfileEdit, BtnProfileActivate, BtnProfileExport})
        button->Enabled = any;
    // This has to follow the loop above, which may just have enabled Delete, Edit and Export:
    // missing rights win over a filled list. Activate stays as the loop left it.
    if (!MayChangeProfiles())
        for (TQnImage *button : {BtnProfileAdd, BtnProfileDelete, BtnProfileEdit, BtnProfileImport, BtnProfileExport})
            button->Enabled = false;
}

void TFormProfile::RefreshProfileList()
{
    // From here until FillProfileList has replaced the items, the Data pointers of the old rows
    // are stale and must not be followed.
    m_pProfileList.clear();
    m_strProfile = ActiveProfileName(m_strProfile);

    bool anyActive = false;
    for (const WLANPROFILE &p : qn::ReadStoredProfiles()) {
        _PROFILE_LIST_EX row;
        row.strProfileName = std::string(qn::FieldText(p.strProfileName));
        row.strProfileID = std::to_string(p.nProfileID);
        row.strSSID = SsidOf(p);
        // A profile counts as unsecured when it has both open authentication and no encryption.
        // Open authentication with WEP therefore still gets the key picture.
        row.bSecured = p.enumAuthenMode != Ndis802_11AuthModeOpen || p.enumEncryStatus != Ndis802_11WEPDisabled;
        row.nNetworkType = static_cast<ULONG>(p.enumNetworkType);
        // nActive is 1 for the active profile and -1 for the others. SetProfileItemStatus later
        // uses 0 for an active profile that is connected.
        row.nActive = SameNameIgnoringCase(row.strProfileName, m_strProfile) ? 1 : -1;
        anyActive = anyActive || row.nActive == 1;
        m_pProfileList.push_back(std::move(row));
    }
    // A remembered name that matches no stored profile is dropped, so that no later step looks for
    // it. With an empty list the name is kept.
    if (!m_pProfileList.empty() && !anyActive)
        m_strProfile.clear();
    // The buttons are set before the rows, because selecting a row at the end of FillProfileList
    // can switch Activate and Edit off again for that profile; the other order would undo this.
    EnableEditing(!m_pProfileList.empty());
    FillProfileList(m_pProfileList);
    // Whether the active profile is connected is known now: a connected one
    // never waits for the timer with the failure mark.
    UpdateConnectionMark();
}

void TFormProfile::FillProfileList(std::vector<_PROFILE_LIST_EX> &list)
{
    // The rows are built between BeginUpdate and EndUpdate so that the list is not redrawn for
    // each one.
    lvProfileList->Items->BeginUpdate();
    lvProfileList->Items->Clear();
    int activeRow = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        _PROFILE_LIST_EX &row = list[i];
        TListItem *item = lvProfileList->Items->Add();
        item->Caption = "";
        item->ImageIndex = -1; // the connection mark comes from the link's state
        item->SubItems->Add(row.strProfileName);
        item->SubItems->Add(row.strSSID);
        item->SubItems->Add("");
        // The picture indexes count subitems from 0: 2 is the authentication column and 3 the
        // network type. Their texts are empty, since the picture says it.
        item->SubItemImages[2] = row.bSecured == 1 ? kImgKey : -1;
        item->SubItems->Add("");
        item->SubItemImages[3] = row.nNetworkType == 1 ? kImgAccessPoint : kImgAdhoc;
        // The item keeps the address of the vector's element. m_pProfileList must be complete
        // before this runs, because a later push_back could move the elements and leave the items
        // pointing at freed memory.
        item->Data = &row;
        if (row.nActive == 1 && activeRow < 0)
            activeRow = static_cast<int>(i);
    }
    lvProfileList->Items->EndUpdate();
    // The first active row is selected, or row 0 when none is active: of three profiles with the
    // second active, index 1 is chosen.
    if (!list.empty())
        lvProfileList->ItemIndex = activeRow >= 0 ? activeRow : 0;
}

void TFormProfile::SetDetails(const std::string &name, const std::string &ssid, const std::string &auth,
                              const std::string &encryption)
{
    const std::pair<TLabel *, const std::string *> rows[] = {
        {lblProfileName, &name}, {lblSSID, &ssid}, {lblAuthentication, &auth}, {lblEncryption, &encryption}};
    for (const auto &[label, text] : rows) {
        // The label shows the text cut to its width, and the hint keeps it whole so that a long
        // name can still be read.
        label->Caption = FitOnOneLine(label, *text);
        label->Hint = *text;
    }
}

void TFormProfile::lvProfileListSelectItem(TObject *Sender, TListItem *Item, bool Selected)
{
    // Deselection is reported here as well, for instance while the list is being cleared, and must
    // end before Data is followed.
    if (!Selected || !Item || !Item->GetData())
        return;
    m_nSelectedIndex = Item->Index;
    const auto &row = *static_cast<const _PROFILE_LIST_EX *>(Item->GetData());
    ActiveProfileName();
    // The record starts zeroed, so a read that fills nothing shows an empty SSID instead of
    // leftover memory.
    WLANPROFILE p{};
    QnCall(QNWLAPI.QNWL_ReadProfileData, &p, row.strProfileName.c_str());
    SetDetails(row.strProfileName, SsidOf(p),
               UIStr(profedit::AuthText(profedit::AuthOfRecord(p.enumAuthenMode, p.enumEncryStatus, p.b8021X))),
               TextOf(kEncryTexts, std::size(kEncryTexts), p.enumEncryStatus));

    const int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    // Where the system knows hosted networks and the adapter is in neither of the two station
    // modes, an ad hoc profile can be neither activated nor edited. The return keeps the lines
    // below from enabling the buttons again.
    if (QNWLAPI.nWinOS >= QNWL_WINOS_HOSTED && mode != static_cast<int>(OP_MODE_STATION) &&
        mode != static_cast<int>(OP_MODE_STA_WIFI_DIRECT) && p.enumNetworkType == Ndis802_11IBSS) {
        BtnProfileActivate->Enabled = false;
        BtnProfileEdit->Enabled = false;
        return;
    }
    // Enabled explicitly, because the row selected before may have been an ad hoc one that
    // switched it off.
    BtnProfileActivate->Enabled = true;
    bool edit = MayChangeProfiles();
    const LONG a = p.enumAuthenMode;
    // Open authentication with WEP and the 802.1X flag set: the mode number alone would look like
    // plain WEP, so the flag has to be tested too.
    const bool dot1x = a == 0 && p.enumEncryStatus == Ndis802_11WEPEnabled && p.b8021X == 1;
    // Before Vista, with an adapter or driver the library does not call WPA capable,
    // infrastructure profiles of the listed modes cannot be edited. For example mode 4 loses Edit
    // here, while the same mode in an ad hoc profile, or mode 5, keeps it.
    if (edit && QnCall(QNWLAPI.QNWL_IsWpaCapable) == 0 && QNWLAPI.nWinOS < QNWL_WINOS_VISTA &&
        p.enumNetworkType == Ndis802_11Infrastructure &&
        (dot1x || a == 3 || a == 4 || a == 6 || a == 7 || a == 10 || a == 11))
        edit = false;
    BtnProfileEdit->Enabled = edit;
}

bool TFormProfile::IsActiveProfileItem(int i) const
{
    // The bounds are checked first, so callers may pass -1 or an index past the end and get false.
    // The name has to match exactly, letter case included.
    return i >= 0 && static_cast<size_t>(i) < m_pProfileList.size() &&
           m_pProfileList[static_cast<size_t>(i)].strProfileName == m_strProfile;
}

int TFormProfile::FindActiveProfileItem() const
{
    for (size_t i = 0; i < m_pProfileList.size(); ++i)
        if (IsActiveProfileItem(static_cast<int>(i)))
            return static_cast<int>(i);
    // -1 stands for no such row, and UpdateConnectionMark turns it into a list without a mark.
    return -1;
}

void TFormProfile::SetProfileItemStatus(int index, int value)
{
    // From Vista on the marks are shown just when bActiveProfileIcon is 1. Otherwise neither the
    // pictures nor nActive are changed.
    if (!(QNWLAPI.nWinOS < QNWL_WINOS_VISTA || QNWLAPI.bActiveProfileIcon == 1))
        return;
    // Clearing the rows first means that at most one is marked afterwards. The loop stops at the
    // shorter of list view and vector, so it stays inside both.
    for (int i = 0; i < lvProfileList->Items->Count && static_cast<size_t>(i) < m_pProfileList.size(); ++i) {
        m_pProfileList[static_cast<size_t>(i)].nActive = -1;
        lvProfileList->Items->Item[i]->ImageIndex = -1;
    }
    // An index of -1 is the way to remove the mark altogether: the rows were cleared above and
    // nothing is set.
    if (index < 0 || index >= lvProfileList->Items->Count || static_cast<size_t>(index) >= m_pProfileList.size())
        return;
    // The value 0 means connected; the callers pass 1 for a profile that is tried but not linked.
    m_pProfileList[static_cast<size_t>(index)].nActive = value;
    lvProfileList->Items->Item[index]->ImageIndex = value == 0 ? kImgConnected : kImgNotConnected;
}

void TFormProfile::TimerProfileTimer(TObject *Sender)
{
    UpdateConnectionMark();
}

// The mark belongs to the profile the adapter runs or tries: the library's
// active one, while the connection was started with it. The site survey
// connects without a stored profile and a WPS run with none yet, so nothing
// of the list is marked then.
void TFormProfile::UpdateConnectionMark()
{
    const std::string libraryName = ActiveProfileName();
    // Another window started a stored profile since the list was last
    // rebuilt: the mark follows it, never stays on the one before.
    if (!libraryName.empty() && libraryName != m_strProfile &&
        std::any_of(m_pProfileList.begin(), m_pProfileList.end(),
                    [&](const _PROFILE_LIST_EX &row) { return row.strProfileName == libraryName; })) {
        // Both are set together: with the name alone, a m_bActiveProfile of 0 would make the test
        // further down remove the mark again.
        m_strProfile = libraryName;
        m_bActiveProfile = 1;
    }
    // An empty name is sorted out before the search, so that it cannot match a row without a name.
    const int row = m_strProfile.empty() ? -1 : FindActiveProfileItem();
    if (row < 0) {
        SetProfileItemStatus(-1, 1);
        return;
    }
    // Zeroed first: if the query fills nothing, the BSSID stays all zero and the row is marked as
    // not connected.
    WLAN_STATUS st{};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &st, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}});
    const _PROFILE_LIST_EX &entry = m_pProfileList[static_cast<size_t>(row)];
    ULONG wps = 0;
    QnCall(QNWLAPI.QNWL_ReadWPSFlag, &wps);
    // No row was tried when the library runs a profile the list does not
    // show, when a WPS run holds the link, when the connection was not
    // started with a profile, or while a radio switch is off: the profile
    // waits for it.
    if ((!libraryName.empty() && entry.strProfileName != libraryName) || wps == 1 || !m_bActiveProfile ||
        !qn::RadioUsable()) {
        SetProfileItemStatus(-1, 1);
        return;
    }
    // Not connected until proven otherwise. The link counts when the status says connected and the
    // BSSID has at least one byte that is not zero.
    int value = 1;
    const bool bssidSet = std::any_of(st.apBssid, st.apBssid + 6, [](UCHAR b) { return b != 0; });
    if (st.status == QnStatus_Connected && bssidSet) {
        const std::string statusSsid(reinterpret_cast<const char *>(st.ssid.Ssid),
                                     std::min<ULONG>(st.ssid.SsidLength, 32));
        // An ad hoc profile too: its record keeps the channel it would start
        // its own network on, while joining a network takes that network's
        // channel. Connected to its network is connected.
        value = !entry.strSSID.empty() && entry.strSSID != statusSsid ? 1 : 0;
    }
    SetProfileItemStatus(row, value);
}

// ---------------------------------------------------------------------------
// Names

std::string TFormProfile::MakeNewProfileName()
{
    // The new name is the prefix with one more than the largest number in use. With a prefix "P"
    // and stored names "P2", "P7" and "Home" it is "P8"; gaps are not filled. Without a name of
    // that kind it is "P1", and an empty store gives the default name.
    const std::vector<WLANPROFILE> profiles = qn::ReadStoredProfiles();
    if (profiles.empty())
        return UIStr(STR_PROF_DEFAULT);
    const std::string prefix = UIStr(STR_PROF);
    unsigned largest = 0;
    bool any = false;
    for (const WLANPROFILE &p : profiles) {
        const std::string_view name = qn::FieldText(p.strProfileName);
        if (name.substr(0, prefix.size()) != prefix)
            continue;
        any = true;
        unsigned number = 0;
        // The name is known to start with the prefix, so this substr stays in range. Digits count
        // up to the first other character: "P3b" counts as 3, and "P" alone as 0.
        for (char c : name.substr(prefix.size())) {
            if (c < '0' || c > '9')
                break;
            number = number * 10 + static_cast<unsigned>(c - '0');
        }
        largest = std::max(largest, number);
    }
    return prefix + std::to_string(any ? largest + 1 : 1);
}

std::string TFormProfile::GetNextProfileId()
{
    if (lvProfileList->Items->Count == 0)
        return "0";
    // Library numbers are asked for just before Vista; later systems, an empty list and an empty
    // answer from the library get "0".
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA)
        return "0";
    char id[128] = {};
    QnCall(QNWLAPI.QNWL_GetNextProfileID, id);
    const std::string text(qn::FieldText(id));
    return text.empty() ? "0" : text;
}

// ---------------------------------------------------------------------------
// Buttons

int TFormProfile::ActionRow() const
{
    // The remembered index may be out of date after the list was rebuilt, so it counts just when
    // the row still exists and is still selected.
    if (m_nSelectedIndex >= 0 && m_nSelectedIndex < lvProfileList->Items->Count &&
        lvProfileList->Items->Item[m_nSelectedIndex]->Selected)
        return m_nSelectedIndex;
    // A single row needs no selection to be meant. In other cases -1 tells the caller that there
    // is no row to work on.
    if (lvProfileList->Items->Count == 1)
        return 0;
    return -1;
}

void TFormProfile::BtnProfileAddClick(TObject *Sender)
{
    if (!FormProfileEdit)
        return;
    m_bWPSButton = 0;
    FormProfileEdit->InitNewProfile(MakeNewProfileName(), GetNextProfileId());
    FormProfileEdit->m_bNewProfile = 1;
    FormProfileEdit->Top = Top;
    FormProfileEdit->Left = Left;
    FormProfileEdit->ShowModal();
}

void TFormProfile::BtnProfileEditClick(TObject *Sender)
{
    m_bWPSButton = 0;
    // The click does nothing while Windows' own wireless configuration holds the adapter or, on
    // the later systems, when the configuration service check answers 0. Which test applies
    // depends on nWinOS.
    if ((QNWLAPI.nWinOS <= 30 && QnCall(QNWLAPI.QNWL_IsZeroConfig) == QNWL_ZERO_CONFIG_OWNS_ADAPTER) ||
        (QNWLAPI.nWinOS > 30 && QnCall(QNWLAPI.QNWL_CheckMSConfigService) == 0))
        return;
    const int row = ActionRow();
    if (row < 0) {
        ShowMessageBox(UIStr(STR_NOSELECTEDITEM), 0);
        return;
    }
    if (!FormProfileEdit || static_cast<size_t>(row) >= m_pProfileList.size())
        return;
    const _PROFILE_LIST_EX &entry = m_pProfileList[static_cast<size_t>(row)];
    // The reset comes first so that the name and ID set next survive it. They are in place before
    // the record is read, and the pages are loaded from that record last.
    FormProfileEdit->ResetProfileFields();
    FormProfileEdit->m_strProfileName = entry.strProfileName;
    FormProfileEdit->m_strOrigProfileName = entry.strProfileName;
    FormProfileEdit->m_strProfileID = entry.strProfileID;
    FormProfileEdit->m_bEditProfile = 1;
    FormProfileEdit->ReadProfileFromLibrary();
    FormProfileEdit->LoadProfileToPages();
    FormProfileEdit->m_bNewProfile = 0;
    FormProfileEdit->Top = Top;
    FormProfileEdit->Left = Left;
    FormProfileEdit->ShowModal();
}

void TFormProfile::BtnProfileDeleteClick(TObject *Sender)
{
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA && QnCall(QNWLAPI.QNWL_CheckMSConfigService) == 0)
        return;
    const int row = ActionRow();
    if (row < 0) {
        if (lvProfileList->Items->Count > 0)
            ShowMessageBox(UIStr(STR_NOSELECTEDITEM), 0);
        return;
    }
    if (static_cast<size_t>(row) >= m_pProfileList.size())
        return;
    // A copy, because the question below runs a message loop and the list may be rebuilt before
    // the entry is used again.
    const _PROFILE_LIST_EX entry = m_pProfileList[static_cast<size_t>(row)];
    // Read before the library is reset below: afterwards it may name another profile, yet the
    // single sign-on entry and the connect request need the name from before.
    const std::string libraryName = ActiveProfileName();
    // The link as it is before the question: dropping the connected profile
    // below ends it, and the library must still hear that it was connected.
    WLAN_STATUS st{};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &st, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}});
    const std::string linkSsid(reinterpret_cast<const char *>(st.ssid.Ssid), std::min<ULONG>(st.ssid.SsidLength, 32));

    if (SameNameIgnoringCase(entry.strProfileName, m_strProfile) && m_bActiveProfile) {
        // Just the profile in use is asked about; others go at once. Nothing has been changed up
        // to here, so answering no leaves everything as it was.
        if (ShowMessageBox(UIStr(STR_DELCURRENTPROF), 1) != mrOk)
            return;
        m_bActiveProfile = 0;
        if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA)
            QnCall(QNWLAPI.QNWL_Disconnect);
        QnCall(QNWLAPI.QNWL_ResetToDefaultConnecctionSetting);
        m_strProfile.clear();
        ULONG wps = 0;
        int wifiDirect = 0;
        QnCall(QNWLAPI.QNWL_ReadWPSFlag, &wps);
        QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirect);
        if (wps == 0 && QNWLAPI.nWinOS < QNWL_WINOS_VISTA && !wifiDirect) {
            char name[128] = {};
            qn::CopyToField(name, libraryName);
            // Called directly and not through QnCall, so the pointer is tested here. The 1 is the
            // value WriteSsoSettings also passes for a profile without single sign-on.
            if (QNWLAPI.QNWL_WriteSSOProfileAndFunc)
                QNWLAPI.QNWL_WriteSSOProfileAndFunc(name, 1);
            QnCall(QNWLAPI.QNWL_WriteSSOReleaseSUP);
            if (IMainWindow *main = MainWindow())
                main->SetReConnect(1);
            // Loads the profile the library names after the reset and queues it for the main
            // window. It also sets m_bActiveProfile again when the station side may run.
            SetOidFromReg(0);
        } else if (IMainWindow *main = MainWindow()) {
            // On the other path, which includes Vista and later, no new settings are queued; the
            // main window's working profile is emptied, so that it no longer holds the deleted
            // one.
            if (WLANPROFILE *working = main->WorkingProfile())
                *working = WLANPROFILE{};
        }
    }

    // 1 when the deleted profile carried the link: both its SSID and its name must match what was
    // read before the question. With the name matching but the adapter linked to another SSID it
    // is 0.
    m_bConnectRequest = entry.strSSID == linkSsid && entry.strProfileName == libraryName ? 1 : 0;
    char name[128] = {};
    qn::CopyToField(name, entry.strProfileName);
    QnCall(QNWLAPI.QNWL_DeleteProfile, name, m_bConnectRequest);

    RefreshProfileList();
    const int count = lvProfileList->Items->Count;
    if (count > 0) {
        // Selects the row that moved into the place of the deleted one, or the last row. Deleting
        // row 4 of 5 leaves 4 rows and selects min(4, 3) = 3; deleting row 1 selects row 1.
        lvProfileList->ItemIndex = std::min(row, count - 1);
        return;
    }
    // The last profile is gone. A WPS run still under way is ended through the editor before its
    // flag is cleared, since afterwards the flag would no longer show it.
    ULONG wps = 0;
    QnCall(QNWLAPI.QNWL_ReadWPSFlag, &wps);
    if (wps == 1 && FormProfileEdit)
        FormProfileEdit->OnWpsDisconnect();
    QnCall(QNWLAPI.QNWL_WriteWPSFlag, FALSE);
    for (TQnImage *button : {BtnProfileDelete, BtnProfileEdit, BtnProfileActivate, BtnProfileExport})
        button->Enabled = false;
    // With no row left there is no selection to replace the deleted profile's details, so they are
    // emptied here.
    SetDetails("", "", "", "");
}

void TFormProfile::BtnProfileExportClick(TObject *Sender)
{
    const int row = ActionRow();
    if (row < 0) {
        if (lvProfileList->Items->Count > 0)
            ShowMessageBox(UIStr(STR_NOSELECTEDITEM), 0);
        return;
    }
    if (static_cast<size_t>(row) >= m_pProfileList.size())
        return;
    SaveDialog->DefaultExt = "prof";
    SaveDialog->Filter = UIStr(STR_IM_EXPORT_SAVE_DEFAULT_FILTER_PROF) + "|.prof";
    if (!SaveDialog->Execute())
        return;
    char name[128] = {};
    qn::CopyToField(name, m_pProfileList[static_cast<size_t>(row)].strProfileName);
    const std::string path = SaveDialog->FileName;
    // FileFailure reads the last recorded error, so one from an earlier call has to be removed
    // first.
    QnClearLastFileError();
    // Any result other than 0 is success here, unlike the import, which returns one of several
    // codes.
    if (QnCall(QNWLAPI.QNWL_ExportProfile, name, path.c_str()) != 0)
        return;
    // A name of the user's own that cannot be written asks for another; a
    // key that cannot be had is no fault of the name.
    const std::string why = FileFailure(path);
    if (why.empty())
        ShowMessageBox(UIStr(STR_IM_EXPORT_SAVE_ANOTHER_FILENAME_REQUIRE), 0);
    else if (QnLastFileError().path == QnNativePath(path))
        ShowMessageBox(
            UIStr(STR_IM_EXPORT_SAVE_ANOTHER_FILENAME_REQUIRE) + "\n\n" + QnNativePath(path) + ": " + why + ".", 0);
    else
        ShowMessageBox("The profile could not be saved: " + why + ".", 0);
}

void TFormProfile::BtnProfileImportClick(TObject *Sender)
{
    OpenDialog->DefaultExt = "prof";
    OpenDialog->Filter = UIStr(STR_IM_EXPORT_SAVE_DEFAULT_FILTER_PROF) + "|.prof";
    OpenDialog->FileName = "*.prof";
    if (!OpenDialog->Execute())
        return;
    const std::string path = OpenDialog->FileName;
    QnClearLastFileError();
    switch (QnCall(QNWLAPI.QNWL_ImportProfile, path.c_str())) {
    case QNWL_ERROR_PROFILE_NOT_FOUND: {
        // A file that could not be read, or whose profile does not open for
        // this user, is said as such; one that holds none as the library says.
        const std::string why = FileFailure(path);
        ShowMessageBox(why.empty() ? UIStr(STR_IM_EXPORT_NO_PROFILE)
                                   : "The profile could not be imported from " + QnNativePath(path) + ": " + why + ".",
                       0);
        break;
    }
    case QNWL_ERROR_PROFILE_MORE_THAN_ONE: ShowMessageBox(UIStr(STR_IM_EXPORT_PROFILE_MORE_THAN_ONE), 0); break;
    case QNWL_ERROR_PROFILE_EXIST: ShowMessageBox(UIStr(STR_IM_EXPORT_PROFILE_EXIST), 0); break;
    case QNWL_ERROR_SUCCESS: RefreshProfileList(); break;
    // The list is also reread after a code not handled above, so that it shows what the store
    // holds now, whatever the import got done before it stopped.
    default: {
        RefreshProfileList();
        const std::string why = FileFailure(path);
        ShowMessageBox("The profile could not be imported from " + QnNativePath(path) + ": " +
                           (why.empty() ? std::string("the wireless LAN library refused it") : why) + ".",
                       0);
        break;
    }
    }
}

void TFormProfile::BtnProfileWPSClick(TObject *Sender)
{
    // InitWpsPages prepares the editor, and a result other than 1 ends the click with a log line
    // alone. The flags below are set after it succeeded, so a failed start leaves them as they
    // were.
    if (!FormProfileEdit || FormProfileEdit->InitWpsPages(MakeNewProfileName(), GetNextProfileId()) != 1) {
        DebugLog(3, "[QnUI] TFormProfile::BtnProfileWPSClick, No Supported WPS AP\n");
        return;
    }
    FormProfileEdit->m_bNewProfile = 1;
    // Add and Edit set this back to 0, which tells a WPS start from the other ways into the same
    // editor.
    m_bWPSButton = 1;
    FormProfileEdit->m_nWPSMode = 2;
    FormProfileEdit->FrameProfileEditWPS->chBoxExternalRegistrar->Checked = false;
    FormProfileEdit->Top = Top;
    FormProfileEdit->Left = Left;
    FormProfileEdit->ShowModal();
}

// ---------------------------------------------------------------------------
// Activation and single sign-on

void TFormProfile::BtnProfileActivateClick(TObject *Sender)
{
    // Nothing is started while the radio status reads 0 or, from Vista on, while the configuration
    // service check answers 0.
    if ((QnCall(QNWLAPI.QNWL_CheckMSConfigService) == 0 && QNWLAPI.nWinOS >= QNWL_WINOS_VISTA) ||
        QnCall(QNWLAPI.QNWL_ReadRadioStatus) == 0)
        return;
    const int row = ActionRow();
    if (row < 0) {
        if (lvProfileList->Items->Count > 0)
            ShowMessageBox(UIStr(STR_NOPROFSELECTED), 0);
        return;
    }
    if (static_cast<size_t>(row) >= m_pProfileList.size())
        return;
    if (IMainWindow *main = MainWindow())
        main->SetReConnect(1);
    if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA)
        QnCall(QNWLAPI.QNWL_WriteSSOReleaseSUP);
    // Set before ActiveProfile, which relies on it: WriteSsoSettings reads the profile by this
    // name, and RefreshProfileList falls back on it.
    m_strProfile = m_pProfileList[static_cast<size_t>(row)].strProfileName;
    ActiveProfile(row);
}

int TFormProfile::ActiveProfile(int index)
{
    // The index is not checked here; the caller must have made sure that the row exists. The entry
    // is copied so that it stays valid if m_pProfileList is rebuilt on the way.
    const _PROFILE_LIST_EX entry = m_pProfileList[static_cast<size_t>(index)];
    // A WPS flag left at 1 would make UpdateConnectionMark treat the link as a WPS run and leave
    // this profile unmarked.
    QnCall(QNWLAPI.QNWL_WriteWPSFlag, FALSE);
    if (QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) {
        DebugLog(3, "[QnUI] TFormProfile::ActiveProfile <--- QNWLAPI.QNWL_QueryOPMode() == OP_MODE_STA_WIFI_DIRECT\n");
        int wifiDirect = 0;
        QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirect);
        IMainWindow *main = MainWindow();
        // An infrastructure profile runs beside Wi-Fi Direct; an ad hoc one cannot.
        if (wifiDirect && main && entry.nNetworkType == 0)
            main->EnableOrDisableWiFiDirect(FALSE, FALSE, FALSE, TRUE);
        else
            DebugLog(3, "[QnUI] TFormProfile::ActiveProfile: Wi-Fi Direct %u, network type %u\n",
                     static_cast<unsigned>(wifiDirect), static_cast<unsigned>(entry.nNetworkType));
    } else {
        DebugLog(3, "[QnUI] TFormProfile::ActiveProfile ---> EnableOrDisableWiFiDirect(FALSE, FALSE, FALSE, TRUE)!!\n");
        if (IMainWindow *main = MainWindow())
            main->EnableOrDisableWiFiDirect(FALSE, FALSE, FALSE, TRUE);
    }
    m_bActiveProfile = 1;
    if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA) {
        char previous[128] = {};
        // The library still names the profile used so far, because the copy further down has not
        // run. Its single sign-on entry is written off before WriteSsoSettings writes that of the
        // new profile.
        QnCall(QNWLAPI.QNWL_ReadActiveProfileName, previous);
        if (QNWLAPI.QNWL_WriteSSOProfileAndFunc)
            QNWLAPI.QNWL_WriteSSOProfileAndFunc(previous, 1);
        WriteSsoSettings();
        if (QnCall(QNWLAPI.QNWL_IsWpaCapable) == 0) {
            // The call waits a second and then has the main window check the WPA capability again
            // at once, instead of waiting for its own timer. This window does not react during
            // that second.
            Sleep(1000);
            if (IMainWindow *main = MainWindow())
                main->TimerCheckWPACapTimer(this);
        }
    }
    char name[128] = {};
    qn::CopyToField(name, entry.strProfileName);
    // The copy has to come before SetOidFromReg, which asks the library for the active profile and
    // queues what it finds under that name.
    QnCall(QNWLAPI.QNWL_CopyProfileToCurrentSetting, name);
    SetOidFromReg(0);
    RefreshProfileList();
    return 1;
}

void TFormProfile::SetOidFromReg(BOOL bSetAdvance)
{
    m_ActivateAction.nType = ACTION_PROFILE;
    *m_pActivateProfile = WLANPROFILE{};
    // The action carries the record's address as a number. The record belongs to the form, so the
    // address outlives this call, but the next call overwrites the same record.
    m_ActivateAction.ulData = reinterpret_cast<uintptr_t>(m_pActivateProfile);
    // Cleared first, so that the early return below leaves the form saying that no connection was
    // started with a profile, and the list stays unmarked.
    m_bActiveProfile = 0;

    QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &m_pActivateProfile->ccx2Control);
    m_pActivateProfile->bSetAdvance = 0;

    // The station side stays idle while Wi-Fi Direct runs alone.
    int wifiDirectOn = 0;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirectOn);
    if (wifiDirectOn && QnCall(QNWLAPI.QNWL_QueryOPMode) != static_cast<int>(OP_MODE_STA_WIFI_DIRECT))
        return;

    m_bActiveProfile = 1;
    const std::string name = ActiveProfileName();
    QnCall(QNWLAPI.QNWL_ReadProfileData, m_pActivateProfile, name.c_str());
    // Before Vista, a profile that does not use single sign-on must not inherit what an earlier
    // one set up, so the feature is reset.
    if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA && !(m_pActivateProfile->ssoInfo.Flags & PROF_SSO_USE_SSO))
        QnCall(QNWLAPI.QNWL_ResetSSOFeature);
    DebugLog(3, "[QnUI] Insert action at PageProfileDlg SetOidFromReg \n");
    if (IMainWindow *main = MainWindow())
        main->InsertAction(m_ActivateAction.nType, m_ActivateAction.ulData);
}

void TFormProfile::WriteSsoSettings()
{
    // Works on the profile named in m_strProfile, which the caller has to set first. If the record
    // cannot be read it stays zero, and the profile is handled as one without single sign-on.
    WLANPROFILE p{};
    QnCall(QNWLAPI.QNWL_ReadProfileData, &p, m_strProfile.c_str());
    SSO_SETTING sso;
    std::memset(&sso, 0, sizeof sso);
    const UCHAR flags = p.ssoInfo.Flags;
    sso.bUseSSO = (flags & PROF_SSO_USE_SSO) ? 1 : 0;
    if (sso.bUseSSO == 1) {
        qn::CopyToField(sso.chLogonDll, "QuenorGina.DLL");
        qn::CopyToField(sso.chProfileName, m_strProfile);
        char desc[128] = {};
        QnCall(QNWLAPI.QNWL_ReadDriverDesc, desc);
        qn::CopyToField(sso.chDriverDesc, qn::FieldText(desc));
        QnCall(QNWLAPI.QNWL_WriteSSOSetting, sso);
        QnCall(QNWLAPI.QNWL_WriteSSOEnablePersConn, (flags & PROF_SSO_PERSISTENT) ? TRUE : FALSE);
        // Bits 4 and 5 of the flags hold a value from 0 to 3: flags of 0x25 give (0x25 >> 4) & 3 =
        // 2.
        QnCall(QNWLAPI.QNWL_WriteSSOSavePassword, static_cast<ULONG>((flags >> 4) & 0x03));
    }
    char name[128] = {};
    qn::CopyToField(name, m_strProfile);
    // The second argument runs opposite to bUseSSO: 0 when the profile uses single sign-on, 1 when
    // it does not.
    if (QNWLAPI.QNWL_WriteSSOProfileAndFunc)
        QNWLAPI.QNWL_WriteSSOProfileAndFunc(name, sso.bUseSSO == 1 ? 0 : 1);
    if (sso.bUseSSO != 1)
        QnCall(QNWLAPI.QNWL_WriteSSOReleaseSUP);
}
