/*
 * Loads the stored aggregation capability into the controls on entry and, on Apply, sends the
 * controls' state out twice, as a working structure and as a packed word for storage. Ack policy
 * boxes and coexistence commands do not wait for Apply: they take effect through their own
 * handlers at once. Between OnEnterPage and OnLeavePage a timer polls the driver's block-ack table
 * and refills the originator and recipient lists. The add and delete buttons set the direction on
 * a sibling page and have the dialog switch to it.
 */
#include "advanced/nSettingPage.h"

#include "advanced/AddBlockAckPage.h"
#include "advanced/DeleteBlockAckPage.h"
#include "advanced/PageControls.h"
#include "advanced/nSettingForm.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "ui/BaseForm.h"

#include <cstdio>

namespace {

// Off is 2, not 0. A stored 0 therefore also shows as unchecked, and Apply then writes it as 2.
constexpr UCHAR kMpduOn = 1;
constexpr UCHAR kMpduOff = 2;
// The value 2 has no name here: OnEnterPage shows it as "SM enable", and Apply then writes 3.
constexpr UCHAR kSmpsStatic = 0;
constexpr UCHAR kSmpsDynamic = 1;
constexpr UCHAR kSmpsEnabled = 3;

// Builds the address column followed by TID[0] to TID[7]. FillList relies on this order, since it
// adds the texts by position.
TListView *NewBAList(TComponent *owner, TWinControl *parent, const char *name)
{
    auto *list = new TListView(owner);
    list->Name = name;
    list->Parent = parent;
    list->SetBounds(6, 18, 176, 84);
    list->ViewStyle = vsReport;
    list->ReadOnly = true;
    list->RowSelect = true;
    TListColumn *mac = list->Columns->Add();
    mac->Width = 100;
    mac->Caption = "MAC";
    for (int t = 0; t < 8; ++t) {
        TListColumn *c = list->Columns->Add();
        // 25 pixels would cut the header to "TID[": as wide as it takes.
        c->Caption = "TID[" + std::to_string(t) + "]";
        c->Width = ColumnHeaderWidth;
    }
    return list;
}

} // namespace

