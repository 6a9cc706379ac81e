/*
 * Switches Hotspot 2.0 on and off through the vendor library's calls in QNWLAPI and shows its
 * credentials and profiles as one priority list. A list row, its slot in m_WeightTable and the
 * library's per-kind index describe the same entry, so they have to change together. Switch-on
 * loads and initialises the library, then feeds it the hand-over file. Later changes go to the
 * library first, then to the list and table, and end in EntriesChanged, which has the library
 * write the file again. Switch-off saves before it deinitialises, and a failed save can stop it.
 */
#include "hotspot/HotSpotMainFrame.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "hotspot/HotSpotAddCredentialFrame.h"
#include "hotspot/HotSpotAddProfileFrame.h"
#include "hotspot/HotSpotForm.h"
#include "hotspot/HotSpotRecords.h"
#include "platform/win32/Debug.h"
#include "platform/win32/Files.h"
#include "platform/win32/Paths.h"
#include "ui/MessageHelpers.h"
#include "ui/QnImage.h"
#include "ui/ResourceForm.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Pause between a successful HS20_Deinit and the release of the library in rBtnDisableHS20Click.
constexpr DWORD kDeinitSettleMs = 1000;
constexpr unsigned kConnectedPollMs = 2000;

// The library's hand-over file lives in the user's own folder: it carries
// the entries' passwords.
std::string HandOverFilePath()
{
    const std::string folder = QnConfigDir();
    return folder.empty() ? std::string() : folder + "/HS20.ini";
}

// A type outside 0 to 3 gives an empty text, so the status line then ends in the dash that
// ConnectedText puts before it.
std::string EapTypeText(UCHAR type)
{
    switch (type) {
    case 0: return UIStr(STR_HotSpot_TTLS);
    case 1: return UIStr(STR_HotSpot_CERT);
    case 2: return UIStr(STR_HotSpot_SIM);
    case 3: return UIStr(STR_HotSpot_CREDPSK);
    default: return {};
    }
}

// The page owns the button but the group box is its parent, so grpBoxPriorityTable has to exist
// before this is called. The button starts disabled: EnableRowButtons wakes those that act on a
// row, and switch-on wakes BtnReset.
TButton *NewTableButton(TFrameHotSpotMain *page, const char *name, int left, const std::string &caption,
                        TNotifyEvent onClick)
{
    auto *button = new TButton(page);
    button->Name = name;
    button->Parent = page->grpBoxPriorityTable;
    button->SetBounds(left, 212, 84, 25);
    button->Caption = caption;
    button->Enabled = false;
    button->OnClick = std::move(onClick);
    return button;
}

// The path as the hand-over record can carry it: whole, or below the home
// folder as "~/..." when the whole path does not fit.
std::string HandOverRecordPath(const std::string &path)
{
    // Strictly shorter than the field: the record is zeroed before the copy, so at least one zero
    // byte is left behind the text.
    if (path.size() < sizeof(HS20_INI_PATH::Path))
        return path;
    const char *home = std::getenv("HOME");
    const std::string prefix = home ? std::string(home) + "/" : std::string();
    // An unset or empty HOME leaves a prefix of at most one character and is passed over. With
    // HOME=/home/u, "/home/u/cfg/HS20.ini" becomes "~/cfg/HS20.ini", six characters shorter. The
    // slash at the end of the prefix keeps "/home/user2" from matching "/home/u".
    if (!prefix.empty() && prefix.size() > 1 && path.rfind(prefix, 0) == 0) {
        const std::string shorter = "~/" + path.substr(prefix.size());
        if (shorter.size() < sizeof(HS20_INI_PATH::Path))
            return shorter;
    }
    // Neither form fits. WriteHS20IniFile takes the empty result as a path too long to hand over
    // and does not call the library.
    return {};
}

} // namespace

