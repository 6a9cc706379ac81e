/*
 * Runs the EAP-FAST page and keeps its PAC set in two forms: the objects behind the rows of the
 * list view, and a fixed table that outlives a visit and is what SaveEapFast writes to the
 * profile. Loading, importing, removing and marking change the objects and then copy the rows back
 * into the table; entering the page goes the other way, from table to objects to rows. The rows
 * hold plain pointers to the objects, so replacing the objects must be followed by refilling the
 * view. Check boxes and the tunnel list write straight into the editor's own fields.
 */
#include "station/ProfileEditEAPFastPage.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "station/ProfileEdit8021XPage.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "ui/BaseForm.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using namespace profedit;

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal gets no end for the second text and would
    // read past a shorter one. The casts keep bytes above 127 from reaching tolower as negative
    // values, which it does not accept.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool HasPacExtension(const std::string &name)
{
    // More than four characters are required, so a file called just ".pac" does not count, while
    // "a.PAC" does.
    return name.size() > 4 && EqualIgnoringCase(std::string_view(name).substr(name.size() - 4), ".pac");
}

// Every "%s" (either case) of the text replaced by `value`.
std::string ReplaceFormat(std::string text, const std::string &value)
{
    for (size_t at = 0; (at = text.find('%', at)) != std::string::npos;) {
        if (at + 1 < text.size() && (text[at + 1] == 's' || text[at + 1] == 'S')) {
            text.replace(at, 2, value);
            // Steps over the inserted value, so a "%s" inside it is not expanded again and the
            // loop ends. With the value 50, "at most %s files" becomes "at most 50 files".
            at += value.size();
        } else {
            ++at;
        }
    }
    return text;
}

} // namespace

bool profedit::PlainFileName(const std::string &name)
{
    // Both separators are refused whatever the platform, although a backslash is an ordinary name
    // character on some.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

std::string profedit::FindFileIgnoringCase(const std::string &folder, const std::string &name)
{
    if (!PlainFileName(name))
        return {};
    std::error_code ec;
    if (fs::is_regular_file(fs::path(folder) / name, ec))
        return name;
    // With no exact match the smallest matching name in byte order wins, so the result does not
    // depend on the order in which the directory is read. Asked for "A.PAC" with "a.pac" and
    // "A.pac" present, it gives "A.pac".
    std::string found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (EqualIgnoringCase(candidate, name) && (found.empty() || candidate < found))
            found = candidate;
    }
    return found;
}

TFrameProfileEditEAPFast::TFrameProfileEditEAPFast(TFormProfileEdit *editor) : TFrameBase(editor), m_pEditor(editor)
{
    Name = "FrameProfileEditEAPFast";

    chBoxProvisionMode = NewCheckBox(this, this, "chBoxProvisionMode", 16, 4, 368, STR_PROVISION_MODE);
    chBoxProvisionMode->OnClick = Method(this, &TFrameProfileEditEAPFast::chBoxProvisionModeClick);
    lblProvisioningTunnel = NewCaption(this, this, "lblProvisioningTunnel", 32, 24, 130, STR_PROVISIONING_TUNNEL);
    cBoxProvisioningTunnel = NewDropDownList(this, this, "cBoxProvisioningTunnel", 170, 24, 170);
    cBoxProvisioningTunnel->OnChange = Method(this, &TFrameProfileEditEAPFast::cBoxProvisioningTunnelChange);
    lblProvisioningTunnel->Enabled = false;
    cBoxProvisioningTunnel->Enabled = false;

    // The list ends above the editor's buttons, at the page's 140 pixels.
    chBoxUsePAC = NewCheckBox(this, this, "chBoxUsePAC", 16, 46, 368, STR_USE_PAC);
    chBoxUsePAC->OnClick = Method(this, &TFrameProfileEditEAPFast::chBoxUsePACClick);
    // The narrow first column holds the "V" of a used file, the second its name.
    lvPACList = NewReportList(this, "lvPACList", 16, 66, 270, 70, {20, 230});
    lvPACList->Columns->Items[0]->Caption = "";
    lvPACList->Columns->Items[1]->Caption = "PAC File Name";
    lvPACList->ShowColumnHeaders = false;
    lvPACList->RowSelect = true;
    lvPACList->OnSelectItem = Method(this, &TFrameProfileEditEAPFast::lvPACListSelectItem);
    lvPACList->OnDblClick = Method(this, &TFrameProfileEditEAPFast::lvPACListDblClick);
    BtnImport = NewButton(this, "BtnImport", 296, 66, 88, 25, UIStr(STR_IMPORT));
    BtnImport->OnClick = Method(this, &TFrameProfileEditEAPFast::BtnImportClick);
    BtnRemove = NewButton(this, "BtnRemove", 296, 96, 88, 25, UIStr(STR_REMOVE));
    BtnRemove->OnClick = Method(this, &TFrameProfileEditEAPFast::BtnRemoveClick);

    OpenDialog = new TOpenDialog(this);
    OpenDialog->Name = "OpenDialog";
    m_PacList.reserve(kMaxPac);
}

