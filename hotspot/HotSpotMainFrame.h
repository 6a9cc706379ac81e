#pragma once
// The Hotspot 2.0 window's main page: switching Hotspot 2.0 on and off, the
// priority table of credentials and profiles, the hand-over file and the
// current Hotspot 2.0 connection.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/HS20.h"
#include "ui/BaseFrame.h"

#include <optional>
#include <string>

class TQnImage;

class TFrameHotSpotMain : public TFrameBase {
public:
    explicit TFrameHotSpotMain(TComponent *AOwner);

    static constexpr int MAX_HS20_TABLE = 10;
    static constexpr int NO_PREFER = 99;

    TGroupBox *grpBoxHotSpot20 = nullptr;
    TRadioButton *rBtnEnableHS20 = nullptr;
    TRadioButton *rBtnDisableHS20 = nullptr;
    TGroupBox *grpBoxPriorityTable = nullptr;
    TListView *lvConnSettingTable = nullptr;
    TButton *BtnModify = nullptr;
    TButton *BtnDeleteSetting = nullptr;
    TButton *BtnPrefer = nullptr;
    TButton *BtnReset = nullptr;
    TQnImage *BtnUp = nullptr;
    TQnImage *BtnDown = nullptr;
    // Whether the current link came through Hotspot 2.0, and its timer.
    TLabel *lblConnectedHS20 = nullptr;
    TTimer *TimerConnectedHS20 = nullptr;

    // Hotspot 2.0 is on.
    bool m_bHS20Enabled = false;
    // Row of the preferred entry; NO_PREFER for none.
    int m_nPreferIndex = NO_PREFER;
    // Entries in the library's lists; the next entry of a kind gets its count
    // as index.
    int m_nCredentialCount = 0;
    int m_nProfileCount = 0;
    // One entry per row position, in row order.
    HS20_WEIGHT_TABLE m_WeightTable{};
    // The weight each row was added with: places a row being added.
    int m_nRowWeight[MAX_HS20_TABLE] = {};
    int m_nModifyRow = -1;
    bool m_bLoadingModify = false;
    // Full path of the library's hand-over file.
    char m_szIniPath[128] = {};

    void InitSkin();

    void rBtnEnableHS20Click(TObject *Sender);
    void rBtnDisableHS20Click(TObject *Sender);
    void BtnUpClick(TObject *Sender);
    void BtnDownClick(TObject *Sender);
    void lvConnSettingTableSelectItem(TObject *Sender, TListItem *Item, bool Selected);
    void BtnDeleteSettingClick(TObject *Sender);
    void BtnResetClick(TObject *Sender);
    void BtnPreferClick(TObject *Sender);
    void BtnModifyClick(TObject *Sender);
    // Back on the table from the page Modify opened (the table's choice was
    // cleared as it was left): its row is chosen again and the keyboard is
    // on Modify, as before Modify was pressed.
    void ReturnFromModify();
    void TimerConnectedHS20Timer(TObject *Sender);

    // Appends the row of an entry the library has just taken; false when the
    // table is full.
    bool AddTableRow(const std::string &name, UCHAR type, int weight, bool prefer);
    // A row's name, and its table rows.
    std::string RowName(int row) const;
    void SetRowName(int row, const std::string &name);
    int RowCount() const;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;

    // True, with the status text in `text`, when connected through a
    // Hotspot 2.0 entry at the current BSSID; otherwise false, text unchanged.
    bool IsConnectedHS20(std::string &text);
    bool ClearConnectedInfo();

    // How a failed write of the hand-over file is said: after a change, once
    // until a write succeeds again; for a switch-off it refuses, each time;
    // at the program's exit on standard error and in the log, since no box
    // may hold the exit up.
    enum class SaveFailureTold { Once, Always, AtExit };
    // The library writes its entries to the hand-over file, replacing the
    // one there whole. False when they were not saved: that is logged each
    // time and shown as `told` says.
    bool WriteHS20IniFile(const std::string &path, SaveFailureTold told = SaveFailureTold::Once);
    // The program's exit: Hotspot 2.0 goes off whether or not its entries
    // could be saved.
    void SwitchOffForExit();
    // After every change of the entries, their order or the preferred one
    // while Hotspot 2.0 is on: the file follows, so a program that ends
    // without switching off loses nothing.
    void EntriesChanged();
    // The identity and password of the entry named `name`, typed in the
    // prompt of its refused link: the library's entry changes and the file
    // follows. Why it was not taken, or empty.
    std::string ChangeEntryLogin(const std::string &name, const std::string &identity, const std::string &password);
    // Gives the file's entries back to the library and the table; the file
    // stays until the next change replaces it, so one complete copy is on
    // disk while Hotspot 2.0 is on too. A damaged file is refused with a
    // message and kept aside under a name of its own, so no entry is lost.
    bool LoadHS20IniFile();

private:
    // A failed write of the hand-over file was shown; cleared by the next
    // write that succeeds, so a failing disk gives one message, not one a
    // change.
    bool m_bSaveFailureSaid = false;
    // The program is ending: nothing is kept for later, nothing waits for a click.
    bool m_bProgramEnding = false;
    // The hand-over file as the program last read or wrote it; none when it
    // knows of no file there.
    std::optional<std::string> m_handOverBytes;

    // Before a write: a file changed since the program read or wrote it (a
    // hand edit, a file put there) is kept as a damaged one is at switch-on,
    // a copy under a name of its own, and stays in place until the write
    // replaces it whole. What to say of it (as `told` says, once the write
    // is done) goes to `kept`. False, with `why`, when it could not be kept:
    // it must not be written over then.
    bool SetChangedFileAside(const std::string &path, std::string &why, std::string &kept);
    // Says `text` in a box, or at the program's exit on standard error and
    // in the log.
    void TellFileText(const std::string &text, SaveFailureTold told);

    // The status text of a link made through an entry at the current BSSID.
    bool ConnectedText(std::string &text, bool log);
    void ResetTable();
    // Exchanges two rows' texts and entries; the preferred mark follows.
    void ExchangeRows(int a, int b);
    void MoveRow(int by);
    void SendWeights(const char *successLine, const char *failLine);
    void EnableRowButtons(bool on);
    // Up and Down are live only while the selected row can move that way.
    void UpdateArrows();
    // Marks the row preferred in the library and the list, unmarking the
    // former one; false when the library refused.
    bool MarkPreferred(int row, UCHAR type, UCHAR index, const char *unmarkOk, const char *unmarkFail);
    void SetPreferText(int row, bool on);
};