TFrame80211nSetting::TFrame80211nSetting(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "Frame80211nSetting";

    chBoxAMSDU = NewCheckBox(this, this, "chBoxAMSDU", 10, 6, 80, "A-MSDU");
    // Radio buttons exclude each other within one parent, so each pair gets its own panel. Placed
    // directly on the page, the Max and the Manual/Auto buttons would form a single group of four.
    panelAmsduMax = NewGroupPanel(this, this, "panelAmsduMax", 100, 4, 200, 21);
    rBtnMax3839 = NewRadioButton(this, panelAmsduMax, "rBtnMax3839", 0, 2, 95, "Max:3839");
    rBtnMax7935 = NewRadioButton(this, panelAmsduMax, "rBtnMax7935", 100, 2, 95, "Max:7935");
    chBoxMPDU = NewCheckBox(this, this, "chBoxMPDU", 10, 28, 140, "MPDU Aggregation");
    panelBASetup = NewGroupPanel(this, this, "panelBASetup", 160, 26, 150, 21);
    rBtnManual = NewRadioButton(this, panelBASetup, "rBtnManual", 0, 2, 70, "Manual");
    rBtnAuto = NewRadioButton(this, panelBASetup, "rBtnAuto", 75, 2, 70, "Auto");
    lblMpduDensity = NewCaptionLabel(this, this, "lblMpduDensity", 26, 52, 90, "Mpdu Density");
    cBoxMpduDensity = NewListBox(this, this, "cBoxMpduDensity", 120, 49, 50);
    // The items run from 0 in steps of one, so an item's index is the density itself. OnEnterPage
    // and WorkingCapability use the index as the value without converting it.
    for (int d = 0; d <= 7; ++d)
        cBoxMpduDensity->Items->Add(std::to_string(d));
    cBoxMpduDensity->ItemIndex = 0;
    btnApply = NewPushButton(this, this, "btnApply", 310, 4, 80, "Apply");

    grpBoxSMPSMode = NewGroupBox(this, this, "grpBoxSMPSMode", 10, 74, 185, 80, "Spatial Multiplexing Power Save");
    rBtnSMEnable = NewRadioButton(this, grpBoxSMPSMode, "rBtnSMEnable", 10, 18, 165, "SM enable");
    rBtnStaticSMPS = NewRadioButton(this, grpBoxSMPSMode, "rBtnStaticSMPS", 10, 38, 165, "Static SMPS");
    rBtnDynamicSMPS = NewRadioButton(this, grpBoxSMPSMode, "rBtnDynamicSMPS", 10, 58, 165, "Dynamic SMPS");

    grpBoxAckPolicy = NewGroupBox(this, this, "grpBoxAckPolicy", 205, 74, 185, 80, "Ack Policy");
    chBoxACBE = NewCheckBox(this, grpBoxAckPolicy, "chBoxACBE", 10, 22, 80, "AC_BE");
    chBoxACBK = NewCheckBox(this, grpBoxAckPolicy, "chBoxACBK", 95, 22, 80, "AC_BK");
    chBoxACVI = NewCheckBox(this, grpBoxAckPolicy, "chBoxACVI", 10, 48, 80, "AC_VI");
    chBoxACVO = NewCheckBox(this, grpBoxAckPolicy, "chBoxACVO", 95, 48, 80, "AC_VO");

    lblTGnWiFi = NewCaptionLabel(this, this, "lblTGnWiFi", 10, 163, 62, "TGn WiFi");
    cBoxTGnWiFi = NewListBox(this, this, "cBoxTGnWiFi", 75, 160, 315);
    // The item texts are the commands themselves: OnCbnSelchangeComboCoex sends the chosen text as
    // it stands, so rewording an item would change what is sent.
    for (const char *command : QNWL_COEX_COMMANDS)
        cBoxTGnWiFi->Items->Add(command);
    cBoxTGnWiFi->ItemIndex = 0;

    // The two tables end above the window's lower corners.
    grpBoxOriginator = NewGroupBox(this, this, "grpBoxOriginator", 10, 186, 188, 134, "Originator of");
    lvOriginatorList = NewBAList(this, grpBoxOriginator, "lvOriginatorList");
    btnAddOrigi = NewPushButton(this, grpBoxOriginator, "btnAddOrigi", 6, 104, 30, "+");
    btnDeleteOrigi = NewPushButton(this, grpBoxOriginator, "btnDeleteOrigi", 40, 104, 30, "-");
    btnDeleteAllOrigi = NewPushButton(this, grpBoxOriginator, "btnDeleteAllOrigi", 74, 104, 40, "-All");
    btnDeleteAllOrigi->Visible = false;
    grpBoxRecipient = NewGroupBox(this, this, "grpBoxRecipient", 202, 186, 188, 134, "Recipient of");
    lvRecipientList = NewBAList(this, grpBoxRecipient, "lvRecipientList");
    btnAddRecip = NewPushButton(this, grpBoxRecipient, "btnAddRecip", 6, 104, 30, "+");
    btnDeleteRecip = NewPushButton(this, grpBoxRecipient, "btnDeleteRecip", 40, 104, 30, "-");
    btnDeleteAllRecip = NewPushButton(this, grpBoxRecipient, "btnDeleteAllRecip", 74, 104, 40, "-All");
    btnDeleteAllRecip->Visible = false;

    // Without this capability flag the ack policy and coexistence controls are hidden but still
    // exist, so the code that reads or sets them needs no extra check.
    if (!QNWLAPI.bACKPolicy_CoexMode_11nPage) {
        for (TControl *c : {static_cast<TControl *>(grpBoxAckPolicy), static_cast<TControl *>(chBoxACBE),
                            static_cast<TControl *>(chBoxACBK), static_cast<TControl *>(chBoxACVI),
                            static_cast<TControl *>(chBoxACVO), static_cast<TControl *>(lblTGnWiFi),
                            static_cast<TControl *>(cBoxTGnWiFi)})
            c->Visible = false;
    }

    // Ticks once a second. OnEnterPage and OnLeavePage switch it on and off, so the driver is not
    // polled while another page is open.
    TimerQueryBATable =
        NewTimer(this, "TimerQueryBATable", 1000, Method(this, &TFrame80211nSetting::TimerQueryBATableTimer));

    // The handlers are attached after the controls have their first values, so nothing set above
    // can run one on a half-built page.
    chBoxAMSDU->OnClick = Method(this, &TFrame80211nSetting::OnCheckEnableAmsdu);
    chBoxMPDU->OnClick = Method(this, &TFrame80211nSetting::OnCheckEnableBA);
    btnApply->OnClick = Method(this, &TFrame80211nSetting::OnApply);
    // The Enter key triggers Apply.
    btnApply->Default = true;
    cBoxTGnWiFi->OnChange = Method(this, &TFrame80211nSetting::OnCbnSelchangeComboCoex);
    for (TCheckBox *box : {chBoxACBE, chBoxACBK, chBoxACVI, chBoxACVO})
        box->OnClick = Method(this, &TFrame80211nSetting::OnCheckEnableAckPolicy);
    btnAddOrigi->OnClick = Method(this, &TFrame80211nSetting::btnAddOrigiClick);
    btnAddRecip->OnClick = Method(this, &TFrame80211nSetting::btnAddRecipClick);
    btnDeleteOrigi->OnClick = Method(this, &TFrame80211nSetting::btnDeleteOrigiClick);
    btnDeleteRecip->OnClick = Method(this, &TFrame80211nSetting::btnDeleteRecipClick);
    btnDeleteAllOrigi->OnClick = Method(this, &TFrame80211nSetting::btnDeleteAllOrigiClick);
    btnDeleteAllRecip->OnClick = Method(this, &TFrame80211nSetting::btnDeleteAllRecipClick);
    for (TControl *c : {btnDeleteOrigi, btnDeleteRecip, btnDeleteAllOrigi, btnDeleteAllRecip})
        c->NeverFirstFocus = true;
}