// Nothing to delete by hand: the controls and the dialog belong to the page as their owner, and
// the list objects are held by unique_ptr.
TFrameProfileEditEAPFast::~TFrameProfileEditEAPFast() = default;

std::string TFrameProfileEditEAPFast::PacFolder()
{
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    // When the current folder cannot be read, "." still names it in relative form.
    return ec ? std::string(".") : cwd.string();
}

void TFrameProfileEditEAPFast::OnEnterPage(int)
{
    TFormProfileEdit &ed = *m_pEditor;
    cBoxProvisioningTunnel->Clear();
    if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA)
        AddCodes(cBoxProvisioningTunnel, kPeapInner);
    else
        AddCodes(cBoxProvisioningTunnel, kPeapInner, {INNER_MSCHAPV2, INNER_TLS});
    // Starts from the position chosen in the 802.1X page's tunnel list. That list may be longer
    // than this one, so position 2 against two items falls back to 0, and an empty list gets -1.
    const int chosen = ed.FrameProfileEdit8021X->cBoxTunnelAuthen->ItemIndex;
    cBoxProvisioningTunnel->ItemIndex = chosen >= 0 && chosen < cBoxProvisioningTunnel->Items->Count
                                            ? chosen
                                            : (cBoxProvisioningTunnel->Items->Count ? 0 : -1);
    const bool enhanced = QNWLAPI.bEAPFastEnhancement != 0;
    chBoxProvisionMode->Enabled = enhanced;
    lblProvisioningTunnel->Enabled = enhanced;
    cBoxProvisioningTunnel->Enabled = enhanced;
    lblProvisioningTunnel->Visible = enhanced;
    cBoxProvisioningTunnel->Visible = enhanced;
    chBoxUsePAC->Checked = ed.m_bUsePACSel != 0;
    chBoxProvisionMode->Checked = ed.m_bProvisionSel != 0;
    // Called directly because assigning Checked need not raise a click when the value stays the
    // same; the buttons would then keep their old state.
    chBoxUsePACClick(chBoxUsePAC);
    if (m_nPacCount > 0) {
        RebuildListFromTable();
        FillPacListView();
    }
}

bool TFrameProfileEditEAPFast::OnLeavePage(int)
{
    return true;
}

void TFrameProfileEditEAPFast::chBoxProvisionModeClick(TObject *Sender)
{
    // The editor's field holds the choice between visits; OnEnterPage sets the box from it.
    m_pEditor->m_bProvisionSel = chBoxProvisionMode->Checked ? 1 : 0;
}

void TFrameProfileEditEAPFast::chBoxUsePACClick(TObject *Sender)
{
    const bool use = chBoxUsePAC->Checked;
    BtnImport->Enabled = use;
    BtnRemove->Enabled = use;
    m_pEditor->m_bUsePACSel = use ? 1 : 0;
}

void TFrameProfileEditEAPFast::cBoxProvisioningTunnelChange(TObject *Sender)
{
    TFormProfileEdit &ed = *m_pEditor;
    // Stores the position in the list, not the method's code, and turns -1 for no selection into
    // 0. SaveEapFast translates the position later.
    ed.m_nProvTunnelSel = std::max(0, cBoxProvisioningTunnel->GetItemIndex());
    // Position 1 is TLS. The client certificate is dropped only when neither the tunnel nor the
    // provisioning uses TLS.
    if (ed.m_nPEAPTunnelSel != INNER_TLS && ed.m_nProvTunnelSel != 1)
        ed.m_WpaInfo.bClientCert = 0;
}

void TFrameProfileEditEAPFast::LoadPacList()
{
    // This frees the objects the view's rows still point to, so the remembered selection is reset
    // with them and FillPacListView must run before the rows are used again.
    m_PacList.clear();
    m_pSelected = nullptr;
    m_nSelectedIndex = -1;
    const std::string folder = PacFolder();
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The type query has its own error code, so one unreadable entry does not end the scan;
        // such an entry counts as no directory and is judged by its name.
        std::error_code kind;
        const std::string name = it->path().filename().string();
        if (!it->is_directory(kind) && HasPacExtension(name))
            names.push_back(name);
    }
    // Directory order is unspecified. Sorting fixes both the order of the rows and which files
    // stay when there are more than 50: the first 50 in byte order.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        if (static_cast<int>(m_PacList.size()) >= kMaxPac)
            break;
        auto pac = std::make_unique<_PAC_LIST_EX>();
        pac->strName = name;
        pac->strPath = (fs::path(folder) / name).string();
        m_PacList.push_back(std::move(pac));
    }
    FillPacListView();
}