TFrameHotSpotMain::TFrameHotSpotMain(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameHotSpotMain";

    grpBoxHotSpot20 = new TGroupBox(this);
    grpBoxHotSpot20->Name = "grpBoxHotSpot20";
    grpBoxHotSpot20->Parent = this;
    grpBoxHotSpot20->SetBounds(12, 4, 376, 48);
    grpBoxHotSpot20->Caption = UIStr(STR_HotSpot_HS20);

    rBtnEnableHS20 = new TRadioButton(this);
    rBtnEnableHS20->Name = "rBtnEnableHS20";
    rBtnEnableHS20->Parent = grpBoxHotSpot20;
    rBtnEnableHS20->SetBounds(16, 20, 150, 17);
    rBtnEnableHS20->Caption = UIStr(STR_HotSpot_ENABLE);
    rBtnEnableHS20->OnClick = Method(this, &TFrameHotSpotMain::rBtnEnableHS20Click);

    rBtnDisableHS20 = new TRadioButton(this);
    rBtnDisableHS20->Name = "rBtnDisableHS20";
    rBtnDisableHS20->Parent = grpBoxHotSpot20;
    rBtnDisableHS20->SetBounds(200, 20, 150, 17);
    rBtnDisableHS20->Caption = UIStr(STR_HotSpot_DISABLE);
    // Checked is set before OnClick is attached: the handler works on buttons and a list that are
    // created further down and are still null here.
    rBtnDisableHS20->Checked = true;
    rBtnDisableHS20->OnClick = Method(this, &TFrameHotSpotMain::rBtnDisableHS20Click);

    grpBoxPriorityTable = new TGroupBox(this);
    grpBoxPriorityTable->Name = "grpBoxPriorityTable";
    grpBoxPriorityTable->Parent = this;
    grpBoxPriorityTable->SetBounds(12, 56, 376, 250);
    grpBoxPriorityTable->Caption = UIStr(STR_HotSpot_TABLE);

    lvConnSettingTable = new TListView(this);
    lvConnSettingTable->Name = "lvConnSettingTable";
    lvConnSettingTable->Parent = grpBoxPriorityTable;
    lvConnSettingTable->SetBounds(12, 20, 300, 180);
    lvConnSettingTable->ViewStyle = vsReport;
    lvConnSettingTable->ShowColumnHeaders = false;
    lvConnSettingTable->RowSelect = true;
    lvConnSettingTable->ReadOnly = true;
    lvConnSettingTable->Enabled = false;
    // The narrow first column holds the preferred mark (the item's Caption), the second the
    // entry's name (SubItems 0). Widths: 30 + (300 - 34) = 296 of the list's 300, which leaves 4
    // for the border.
    lvConnSettingTable->Columns->Add()->Width = 30;
    // The list's border takes its share: no sideways scroll bar.
    lvConnSettingTable->Columns->Add()->Width = lvConnSettingTable->Width - 34;
    lvConnSettingTable->OnSelectItem = Method(this, &TFrameHotSpotMain::lvConnSettingTableSelectItem);

    BtnUp = NewImageButton(grpBoxPriorityTable, "BtnUp", 324, 70, 35, 30, gsPushButton);
    BtnDown = NewImageButton(grpBoxPriorityTable, "BtnDown", 324, 120, 35, 30, gsPushButton);
    BtnUp->Enabled = false;
    BtnDown->Enabled = false;
    BtnUp->OnClick = Method(this, &TFrameHotSpotMain::BtnUpClick);
    BtnDown->OnClick = Method(this, &TFrameHotSpotMain::BtnDownClick);

    BtnModify = NewTableButton(this, "BtnModify", 12, UIStr(STR_HotSpot_MODIFY),
                               Method(this, &TFrameHotSpotMain::BtnModifyClick));
    BtnDeleteSetting = NewTableButton(this, "BtnDeleteSetting", 102, UIStr(STR_HotSpot_DELETE),
                                      Method(this, &TFrameHotSpotMain::BtnDeleteSettingClick));
    BtnPrefer = NewTableButton(this, "BtnPrefer", 192, UIStr(STR_HotSpot_PREFER),
                               Method(this, &TFrameHotSpotMain::BtnPreferClick));
    BtnReset = NewTableButton(this, "BtnReset", 282, UIStr(STR_HotSpot_RESET),
                              Method(this, &TFrameHotSpotMain::BtnResetClick));
    BtnDeleteSetting->NeverFirstFocus = true;
    BtnReset->NeverFirstFocus = true;

    lblConnectedHS20 = NewFixedLabel(this, "lblConnectedHS20", 16, 312, 370, 17);
    lblConnectedHS20->Transparent = true;
    lblConnectedHS20->Caption = "";
    TimerConnectedHS20 = NewTimer(this, "TimerConnectedHS20", kConnectedPollMs,
                                  Method(this, &TFrameHotSpotMain::TimerConnectedHS20Timer));

    qn::CopyToField(m_szIniPath, HandOverFilePath());
    // The list is still empty; this gives the weight table its starting values, which a plain
    // zeroed table lacks.
    ResetTable();
}

void TFrameHotSpotMain::InitSkin()
{
    if (!FormResource)
        return;
    const TFormResource &r = *FormResource;
    SetImagePictures(BtnUp, r.ImgAdvancedCertManagerBtnMoveUp_Normal, r.ImgAdvancedCertManagerBtnMoveUp_Down,
                     r.ImgAdvancedCertManagerBtnMoveUp_Disabled);
    SetImagePictures(BtnDown, r.ImgAdvancedCertManagerBtnMoveDown_Normal, r.ImgAdvancedCertManagerBtnMoveDown_Down,
                     r.ImgAdvancedCertManagerBtnMoveDown_Disabled);
}

// Loads the library, initialises it for the current adapter and, if that succeeds, fills the table
// from the hand-over file. The library has to be loaded before HS20_Init can be called, and
// initialised before entries can be added to it.
void TFrameHotSpotMain::rBtnEnableHS20Click(TObject *Sender)
{
    // Also covers the refused switch-off, which checks this button again while Hotspot 2.0 is
    // still on: nothing is loaded or initialised twice.
    if (m_bHS20Enabled)
        return;
    grpBoxHotSpot20->Enabled = false;
    DebugLog(3, "[QnUI] --> rBtnEnableHS20Click success \n");
    QNWLAPI.LoadHS20("HS20.dll");
    if (FormHotSpot) {
        FormHotSpot->TabBtnHotSpotAddProfile->Visible = true;
        FormHotSpot->TabBtnHotSpotAddCredential->Visible = true;
        if (FormHotSpot->m_bShowSigma)
            FormHotSpot->TabBtnHotSpotSigma->Visible = true;
        FormHotSpot->Repaint();
    }

    HS20_ADAPTER_ID id{};
    char guid[256] = {};
    QnCall(QNWLAPI.QNWL_ReadNetCfgInstanceID, guid);
    const std::string_view text = qn::FieldText(guid);
    // The length is counted in the UTF-8 text, while Guid receives UTF-16. The two counts agree
    // for plain ASCII text such as a GUID.
    id.Length = static_cast<UCHAR>(text.size());
    qn::Utf8ToUtf16(text, id.Guid, std::size(id.Guid));

    if (QnCall(QNWLAPI.HS20_Init, id) == 1) {
        DebugLog(3, "[QnUI] --> TFrameHotSpotQNWLAPI.HS20_Init() success \n");
        // Switch-off empties the list but leaves the entry counts and the weight table as they
        // were. Without this reset, the first entry loaded would get its index from the former
        // session's count instead of 0.
        ResetTable();
        BtnReset->Enabled = true;
        m_bHS20Enabled = true;
        lvConnSettingTable->Enabled = true;
        TimerConnectedHS20->Enabled = true;
        // The file stays until a change replaces it: a program that ends
        // without switching off loses no entry.
        if (m_szIniPath[0] && QnFileExists(m_szIniPath))
            LoadHS20IniFile();
    } else {
        DebugLog(3, "[QnUI] --> TFrameHotSpotQNWLAPI.HS20_Init() failed \n");
    }
    grpBoxHotSpot20->Enabled = true;
}