void TFrame80211nSetting::OnEnterPage(int)
{
    ULONG stored = 0;
    // When the read fails, the controls and the two kept bytes stay as they were, and a later
    // Apply sends those.
    if (QnCall(QNWLAPI.QNWL_ReadBACap, &stored) != 0) {
        // The two low bytes are kept whole for the next Apply: a stored word ending in 0x1220
        // gives 0x20 for byte 0 and 0x12 for byte 1.
        m_ucKeptByte0 = static_cast<UCHAR>(stored & 0xFF);
        m_ucKeptByte1 = static_cast<UCHAR>((stored >> 8) & 0xFF);
        // The 7935 bit counts only together with the A-MSDU bit. If it is set alone, the page
        // shows 3839, and Apply then clears it.
        const bool amsdu = QnGetBits(stored, BA_CAP_Amsdu) != 0;
        chBoxAMSDU->Checked = amsdu;
        (amsdu && QnGetBits(stored, BA_CAP_Amsdu7935) != 0 ? rBtnMax7935 : rBtnMax3839)->Checked = true;
        chBoxMPDU->Checked = QnGetBits(stored, BA_CAP_MpduAggregation) == kMpduOn;
        (QnGetBits(stored, BA_CAP_AutoBA) != 0 ? rBtnAuto : rBtnManual)->Checked = true;
        cBoxMpduDensity->ItemIndex = static_cast<int>(QnGetBits(stored, BA_CAP_MpduDensity));
        // Two values have buttons of their own; whatever else is stored falls to "SM enable", so
        // one button of the group is checked in every case.
        const DWORD smps = QnGetBits(stored, BA_CAP_Smps);
        (smps == kSmpsStatic ? rBtnStaticSMPS : smps == kSmpsDynamic ? rBtnDynamicSMPS : rBtnSMEnable)->Checked = true;
    }

    // The pointer is tested here rather than left to QnCall, to tell a library without this
    // function from a read that fails. In the first case the boxes stay untouched; in the second
    // the defaults below are written.
    if (QNWLAPI.QNWL_ReadAckPolicy) {
        ULONG be = 0, bk = 0, vi = 0, vo = 0;
        if (QNWLAPI.QNWL_ReadAckPolicy(&be, &bk, &vi, &vo) != 0) {
            chBoxACBE->Checked = be != 0;
            chBoxACBK->Checked = bk != 0;
            chBoxACVI->Checked = vi != 0;
            chBoxACVO->Checked = vo != 0;
        } else {
            // No policy could be read, so all four categories are stored as on and the boxes are
            // set to match. QNWL_SetAckPolicy is not called here, unlike after a click.
            QnCall(QNWLAPI.QNWL_WriteAckPolicy, ULONG{1}, ULONG{1}, ULONG{1}, ULONG{1});
            for (TCheckBox *box : {chBoxACBE, chBoxACBK, chBoxACVI, chBoxACVO})
                box->Checked = true;
        }
    }

    // Has to follow the loading above, because what is enabled depends on the boxes and buttons
    // just set.
    UpdateControls();
    // The lists keep their previous rows until the first tick, about a second from now.
    TimerQueryBATable->Enabled = true;
}