void TFrameProfileEditEAPFast::FillPacListView()
{
    lvPACList->Items->BeginUpdate();
    lvPACList->Clear();
    for (const auto &pac : m_PacList) {
        TListItem *row = lvPACList->Items->Add();
        row->Caption = pac->nUsed == 1 ? "V" : "";
        row->SubItems->Add(pac->strName);
        // A borrowed pointer: the object stays owned by m_PacList and must live as long as the
        // row.
        row->Data = pac.get();
    }
    lvPACList->Items->EndUpdate();
    // Despite its name this call also refills the table from the new rows, so view and table agree
    // after each fill.
    ClearPacTable();
}

void TFrameProfileEditEAPFast::ClearPacTable()
{
    for (_PAC_LIST_EX &row : m_PacTable)
        row = {};
    // The count is capped at the table's size; rows beyond it would not be saved.
    m_nPacCount = std::min(lvPACList->Items->GetCount(), kMaxPac);
    for (int i = 0; i < m_nPacCount; ++i)
        if (auto *pac = static_cast<_PAC_LIST_EX *>(lvPACList->Items->Item[i]->GetData()))
            m_PacTable[i] = *pac;
}

void TFrameProfileEditEAPFast::SetPacTable(const std::vector<PAC_ENTRY> &entries, ULONG count)
{
    for (_PAC_LIST_EX &row : m_PacTable)
        row = {};
    m_nPacCount = 0;
    // The smallest of the stated count, the entries present and the table size: a count of 60 with
    // 55 entries takes 50.
    const size_t n = std::min<size_t>(std::min<size_t>(count, entries.size()), kMaxPac);
    for (size_t i = 0; i < n; ++i) {
        const PAC_ENTRY &e = entries[i];
        _PAC_LIST_EX row;
        row.nUsed = e.bUsed ? 1 : 0;
        // strnlen stops at the field's end, so a name that fills its field without a terminator is
        // read whole and no further.
        row.strName.assign(e.PacName, strnlen(e.PacName, sizeof e.PacName));
        row.strPath.assign(e.PacFilePath, strnlen(e.PacFilePath, sizeof e.PacFilePath));
        // A stored name is only ever a file of the PAC folder.
        if (!PlainFileName(row.strName)) {
            DebugLog(1, "[QnUI] PAC entry with the name \"%s\" refused: not a plain file name\n", row.strName.c_str());
            continue;
        }
        // The count moves only for accepted entries, so a refused one leaves no gap: with the
        // second of three refused, the others take rows 0 and 1. The view is not touched here;
        // OnEnterPage builds it from the table.
        m_PacTable[m_nPacCount++] = row;
    }
}

void TFrameProfileEditEAPFast::BtnImportClick(TObject *Sender)
{
    if (lvPACList->Items->Count >= kMaxPac) {
        ShowMessageBox(ReplaceFormat(UIStr(STR_PAC_LIST_MAX_ITEM), std::to_string(kMaxPac)), 0);
        return;
    }
    OpenDialog->DefaultExt = "pac";
    OpenDialog->Filter = "PAC File(*.pac)|*.pac";
    OpenDialog->FileName = "*.pac";
    if (!OpenDialog->Execute())
        return;
    const std::string path = OpenDialog->FileName;
    // The profile keeps the path whole or not at all.
    constexpr size_t kPathBytes = sizeof(PAC_ENTRY::PacFilePath) - 1;
    if (path.size() > kPathBytes) {
        ShowMessageBox("The path of " + path + " is longer than the " + std::to_string(kPathBytes) +
                           " bytes a profile keeps. Please move the file to a folder with a shorter path.",
                       0);
        return;
    }
    // Set before the search for duplicates, so picking a file that is already listed still makes
    // it the profile's PAC path.
    m_pEditor->m_strPACPathSel = path;
    for (const auto &pac : m_PacList)
        if (pac->strPath == path)
            return;
    auto pac = std::make_unique<_PAC_LIST_EX>();
    // The listed name gets a capital extension whatever the file had: "bob.pac" is shown as
    // "bob.PAC".
    pac->strName = fs::path(path).stem().string() + ".PAC";
    pac->strPath = path;
    m_PacList.push_back(std::move(pac));
    FillPacListView();
}