// Saves first, then takes the page down, then deinitialises the library. A refused switch-off
// returns before anything on the page was changed.
void TFrameHotSpotMain::rBtnDisableHS20Click(TObject *Sender)
{
    // Entries that cannot be saved are not given up: Hotspot 2.0 stays on
    // with them, and each refusal says why. An empty table has nothing to
    // lose, and a program that ends keeps nothing.
    const bool entries = m_nCredentialCount + m_nProfileCount > 0;
    // At exit the failure goes to the log without a box; with entries at stake a box appears at
    // each try; with an empty table it is shown once until a write succeeds.
    const SaveFailureTold told = m_bProgramEnding ? SaveFailureTold::AtExit
                                 : entries        ? SaveFailureTold::Always
                                                  : SaveFailureTold::Once;
    // The write runs as part of this test, and only while Hotspot 2.0 is on. With two entries and
    // a failed write the switch-off stops here; with no entries, or at exit, the same failure is
    // told and the switch-off goes on.
    if (m_bHS20Enabled && !WriteHS20IniFile(m_szIniPath, told) && entries && !m_bProgramEnding) {
        DebugLog(1, "[QnUI] --> TFrameHotSpotMain: Hotspot 2.0 stays on: its entries are not saved\n");
        rBtnEnableHS20->Checked = true;
        return;
    }
    grpBoxHotSpot20->Enabled = false;
    if (FormHotSpot) {
        FormHotSpot->TabBtnHotSpotAddProfile->Visible = false;
        FormHotSpot->TabBtnHotSpotAddCredential->Visible = false;
        if (FormHotSpot->m_bShowSigma)
            FormHotSpot->TabBtnHotSpotSigma->Visible = false;
    }
    BtnReset->Enabled = false;
    EnableRowButtons(false);
    BtnUp->Enabled = false;
    BtnDown->Enabled = false;
    lvConnSettingTable->Enabled = false;
    lvConnSettingTable->Items->Clear();
    if (FormHotSpot)
        FormHotSpot->Repaint();

    if (m_bHS20Enabled) {
        // The order matters: HS20_Deinit, then the settle time, then ReleaseHS20. The library is
        // released only after it has reported a successful deinit, because the call itself needs
        // it loaded.
        if (QnCall(QNWLAPI.HS20_Deinit) == 1) {
            m_nPreferIndex = NO_PREFER;
            qn::WaitMs(kDeinitSettleMs);
            DebugLog(3, "[QnUI] --> TFrameHotSpotMain: QNWLAPI.HS20_Deinit() succeed\n");
            m_bHS20Enabled = false;
            TimerConnectedHS20->Enabled = false;
            lblConnectedHS20->Caption = "";
            QNWLAPI.ReleaseHS20();
        } else {
            DebugLog(3, "[QnUI] --> TFrameHotSpotMain: QNWLAPI.HS20_Deinit() fail\n");
        }
    }
    grpBoxHotSpot20->Enabled = true;
}

void TFrameHotSpotMain::BtnUpClick(TObject *Sender)
{
    MoveRow(-1);
}

void TFrameHotSpotMain::BtnDownClick(TObject *Sender)
{
    MoveRow(1);
}

// Item and Selected are not used. The list is asked for its present selection instead, so a row
// being chosen and a row being left are handled by the same code.
void TFrameHotSpotMain::lvConnSettingTableSelectItem(TObject *Sender, TListItem *Item, bool Selected)
{
    DebugLog(3, "[QnUI] --> HotSpotMain: ConnSettingTableSelectItem \n");
    UpdateArrows();
    EnableRowButtons(lvConnSettingTable->Selected != nullptr);
}

// Removes the entry from the library first and leaves everything alone if that is refused.
// Afterwards the list, the weight table, the preferred row and the count of that kind are brought
// back in step, and the file is written last.
void TFrameHotSpotMain::BtnDeleteSettingClick(TObject *Sender)
{
    const TListItem *selected = lvConnSettingTable->Selected;
    if (!selected)
        return;
    const int r = selected->Index;
    // A copy, not a reference: the slots below move up into this one, and the deleted entry's type
    // and index are still needed after that.
    const HS20_WEIGHT_ENTRY entry = m_WeightTable.Entry[r];
    const bool credential = entry.ucType == HS20_ENTRY_CREDENTIAL;
    const int result = credential ? QnCall(QNWLAPI.HS20_Del_Credential, ULONG(entry.ucIndex))
                                  : QnCall(QNWLAPI.HS20_Del_Profile, ULONG(entry.ucIndex));
    if (result != 1) {
        DebugLog(3, credential ? "[QnUI] --> HotSpotMain: QNWLAPI.HS20_Del_Credential fail \n"
                               : "[QnUI] --> HotSpotMain: QNWLAPI.HS20_Del_Profile fail \n");
        return;
    }
    DebugLog(3, credential ? "[QnUI] --> HotSpotMain: QNWLAPI.HS20_Del_Credential success \n"
                           : "[QnUI] --> HotSpotMain: QNWLAPI.HS20_Del_Profile success \n");
    // Rows below the deleted one move up by one, and the mark goes with them: with row 3
    // preferred, deleting row 1 makes it row 2. NO_PREFER is tested first, or 99 would turn into
    // 98 and no longer mean none.
    if (m_nPreferIndex == r)
        m_nPreferIndex = NO_PREFER;
    else if (m_nPreferIndex != NO_PREFER && m_nPreferIndex > r)
        --m_nPreferIndex;
    lvConnSettingTable->Items->Delete(r);

    // The members are copied one by one because the fourth, the weight set in ResetTable, belongs
    // to the position and has to stay where it is. An entry that moves up thereby takes on the
    // higher weight of its new row.
    const int last = MAX_HS20_TABLE - 1;
    for (int k = r; k < last; ++k) {
        m_WeightTable.Entry[k].bValid = m_WeightTable.Entry[k + 1].bValid;
        m_WeightTable.Entry[k].ucType = m_WeightTable.Entry[k + 1].ucType;
        m_WeightTable.Entry[k].ucIndex = m_WeightTable.Entry[k + 1].ucIndex;
        m_nRowWeight[k] = m_nRowWeight[k + 1];
    }
    m_WeightTable.Entry[last].bValid = 0;
    m_WeightTable.Entry[last].ucType = HS20_ENTRY_FREE;
    m_WeightTable.Entry[last].ucIndex = HS20_ENTRY_FREE;
    // ucIndex counts within one kind, so later entries of the deleted kind close the gap and the
    // other kind is untouched. With rows C0, P0, C1, C2, deleting C1 leaves C0, P0, C2, and C2
    // becomes C1. The credential count then drops from 3 to 2, so the next credential gets index
    // 2.
    for (HS20_WEIGHT_ENTRY &e : m_WeightTable.Entry)
        if (e.bValid && e.ucType == entry.ucType && e.ucIndex > entry.ucIndex)
            --e.ucIndex;
    SendWeights("[QnUI] --> HotSpotMain: DeleteSetting HS20_Set_Weight: success\n",
                "[QnUI] --> HotSpotMain: DeleteSetting HS20_Set_Weight: fail\n");
    // The conditional yields the member itself, so the decrement reaches the right counter. It
    // comes before EntriesChanged because a failed write words its message by these counts.
    --(credential ? m_nCredentialCount : m_nProfileCount);
    EntriesChanged();
    // The deleted row took the selection with it: the buttons that act on a
    // row follow, none of them left to act on nothing.
    EnableRowButtons(lvConnSettingTable->Selected != nullptr);
    UpdateArrows();
}

