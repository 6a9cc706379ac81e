#pragma once
// The adapter chooser, shown modally when the library reports several adapters.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"

#include <string>

class TFormSelectCard : public TForm {
public:
    explicit TFormSelectCard(TComponent *AOwner);
    ~TFormSelectCard() override;

    TLabel *lblFriendlyNameText = nullptr;
    TLabel *lblDeviceDescriptionText = nullptr;
    TLabel *lblHardwareIDText = nullptr;
    TLabel *lblLocationInfoText = nullptr;
    TLabel *lblManufactoryText = nullptr;
    TComboBox *cbBoxFriendlyName = nullptr;
    TEdit *editDeviceDescription = nullptr;
    TEdit *editHardwareID = nullptr;
    TEdit *editLocationInfo = nullptr;
    TEdit *editManufactory = nullptr;
    TButton *BtnOK = nullptr;

    // Handed over by the main window while the dialog is open; not owned.
    ADAPTER_LIST *m_pAdapterList = nullptr;
    // The number of records m_pAdapterList really holds (its count field is
    // the library's and may claim more).
    int m_nAdapterCount = 0;
    int m_nSelectedIndex = 0;
    std::string m_strDevDesc;
    std::string m_strHardwareID;
    std::string m_strLocationInfo;
    std::string m_strManufactory;

    void FormShow(TObject *Sender);
    void cbBoxFriendlyNameChange(TObject *Sender);
    void BtnOKClick(TObject *Sender);

private:
    void ShowAdapter(int index);
};

extern TFormSelectCard *FormSelectCard;