void TFrameProfileEditEAPFast::BtnRemoveClick(TObject *Sender)
{
    if (lvPACList->Items->Count == 0)
        return;
    if (!m_pSelected || m_nSelectedIndex < 0 || m_nSelectedIndex >= static_cast<int>(m_PacList.size())) {
        ShowMessageBox(UIStr(STR_NOSELECTEDITEM), 0);
        return;
    }
    // Files are deleted only inside the PAC folder: a row imported from
    // elsewhere leaves its file alone, and a name never leads out.
    const fs::path folder = PacFolder();
    std::error_code ec;
    const fs::path path(m_pSelected->strPath);
    // Compares the folders themselves and not their spelling. If either cannot be examined the
    // result is false and this step deletes nothing.
    if (path.has_filename() && fs::equivalent(path.parent_path(), folder, ec))
        fs::remove(path, ec);
    const std::string local = FindFileIgnoringCase(folder.string(), m_pSelected->strName);
    if (!local.empty())
        fs::remove(folder / local, ec);
    // The row goes before its object, since it points to it. One index serves both because rows
    // are added in the order of m_PacList.
    lvPACList->Items->Delete(m_nSelectedIndex);
    m_PacList.erase(m_PacList.begin() + m_nSelectedIndex);
    m_pSelected = nullptr;
    m_nSelectedIndex = -1;
    ClearPacTable();
}

void TFrameProfileEditEAPFast::lvPACListSelectItem(TObject *Sender, TListItem *Item, bool Selected)
{
    // Deselection is ignored, so the last selected row stays remembered when the list merely loses
    // its selection.
    if (!Selected || !Item)
        return;
    m_pSelected = static_cast<_PAC_LIST_EX *>(Item->GetData());
    if (m_pSelected)
        m_nSelectedIndex = Item->Index;
}

void TFrameProfileEditEAPFast::lvPACListDblClick(TObject *Sender)
{
    if (lvPACList->Items->Count == 0)
        return;
    if (m_nSelectedIndex < 0 || m_nSelectedIndex >= lvPACList->Items->Count || !m_pSelected) {
        ShowMessageBox(UIStr(STR_NOSELECTEDITEM), 0);
        return;
    }
    // The object behind the row is changed first, then the mark shown; the table is copied from
    // the objects last, so the new state is what gets saved.
    m_pSelected->nUsed = m_pSelected->nUsed == 1 ? 0 : 1;
    lvPACList->Items->Item[m_nSelectedIndex]->Caption = m_pSelected->nUsed == 1 ? "V" : "";
    ClearPacTable();
}

void TFrameProfileEditEAPFast::SaveEapFast()
{
    TFormProfileEdit &ed = *m_pEditor;
    _WPA_INFO &w = ed.m_WpaInfo;
    w.bProvision = ed.m_bProvisionSel;
    w.bPAC = ed.m_bUsePACSel;
    // Turns the list position into the method code: 2 is GTC, 1 is TLS, anything else MSCHAPv2.
    // For other EAP methods the stored code is left as it was.
    if (ed.m_nEAPMethodSel == EAP_FAST)
        w.nProvisioningTunnel = ed.m_nProvTunnelSel == 2   ? INNER_GTC
                                : ed.m_nProvTunnelSel == 1 ? INNER_TLS
                                                           : INNER_MSCHAPV2;
    w.strPACFilePath = ed.m_strPACPathSel;
    w.nPACCount = m_nPacCount;
    // Starts from blank entries, so nothing of an earlier save remains in them.
    w.PACList.assign(static_cast<size_t>(m_nPacCount), PAC_ENTRY{});
    for (int i = 0; i < m_nPacCount; ++i) {
        PAC_ENTRY &e = w.PACList[static_cast<size_t>(i)];
        e.bUsed = static_cast<ULONG>(m_PacTable[i].nUsed);
        qn::CopyToField(e.PacName, m_PacTable[i].strName);
        qn::CopyToField(e.PacFilePath, m_PacTable[i].strPath);
    }
}

void TFrameProfileEditEAPFast::RebuildListFromTable()
{
    // Leaves the view's rows pointing to freed objects, so the caller must go on to
    // FillPacListView, as OnEnterPage does.
    m_PacList.clear();
    m_pSelected = nullptr;
    m_nSelectedIndex = -1;
    for (int i = 0; i < m_nPacCount; ++i)
        m_PacList.push_back(std::make_unique<_PAC_LIST_EX>(m_PacTable[i]));
}