void TFrameHotSpotMain::BtnResetClick(TObject *Sender)
{
    lvConnSettingTable->Items->Clear();
    BtnUp->Enabled = false;
    BtnDown->Enabled = false;
    EnableRowButtons(false);
    ResetTable();
    if (QnCall(QNWLAPI.HS20_Reset_Default) == 1)
        DebugLog(3, "[QnUI] --> HotSpotMain: Reset Default: success\n");
    else
        DebugLog(3, "[QnUI] --> HotSpotMain: Reset Default: fail\n");
    // Comes after the library's reset, so the file is written from the lists as they stand then.
    EntriesChanged();
}

// Works as a toggle. With row 2 preferred, pressing it on row 2 removes the mark and sets
// m_nPreferIndex to 99; pressing it on row 0 moves the mark there through MarkPreferred. The file
// is written only when the library accepted the change.
void TFrameHotSpotMain::BtnPreferClick(TObject *Sender)
{
    const TListItem *selected = lvConnSettingTable->Selected;
    if (!selected)
        return;
    const int r = selected->Index;
    const HS20_WEIGHT_ENTRY &e = m_WeightTable.Entry[r];
    if (r == m_nPreferIndex) {
        if (QnCall(QNWLAPI.HS20_Set_Prefer, HS20PreferArgument({e.ucType, e.ucIndex, 0})) == 1) {
            DebugLog(3, "[QnUI] --> HotSpotMain: HS20_Set_Prefer() UnPrefer success\n");
            SetPreferText(r, false);
            m_nPreferIndex = NO_PREFER;
            EntriesChanged();
        } else {
            DebugLog(3, "[QnUI] --> HotSpotMain: HS20_Set_Prefer() UnPrefer fail\n");
        }
    } else if (MarkPreferred(r, e.ucType, e.ucIndex,
                             "[QnUI] --> HotSpotMain: HS20_Set_Prefer() to be not prefer success\n",
                             "[QnUI] --> HotSpotMain: HS20_Set_Prefer() to be not prefer fail\n")) {
        EntriesChanged();
    } else {
        DebugLog(3, "[QnUI] --> HotSpotMain: QNWLAPI.HS20_Set_Prefer() fail\n");
    }
    // Only a shown window can take the focus.
    if (lvConnSettingTable->CanFocus())
        lvConnSettingTable->SetFocus();
}

// Fetches the selected entry from the library by its index, loads it into the page for its kind
// and opens that page for modifying.
void TFrameHotSpotMain::BtnModifyClick(TObject *Sender)
{
    const TListItem *selected = lvConnSettingTable->Selected;
    if (!selected || !FormHotSpot)
        return;
    const int r = selected->Index;
    const HS20_WEIGHT_ENTRY e = m_WeightTable.Entry[r];
    // Kept because OnLeavePage clears the list's selection; ReturnFromModify finds the row again
    // through this.
    m_nModifyRow = r;
    // True only while the record is loaded and its page is opened; it is cleared again before this
    // method returns.
    m_bLoadingModify = true;
    if (e.ucType == HS20_ENTRY_PROFILE) {
        // Zeroed first, so a call that fills nothing in leaves empty fields for the page to load,
        // not leftover memory.
        HS20_PROFILE record{};
        QnCall(QNWLAPI.HS20_Get_Profile, &record, ULONG(e.ucIndex));
        TFrameHotSpotAddProfile *page = FormHotSpot->FrameHotSpotAddProfile;
        page->LoadRecord(record);
        page->BeginModify();
        FormHotSpot->TabBtnHotSpotAddProfileClick(this);
        page->cBoxProfileTypeChange(this);
    } else {
        HS20_CREDENTIAL record{};
        QnCall(QNWLAPI.HS20_Get_Credential, &record, ULONG(e.ucIndex));
        TFrameHotSpotAddCredential *page = FormHotSpot->FrameHotSpotAddCredential;
        page->LoadRecord(record);
        page->BeginModify();
        FormHotSpot->TabBtnHotSpotAddCredentialClick(this);
        page->cBoxCredentialTypeChange(this);
    }
    m_bLoadingModify = false;
    FormHotSpot->TabBtnHotSpot->Visible = false;
    FormHotSpot->TabBtnHotSpotAddCredential->Visible = false;
    FormHotSpot->TabBtnHotSpotAddProfile->Visible = false;
}