bool TFrame80211nSetting::OnLeavePage(int)
{
    TimerQueryBATable->Enabled = false;
    return true;
}

// ---- Handlers ----

void TFrame80211nSetting::OnApply(TObject *Sender)
{
    // Both calls are needed: this one takes the working structure, the next one the packed word.
    // OnEnterPage loads the controls from the stored word, so without the second call the next
    // entry would bring the old settings back.
    QnCall(QNWLAPI.QNWL_SetBACap, WorkingCapability());
    QnCall(QNWLAPI.QNWL_WriteBACap, StoredCapability());
    UpdateControls();
}

void TFrame80211nSetting::OnCheckEnableAmsdu(TObject *Sender)
{
    UpdateControls();
}

void TFrame80211nSetting::OnCheckEnableBA(TObject *Sender)
{
    UpdateControls();
}

void TFrame80211nSetting::OnCbnSelchangeComboCoex(TObject *Sender)
{
    // A negative index means that nothing is selected, so there is no command to send.
    if (cBoxTGnWiFi->ItemIndex < 0)
        return;
    char command[256] = {};
    qn::CopyToField(command, cBoxTGnWiFi->GetText());
    QnCall(QNWLAPI.QNWL_SetCoexMode, static_cast<const char *>(command));
}

void TFrame80211nSetting::OnCheckEnableAckPolicy(TObject *Sender)
{
    // Both calls take the whole set, so a click on one box sends all four states, each as 0 or 1.
    const ULONG be = chBoxACBE->Checked, bk = chBoxACBK->Checked, vi = chBoxACVI->Checked, vo = chBoxACVO->Checked;
    // Stored as well as set, because OnEnterPage fills the boxes from what QNWL_ReadAckPolicy
    // returns.
    QnCall(QNWLAPI.QNWL_WriteAckPolicy, be, bk, vi, vo);
    QnCall(QNWLAPI.QNWL_SetAckPolicy, be, bk, vi, vo);
}

