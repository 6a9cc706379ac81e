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
    void FillWepKeyControls();
    void FillPskKeyControls();
    // Commits the keys and checks them; false keeps the page.
    bool SaveKeys();
    bool CheckKeySetting();
    // Empties the five key edits.
    void ClearKeys();

private:
    TFormProfileEdit *m_pEditor;
    TEdit *WepKeyEdit(int key) const;
    void ShowWepKey(int key);
    void SetWepMaxLength(int length);
};

namespace profedit {
// Whether every character is a hexadecimal digit.
bool IsHexText(const std::string &text);
} // namespace profedit