void TFrameHotSpotMain::ReturnFromModify()
{
    const int r = m_nModifyRow;
    // The row may be -1 after ResetTable or lie past the end of a table that has shrunk; then
    // nothing is selected.
    if (r < 0 || r >= RowCount())
        return;
    lvConnSettingTable->Items->Item[r]->Selected = true;
    if (BtnModify->CanFocus())
        BtnModify->SetFocus();
}

// The new row is added at the bottom and then climbs to its place by weight. Its index is the
// count of its kind before the addition, so the library must already have taken the entry. The
// weights are not sent here: the caller does that once its rows are in, as LoadHS20IniFile does.
bool TFrameHotSpotMain::AddTableRow(const std::string &name, UCHAR type, int weight, bool prefer)
{
    if (RowCount() >= MAX_HS20_TABLE) {
        DebugLog(3, "[QnUI] --> HotSpotMain: ItemCount over MAX_HS20_TABLE\n");
        return false;
    }
    int &count = type == HS20_ENTRY_CREDENTIAL ? m_nCredentialCount : m_nProfileCount;
    TListItem *item = lvConnSettingTable->Items->Add();
    item->Caption = "";
    // Creates the sub-item that SetRowName writes to; it sets Strings[0] and does not add one.
    item->SubItems->Add("");
    int row = item->Index;
    const UCHAR index = static_cast<UCHAR>(count);
    // Runs before the row's slot in m_WeightTable is filled, which is why type and index are
    // passed along. The list item has to exist already, or SetPreferText would ignore the row. A
    // refusal is only logged and the row is added without the mark.
    if (prefer && !MarkPreferred(row, type, index, "[QnUI] --> HotSpotMain: HS20_Set_unPrefer() success\n",
                                 "[QnUI] --> HotSpotMain: HS20_Set_unPrefer() fail\n"))
        DebugLog(3, "[QnUI] --> HotSpotMain: HS20_Set_Prefer() fail\n");
    SetRowName(row, name);
    m_WeightTable.Entry[row].bValid = 1;
    m_WeightTable.Entry[row].ucType = type;
    m_WeightTable.Entry[row].ucIndex = index;
    ++count;
    m_nRowWeight[row] = weight;
    // Rows added with a higher weight move up past lower ones.
    while (row > 0 && m_nRowWeight[row] > m_nRowWeight[row - 1]) {
        std::swap(m_nRowWeight[row], m_nRowWeight[row - 1]);
        ExchangeRows(row - 1, row);
        --row;
    }
    return true;
}

std::string TFrameHotSpotMain::RowName(int row) const
{
    const TListItem *item = row >= 0 && row < RowCount() ? lvConnSettingTable->Items->Item[row] : nullptr;
    // A row outside the list gives an empty name, not an error.
    return item && item->SubItems->Count > 0 ? item->SubItems->Strings[0] : std::string();
}

void TFrameHotSpotMain::SetRowName(int row, const std::string &name)
{
    if (row >= 0 && row < RowCount())
        lvConnSettingTable->Items->Item[row]->SubItems->Strings[0] = name;
}

int TFrameHotSpotMain::RowCount() const
{
    return lvConnSettingTable->Items->Count;
}

void TFrameHotSpotMain::OnEnterPage(int)
{}

bool TFrameHotSpotMain::OnLeavePage(int)
{
    EnableRowButtons(false);
    BtnUp->Enabled = false;
    BtnDown->Enabled = false;
    lvConnSettingTable->ClearSelection();
    return true;
}

// For a caller's single question, so the BSSID comparison is logged. The timer asks the same every
// two seconds and keeps the log out of it.
bool TFrameHotSpotMain::IsConnectedHS20(std::string &text)
{
    return ConnectedText(text, true);
}

void TFrameHotSpotMain::TimerConnectedHS20Timer(TObject *Sender)
{
    std::string text;
    if (!ConnectedText(text, false))
        text.clear();
    // Assigned only when the text differs, so an unchanged status leaves the label alone.
    if (lblConnectedHS20->Caption != text)
        lblConnectedHS20->Caption = text;
}

// The text is written only on success; the false returns leave the caller's string as it was. The
// library must report a connection and its BSSID must equal the one the form holds in all six
// bytes.
bool TFrameHotSpotMain::ConnectedText(std::string &text, bool log)
{
    if (!m_bHS20Enabled || !FormHotSpot)
        return false;
    // Zeroed, so if the call fills nothing in, bConnected stays 0 and the answer is no connection.
    HS20_CONNECTED_PARAMETERS params{};
    QnCall(QNWLAPI.HS20_Get_Connected_Parameters, &params);
    bool same = true;
    for (int i = 0; i < 6; ++i) {
        if (params.Bssid[i] != FormHotSpot->bssid[i]) {
            if (log)
                DebugLog(3, "[QnUI] <-- TFormLinkInfo::bssid[%d]=not equal\n", i);
            same = false;
            break;
        }
        if (log)
            DebugLog(3, "[QnUI] <-- TFormLinkInfo::bssid[%d]=equal\n", i);
    }
    if (params.bConnected != 1 || !same)
        return false;
    text = UIStr(STR_HotSpot_AP) + ": " + hs20::FieldString(params.Name) + " " + UIStr(STR_HotSpot_CONNECTED) + ", " +
           UIStr(STR_HotSpot_EAP) + "-" + EapTypeText(params.ucEapType);
    return true;
}