void TFrame80211nSetting::TimerQueryBATableTimer(TObject *Sender)
{
    BA_TABLE table{};
    // A failed query leaves the last rows standing instead of emptying the lists.
    if (QnCall(QNWLAPI.QNWL_QueryBATable, &table) == 0)
        return;
    // Each half of the table has its own valid flag. An invalid half gives no rows, so its list is
    // emptied while the other one is still filled.
    m_OriginatorRows = TableRows(table.Originator, table.bOriginatorValid != 0);
    FillList(lvOriginatorList, m_OriginatorRows);
    m_RecipientRows = TableRows(table.Recipient, table.bRecipientValid != 0);
    FillList(lvRecipientList, m_RecipientRows);
}

// Direction 0 stands for originator and 1 for recipient, here and in the five handlers that
// follow.
void TFrame80211nSetting::btnAddOrigiClick(TObject *Sender)
{
    OpenAddPage(0);
}

void TFrame80211nSetting::btnAddRecipClick(TObject *Sender)
{
    OpenAddPage(1);
}

void TFrame80211nSetting::btnDeleteOrigiClick(TObject *Sender)
{
    OpenDeletePage(0, false);
}

void TFrame80211nSetting::btnDeleteRecipClick(TObject *Sender)
{
    OpenDeletePage(1, false);
}

void TFrame80211nSetting::btnDeleteAllOrigiClick(TObject *Sender)
{
    OpenDeletePage(0, true);
}

void TFrame80211nSetting::btnDeleteAllRecipClick(TObject *Sender)
{
    OpenDeletePage(1, true);
}

// ---- Helpers ----

void TFrame80211nSetting::UpdateControls()
{
    // Density and the Manual/Auto choice need aggregation on; the session buttons need Manual as
    // well. With aggregation on and Auto chosen, the density can be changed but "+" and "-" are
    // disabled. The radio buttons have no click handler, so a switch between Manual and Auto
    // reaches the session buttons at the next call of this method, such as the one in OnApply.
    const bool mpdu = chBoxMPDU->Checked;
    const bool manual = rBtnManual->Checked;
    for (TControl *c : {static_cast<TControl *>(rBtnAuto), static_cast<TControl *>(rBtnManual),
                        static_cast<TControl *>(cBoxMpduDensity), static_cast<TControl *>(lblMpduDensity)})
        c->Enabled = mpdu;
    for (TButton *b : {btnAddOrigi, btnDeleteOrigi, btnDeleteAllOrigi, btnAddRecip, btnDeleteRecip, btnDeleteAllRecip})
        b->Enabled = mpdu && manual;
    const bool amsdu = chBoxAMSDU->Checked;
    rBtnMax3839->Enabled = amsdu;
    rBtnMax7935->Enabled = amsdu;
}

// Reads the controls and changes nothing, so OnApply can have it run twice, the second time
// through StoredCapability, and get the same values.
BA_CAP_SETTING TFrame80211nSetting::WorkingCapability() const
{
    BA_CAP_SETTING s{};
    // These are 32 each until a read of the stored word has succeeded.
    s.Byte0 = m_ucKeptByte0;
    s.Byte1 = m_ucKeptByte1;
    s.MpduAggregation = chBoxMPDU->Checked ? kMpduOn : kMpduOff;
    // Without a selection the index is -1, which would become 255 as an unsigned byte; it is
    // raised to 0 first.
    s.MpduDensity = static_cast<UCHAR>(std::max(cBoxMpduDensity->GetItemIndex(), 0));
    s.Amsdu = chBoxAMSDU->Checked ? 1 : 0;
    // The larger size is reported only with A-MSDU on, since the radio button stays checked while
    // it is disabled.
    s.Amsdu7935 = chBoxAMSDU->Checked && rBtnMax7935->Checked ? 1 : 0;
    s.Smps = rBtnStaticSMPS->Checked ? kSmpsStatic : rBtnDynamicSMPS->Checked ? kSmpsDynamic : kSmpsEnabled;
    s.AutoBA = rBtnAuto->Checked ? 1 : 0;
    return s;
}

