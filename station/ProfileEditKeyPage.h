#pragma once
// The editor's Key page: the four WEP keys with their format and default
// key, or the pre-shared (or WAPI) key with its format. Keys are masked
// unless the user asks to see them, and the page cannot be left with a key of
// the wrong length or characters.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

class TFormProfileEdit;

class TFrameProfileEditKey : public TFrameBase {
public:
    explicit TFrameProfileEditKey(TFormProfileEdit *editor);

    TPanel *PanelPSK = nullptr;
    TLabel *lblPSKeyText = nullptr;
    TEdit *editPSKey = nullptr;
    TLabel *lblPSKKeyFormatText = nullptr;
    TComboBox *cBoxPSKKeyFormat = nullptr;
    TPanel *PanelWEP = nullptr;
    TLabel *lblDefaultTxKeyText = nullptr;
    TComboBox *cboxDefaultTxKey = nullptr;
    TLabel *lblWEPKeyFormatText = nullptr;
    TComboBox *cboxWEPKeyFormat = nullptr;
    TLabel *lblWEPKeyText = nullptr;
    // All four in one place; only the default key's is shown.
    TEdit *editWEPKey1 = nullptr;
    TEdit *editWEPKey2 = nullptr;
    TEdit *editWEPKey3 = nullptr;
    TEdit *editWEPKey4 = nullptr;
    TCheckBox *chboxShowPassword = nullptr;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void cboxDefaultTxKeyChange(TObject *Sender);
    void cboxWEPKeyFormatChange(TObject *Sender);
    void cBoxPSKKeyFormatChange(TObject *Sender);
    void chboxShowPasswordClick(TObject *Sender);
    // Loads the four keys, their formats and the default key from the
    // editor's values; the fields keep what is typed in them from then on,
    // through switches of Default Key and visits of the page, until the
    // next load.
    void FillWepKeyControls();
    void FillPskKeyControls();
    // Commits the keys and checks them; false keeps the page.
    bool SaveKeys();
    bool CheckKeySetting();
    // Empties the five key edits.
    void ClearKeys();

private:
    TFormProfileEdit *m_pEditor;
    // The format of each WEP key as the page holds it (0 hexadecimal, 1
    // ASCII): loaded with the keys, changed by Key Format for the key shown,
    // committed with the keys.
    int m_nWepFormat[4] = {};
    TEdit *WepKeyEdit(int key) const;
    // The key's field in front, Key Format showing that key's format.
    void ShowWepKey(int key);
    // The key's field takes as many characters as its format allows.
    void SetWepMaxLength(int key);
    // The default-key and format lists for the network; the default key shown.
    void FillWepLists(int key);
};

namespace profedit {
// Whether every character is a hexadecimal digit.
bool IsHexText(const std::string &text);
} // namespace profedit