bool TFrameHotSpotMain::ClearConnectedInfo()
{
    return QnCall(QNWLAPI.HS20_Del_Connected_Parameters) != 0;
}

void TFrameHotSpotMain::SwitchOffForExit()
{
    // Set before the switch-off runs: it selects the message without a box and keeps a failed save
    // from stopping the switch-off.
    m_bProgramEnding = true;
    rBtnDisableHS20Click(this);
}

// Three things end the attempt before the library is called: no path, a path that does not fit the
// record, and a changed file that could not be kept aside. They meet the library's own failure in
// the same message below, with the reason in `why`.
bool TFrameHotSpotMain::WriteHS20IniFile(const std::string &path, SaveFailureTold told)
{
    // The library replaces the file whole: until then the earlier one stays.
    const std::string carried = path.empty() ? std::string() : HandOverRecordPath(path);
    std::string why, kept;
    bool written = false;
    if (path.empty()) {
        why = "there is no configuration folder";
    } else if (carried.empty()) {
        why = "its path is too long to hand to the Hotspot 2.0 library";
    } else if (SetChangedFileAside(path, why, kept)) {
        HS20_INI_PATH record{};
        record.Length = static_cast<UCHAR>(carried.size());
        // HandOverRecordPath returned a text shorter than Path, so the copy stays inside the
        // field.
        std::memcpy(record.Path, carried.data(), carried.size());
        // Clears an error left by earlier file work, which would otherwise be given as the reason
        // for this write's failure.
        QnClearLastFileError();
        written = QnCall(QNWLAPI.HS20_Write_IniFile, record) == 1;
        DebugLog(3, written ? "[QnUI] --> TFrameHotSpotMain: QNWLAPI.HS20_Write_IniFile() success\n"
                            : "[QnUI] --> TFrameHotSpotMain: QNWLAPI.HS20_Write_IniFile() fail\n");
        // The library tells only that it failed; the file layer keeps why.
        const QnFileError e = QnLastFileError();
        why = e.reason.empty() ? std::string("the Hotspot 2.0 library did not write it") : e.reason;
    }
    // Said once the write is done: a box waits for the user, and whatever
    // ends the program meanwhile finds the entries saved.
    if (!kept.empty())
        TellFileText(kept, told);
    if (written) {
        m_bSaveFailureSaid = false;
        // What the next write compares the file with.
        std::string bytes;
        // Read back through the full path, since the library and not this program produced the
        // bytes. If that fails nothing is remembered, and the next write treats a file it finds
        // there as changed and copies it aside first.
        if (QnReadFile(path, bytes, {hs20::kMaxHandOverBytes, false}))
            m_handOverBytes = std::move(bytes);
        else
            m_handOverBytes.reset();
        return true;
    }
    std::string text =
        "The Hotspot 2.0 entries could not be saved in " + (path.empty() ? "HS20.ini" : path) + " (" + why + ")";
    // TellFileText does the logging in this case, so the text is not logged a second time below.
    if (told == SaveFailureTold::AtExit) {
        TellFileText(text + " as the program ended; what the file held before stays as it was.", told);
        return false;
    }
    text += ".";
    if (m_nCredentialCount + m_nProfileCount > 0)
        text += " They are kept while Hotspot 2.0 stays on: it is switched off only once they are saved, or deleted.";
    DebugLog(1, "[QnUI] Files: %s\n", text.c_str());
    // With Once, a run of failing changes shows one box until a write succeeds and clears the
    // flag. With Always, the box comes at each failure. The flag is set before the box opens, so
    // it already holds while the box waits.
    if (!m_bSaveFailureSaid || told == SaveFailureTold::Always) {
        m_bSaveFailureSaid = true;
        ShowMessageBox(text, 0);
    }
    return false;
}

// Compares the file on disk with the bytes last read or written. True means the library may write:
// nothing was there to lose, the bytes are the same, or a copy has been made. The message in
// `kept` is left for the caller to show.
bool TFrameHotSpotMain::SetChangedFileAside(const std::string &path, std::string &why, std::string &kept)
{
    std::string bytes;
    if (!QnReadFile(path, bytes, {hs20::kMaxHandOverBytes, false})) {
        // Nothing there, or no plain file, which the library refuses and
        // which is said as its failure.
        if (errno == ENOENT || errno == ELOOP || errno == EISDIR || errno == EINVAL)
            return true;
    } else if (m_handOverBytes && bytes == *m_handOverBytes) {
        return true;
    }
    std::string text = "The Hotspot 2.0 file " + path + " was changed since the program wrote it";
    hs20::HandOverEntries entries;
    // The file is parsed only to learn whether it is damaged and how; the entries read from it are
    // dropped.
    if (std::string damage; !hs20::ReadHandOverFile(path, entries, damage))
        text += " (" + damage + ")";
    std::string failure;
    // A copy: the file stays in place until the library's write replaces it whole.
    const std::string copy = QnKeepDamagedFile(path, failure);
    if (copy.empty()) {
        why = "it was changed since the program wrote it and could not be kept aside: " + failure;
        DebugLog(1, "[QnUI] Files: %s: not written over (%s)\n", text.c_str(), failure.c_str());
        // False keeps WriteHS20IniFile from calling the library, so the changed file is not
        // replaced without a copy.
        return false;
    }
    // Kept: a write that fails now, and the next try, keep no second copy.
    m_handOverBytes = std::move(bytes);
    kept = text + ". It was kept as " + copy + " before the entries were saved.";
    return true;
}

void TFrameHotSpotMain::TellFileText(const std::string &text, SaveFailureTold told)
{
    if (told != SaveFailureTold::AtExit) {
        DebugLog(1, "[QnUI] Files: %s\n", text.c_str());
        ShowMessageBox(text, 0);
        return;
    }
    // Said whatever DebugMode is; the log is standard error, so once.
    const std::string line = "[QnUI] Files: " + QnOneLine(text) + "\n";
    if (DebugLogEnabled(1))
        DebugLog(1, "%s", line.c_str());
    else
        OutputDebugStringA(line.c_str());
}

