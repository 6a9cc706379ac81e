#pragma once
// The editor's EAP-FAST page: unauthenticated provisioning and its inner
// method, and the protected access credentials (PAC files) the profile uses.
// PAC files are the ".pac" files of the PAC folder (the process's current
// folder); the user imports others and removes listed ones.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/WlanTypes.h"
#include "ui/BaseFrame.h"

#include <memory>
#include <string>
#include <vector>

class TFormProfileEdit;

// One PAC file of the page.
struct _PAC_LIST_EX {
    int nUsed = 0; // 1: the profile uses it (the list shows "V")
    std::string strName;
    std::string strPath;
};

class TFrameProfileEditEAPFast : public TFrameBase {
public:
    static constexpr int kMaxPac = 50;

    explicit TFrameProfileEditEAPFast(TFormProfileEdit *editor);
    ~TFrameProfileEditEAPFast() override;

    TCheckBox *chBoxProvisionMode = nullptr;
    TLabel *lblProvisioningTunnel = nullptr;
    TComboBox *cBoxProvisioningTunnel = nullptr;
    TCheckBox *chBoxUsePAC = nullptr;
    TButton *BtnImport = nullptr;
    TButton *BtnRemove = nullptr;
    TListView *lvPACList = nullptr;
    TOpenDialog *OpenDialog = nullptr;

    // The page's PAC set between visits, and its row count.
    _PAC_LIST_EX m_PacTable[kMaxPac];
    int m_nPacCount = 0;
    // The objects behind the list's rows.
    std::vector<std::unique_ptr<_PAC_LIST_EX>> m_PacList;
    _PAC_LIST_EX *m_pSelected = nullptr;
    int m_nSelectedIndex = -1;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void chBoxProvisionModeClick(TObject *Sender);
    void chBoxUsePACClick(TObject *Sender);
    void BtnImportClick(TObject *Sender);
    void BtnRemoveClick(TObject *Sender);
    void lvPACListSelectItem(TObject *Sender, TListItem *Item, bool Selected);
    void lvPACListDblClick(TObject *Sender);
    void cBoxProvisioningTunnelChange(TObject *Sender);
    // A new profile's PAC set: the PAC folder's files, none used.
    void LoadPacList();
    void FillPacListView();
    // Clears the table and copies the list's rows into it.
    void ClearPacTable();
    // Takes a stored profile's PAC entries into the table.
    void SetPacTable(const std::vector<PAC_ENTRY> &entries, ULONG count);
    void SaveEapFast();

    // Where PAC files are looked for: the process's current folder.
    static std::string PacFolder();

private:
    TFormProfileEdit *m_pEditor;
    void RebuildListFromTable();
};

namespace profedit {
// Whether a PAC name can only name a file inside the PAC folder: not empty,
// not "." or "..", no path separator.
bool PlainFileName(const std::string &name);
// The file of the folder whose name equals `name` ignoring letter case
// (exactly equal preferred); empty when there is none.
std::string FindFileIgnoringCase(const std::string &folder, const std::string &name);
} // namespace profedit