// Packs the result of WorkingCapability, so the stored and the working form cannot disagree.
ULONG TFrame80211nSetting::StoredCapability() const
{
    const BA_CAP_SETTING s = WorkingCapability();
    // The kept bytes are the base and the fields are set over them: 0x20 and 0x20 start the word
    // as 0x2020. Higher bits start at zero, so those outside the fields below are not carried over
    // from the stored word.
    DWORD w = static_cast<DWORD>(s.Byte0) | (static_cast<DWORD>(s.Byte1) << 8);
    w = QnSetBits(w, BA_CAP_AutoBA, s.AutoBA);
    w = QnSetBits(w, BA_CAP_MpduAggregation, s.MpduAggregation);
    w = QnSetBits(w, BA_CAP_MpduDensity, s.MpduDensity);
    w = QnSetBits(w, BA_CAP_Amsdu, s.Amsdu);
    w = QnSetBits(w, BA_CAP_Amsdu7935, s.Amsdu7935);
    w = QnSetBits(w, BA_CAP_Smps, s.Smps);
    return w;
}

// A valid part must have 32 entries behind the pointer; for an invalid one the pointer is not
// read. Rows keep the table's order.
std::vector<TFrame80211nSetting::BARow> TFrame80211nSetting::TableRows(const BA_TABLE_ENTRY *entries, bool valid)
{
    std::vector<BARow> rows;
    if (!valid)
        return rows;
    for (int i = 0; i < 32; ++i) {
        const BA_TABLE_ENTRY &e = entries[i];
        // An entry without any TID bit holds no session and is skipped, whatever address it has.
        if (e.TidBitmap == 0)
            continue;
        BARow row;
        char mac[18];
        std::snprintf(mac, sizeof mac, "%02X-%02X-%02X-%02X-%02X-%02X", e.PeerMac[0], e.PeerMac[1], e.PeerMac[2],
                      e.PeerMac[3], e.PeerMac[4], e.PeerMac[5]);
        row.mac = mac;
        // Bit t of the bitmap decides whether the value for TID t is shown. With a bitmap of 0x05,
        // TID[0] and TID[2] show their values and the other six columns show "-".
        for (int t = 0; t < 8; ++t)
            row.tid[static_cast<size_t>(t)] = (e.TidBitmap & (1u << t)) ? std::to_string(e.TidValue[t]) : "-";
        rows.push_back(row);
    }
    return rows;
}

void TFrame80211nSetting::FillList(TListView *list, const std::vector<BARow> &rows)
{
    // Holds back repainting while the list is cleared and refilled, which would otherwise flicker
    // at every timer tick. It must be paired with the EndUpdate below.
    list->Items->BeginUpdate();
    list->Items->Clear();
    for (const BARow &row : rows) {
        TListItem *item = list->Items->Add();
        // The caption fills the MAC column, and the sub-items fill the TID columns from left to
        // right.
        item->Caption = row.mac;
        for (const std::string &t : row.tid)
            item->SubItems->Add(t);
    }
    list->Items->EndUpdate();
}

void TFrame80211nSetting::OpenAddPage(UCHAR direction)
{
    if (!Form80211nSetting)
        return;
    // Set before the switch, so the page already has its direction when it is shown.
    Form80211nSetting->FrameAddBlockAck->m_ucDirection = direction;
    Form80211nSetting->ShowDialogPage(Form80211nSetting->FrameAddBlockAck);
}

void TFrame80211nSetting::OpenDeletePage(UCHAR direction, bool allTids)
{
    if (!Form80211nSetting)
        return;
    TFrameDeleteBlockAck *page = Form80211nSetting->FrameDeleteBlockAck;
    page->m_ucDirection = direction;
    // The two flags are opposites: exactly one of them is 1. Both are written on every opening,
    // since the page object is reused and would otherwise keep the earlier choice.
    page->m_bAllTid = allTids ? 1 : 0;
    page->m_bOneTid = allTids ? 0 : 1;
    Form80211nSetting->ShowDialogPage(page);
}