// Ignores the result of the write: a failure is told by WriteHS20IniFile, and the change already
// made in the library stands. While Hotspot 2.0 is off there are no library lists to write, so
// nothing happens.
void TFrameHotSpotMain::EntriesChanged()
{
    if (m_bHS20Enabled)
        WriteHS20IniFile(m_szIniPath);
}

// Reads the whole record from the library, replaces the two texts and hands it back, so the
// entry's other settings stay as they are. The first row with the name is the one changed; a
// second row of the same name is not touched. An empty result means the library took it, even if
// the file could not be written.
std::string TFrameHotSpotMain::ChangeEntryLogin(const std::string &name, const std::string &identity,
                                                const std::string &password)
{
    constexpr size_t kField = sizeof(HS20_CREDENTIAL::UserName);
    // The length check below uses one limit for both kinds of entry. If the sizes ever differ, the
    // build stops here.
    static_assert(sizeof(HS20_CREDENTIAL::Password) == kField && sizeof(HS20_PROFILE::UserName) == kField &&
                  sizeof(HS20_PROFILE::Password) == kField);
    if (!m_bHS20Enabled)
        return "Hotspot 2.0 is off: the entry " + name + " cannot be changed.";
    // A text that fills its field exactly is accepted, since the record stores the length beside
    // it.
    if (identity.size() > kField || password.size() > kField)
        return "A Hotspot 2.0 entry keeps an identity and a password of at most " + std::to_string(kField) + " bytes.";
    for (int r = 0; r < RowCount(); ++r) {
        if (RowName(r) != name)
            continue;
        const HS20_WEIGHT_ENTRY e = m_WeightTable.Entry[r];
        int result = 0;
        if (e.ucType == HS20_ENTRY_CREDENTIAL) {
            HS20_CREDENTIAL record{};
            QnCall(QNWLAPI.HS20_Get_Credential, &record, ULONG(e.ucIndex));
            record.UserNameLen = hs20::PutText(record.UserName, identity);
            record.PasswordLen = hs20::PutText(record.Password, password);
            result = QnCall(QNWLAPI.HS20_Modify_Credential, record, ULONG(e.ucIndex));
        } else {
            HS20_PROFILE record{};
            QnCall(QNWLAPI.HS20_Get_Profile, &record, ULONG(e.ucIndex));
            record.UserNameLen = hs20::PutText(record.UserName, identity);
            record.PasswordLen = hs20::PutText(record.Password, password);
            result = QnCall(QNWLAPI.HS20_Modify_Profile, record, ULONG(e.ucIndex));
        }
        DebugLog(3, "[QnUI] --> HotSpotMain: the entry's identity and password changed: %d\n", result);
        if (result != 1)
            return "The Hotspot 2.0 library did not take the identity and password of " + name + ".";
        // After the library's acceptance, so the file is written with the new login.
        EntriesChanged();
        return {};
    }
    return "The Hotspot 2.0 entry " + name + " is no longer in the table.";
}

// Reads the whole file before any entry is added: a file that is refused adds none. Needs Hotspot
// 2.0 initialised and the table reset, as rBtnEnableHS20Click arranges.
bool TFrameHotSpotMain::LoadHS20IniFile()
{
    hs20::HandOverEntries entries;
    std::string why;
    // Forgets the former session's bytes, so a refused file is not later compared with them.
    m_handOverBytes.reset();
    std::string bytes;
    if (!hs20::ReadHandOverFile(m_szIniPath, entries, why, &bytes)) {
        // Kept aside under a name of its own (the next switch-off would
        // replace it), never over a copy kept before.
        std::string failure;
        const std::string kept = QnSetDamagedFileAside(m_szIniPath, failure);
        DebugLog(1, "[QnUI] HotSpotMainPage: HS20.ini refused: %s\n", why.c_str());
        std::string text = "The saved Hotspot 2.0 entries could not be read (" + why + ").";
        if (!kept.empty())
            text += " The file was kept as " + kept + ".";
        else
            text += failure == why ? std::string(" The file is left as it is.")
                                   : " The file is left as it is (" + failure + ").";
        ShowMessageBox(text, 0);
        return false;
    }
    // Remembered before the entries are added, so the first change afterwards finds the file
    // unchanged and makes no copy of it.
    m_handOverBytes = std::move(bytes);
    // Only an entry the library accepted gets a row, which keeps the counts, and so the indexes,
    // in step with its lists. If several records carry the preferred flag, the last one accepted
    // as preferred keeps the mark.
    for (const HS20_CREDENTIAL &c : entries.credentials) {
        if (QnCall(QNWLAPI.HS20_Add_Credential, c) == 1) {
            DebugLog(4, "[QnUI] HotSpotMainPage: QNWLAPI.HS20_Add_Credential success\n");
            AddTableRow(hs20::FieldString(c.Name), HS20_ENTRY_CREDENTIAL, c.Weight, c.Prefer == 1);
        } else {
            DebugLog(4, "[QnUI] HotSpotMainPage: QNWLAPI.HS20_Add_Credential fail\n");
        }
    }
    // Profiles come after the credentials but are placed by weight: a profile of 90 added after a
    // credential of 70 ends up above it.
    for (const HS20_PROFILE &p : entries.profiles) {
        if (QnCall(QNWLAPI.HS20_Add_Profile, p) == 1) {
            DebugLog(4, "[QnUI] HotSpotMainPage: QNWLAPI.HS20_Add_Profile success\n");
            AddTableRow(hs20::FieldString(p.Name), HS20_ENTRY_PROFILE, p.Weight, p.Prefer == 1);
        } else {
            DebugLog(4, "[QnUI] HotSpotMainPage: QNWLAPI.HS20_Add_Profile fail\n");
        }
    }
    // Sent once for the finished order, not after each row.
    SendWeights("[QnUI] --> HotSpotMain: AddSetting HS20_Set_Weight: success\n",
                "[QnUI] --> HotSpotMain: AddSetting HS20_Set_Weight: fail\n");
    return true;
}

// Resets the bookkeeping only. The list and the library's own lists are not touched, so the caller
// has to see to those.
void TFrameHotSpotMain::ResetTable()
{
    for (int k = 0; k < MAX_HS20_TABLE; ++k) {
        // The last value is the weight of the position: 100 for row 0, 90 for row 1, down to 10
        // for row 9. It stays with the row while entries move through it.
        m_WeightTable.Entry[k] = {0, HS20_ENTRY_FREE, HS20_ENTRY_FREE, static_cast<UCHAR>(100 - 10 * k)};
        m_nRowWeight[k] = 0;
    }
    m_nCredentialCount = 0;
    m_nProfileCount = 0;
    m_nPreferIndex = NO_PREFER;
    m_nModifyRow = -1;
}

// Swaps what the rows hold, not the list items. The position's weight stays in place, and that is
// how an exchange changes priority: the entry that arrives in row 0 gets 100. bValid needs no swap
// because both rows are in use. m_nRowWeight is left alone, so it keeps falling from top to bottom
// when the user moves a row and still serves to place a new one.
void TFrameHotSpotMain::ExchangeRows(int a, int b)
{
    TListItem *x = lvConnSettingTable->Items->Item[a];
    TListItem *y = lvConnSettingTable->Items->Item[b];
    const std::string mark = x->Caption;
    x->Caption = y->Caption;
    y->Caption = mark;
    const std::string name = RowName(a);
    SetRowName(a, RowName(b));
    SetRowName(b, name);
    std::swap(m_WeightTable.Entry[a].ucType, m_WeightTable.Entry[b].ucType);
    std::swap(m_WeightTable.Entry[a].ucIndex, m_WeightTable.Entry[b].ucIndex);
    // If row 2 is preferred and rows 1 and 2 are exchanged, the index becomes 1, so the mark stays
    // with its entry.
    if (m_nPreferIndex == a)
        m_nPreferIndex = b;
    else if (m_nPreferIndex == b)
        m_nPreferIndex = a;
}

void TFrameHotSpotMain::MoveRow(int by)
{
    const TListItem *selected = lvConnSettingTable->Selected;
    if (!selected)
        return;
    const int from = selected->Index;
    const int to = from + by;
    // The top row cannot move up nor the last one down, whatever state the arrow buttons are in.
    if (to < 0 || to >= RowCount())
        return;
    // The new order goes to the library before EntriesChanged, because the library writes the file
    // from what it holds.
    ExchangeRows(from, to);
    SendWeights("[QnUI] --> HotSpotMain: AddSetting HS20_Set_Weight: success\n",
                "[QnUI] --> HotSpotMain: AddSetting HS20_Set_Weight: fail\n");
    EntriesChanged();
    // The texts changed places but the selection stayed at the old position. It is moved along, so
    // pressing the same arrow again carries the same entry further.
    lvConnSettingTable->Items->Item[from]->Selected = false;
    lvConnSettingTable->Items->Item[to]->Selected = true;
}

// Sends the whole table, unused slots included; those have bValid 0. A refusal is only logged.
void TFrameHotSpotMain::SendWeights(const char *successLine, const char *failLine)
{
    DebugLog(3, QnCall(QNWLAPI.HS20_Set_Weight, m_WeightTable) == 1 ? successLine : failLine);
}

// BtnReset is not among these, since it works without a selected row; it follows the on and off
// switch instead.
void TFrameHotSpotMain::EnableRowButtons(bool on)
{
    BtnDeleteSetting->Enabled = on;
    BtnPrefer->Enabled = on;
    BtnModify->Enabled = on;
}

void TFrameHotSpotMain::UpdateArrows()
{
    const TListItem *selected = lvConnSettingTable->Selected;
    // No selection counts as -1, which turns both arrows off. With a single row, row 0 is both
    // first and last, so both are off as well.
    const int row = selected ? selected->Index : -1;
    BtnUp->Enabled = row > 0;
    BtnDown->Enabled = row >= 0 && row < RowCount() - 1;
}

bool TFrameHotSpotMain::MarkPreferred(int row, UCHAR type, UCHAR index, const char *unmarkOk, const char *unmarkFail)
{
    // The new entry is marked before the old one is unmarked, so a refusal here leaves the former
    // preference as it was.
    if (QnCall(QNWLAPI.HS20_Set_Prefer, HS20PreferArgument({type, index, 1})) != 1)
        return false;
    DebugLog(3, "[QnUI] --> HotSpotMain: HS20_Set_Prefer() success\n");
    SetPreferText(row, true);
    // Skips the unmarking when there is no former row or when the row is already the preferred
    // one; otherwise the mark just set would be taken away again.
    if (m_nPreferIndex != NO_PREFER && m_nPreferIndex >= 0 && m_nPreferIndex < RowCount() && m_nPreferIndex != row) {
        const HS20_WEIGHT_ENTRY &old = m_WeightTable.Entry[m_nPreferIndex];
        if (QnCall(QNWLAPI.HS20_Set_Prefer, HS20PreferArgument({old.ucType, old.ucIndex, 0})) == 1) {
            DebugLog(3, unmarkOk);
            SetPreferText(m_nPreferIndex, false);
        } else {
            DebugLog(3, unmarkFail);
        }
    }
    // Updated last, because the unmarking above still needs the former row.
    m_nPreferIndex = row;
    return true;
}

void TFrameHotSpotMain::SetPreferText(int row, bool on)
{
    // A row outside the list is ignored.
    if (row >= 0 && row < RowCount())
        lvConnSettingTable->Items->Item[row]->Caption = on ? "P" : "";
}
