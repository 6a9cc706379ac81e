/*
 * Builds a dialog in which the user picks one wireless adapter and sees its details. The adapter
 * list and its count must be set before the dialog is shown, because FormShow fills the combo box
 * from them and selects the first entry. A change of selection goes through ShowAdapter, which
 * copies the adapter's fields into the string members and the read-only edits. OK stores the final
 * index and closes the dialog with mrOk, so the choice can be read from the members afterwards.
 */
#include "shell/SelectCardDialog.h"

#include "core/Text.h"
#include "ui/BaseForm.h"
#include "ui/ResourceForm.h"

TFormSelectCard *FormSelectCard = nullptr;

namespace {

TLabel *CaptionLabel(TForm *form, const char *name, int top)
{
    auto *label = new TLabel(form);
    label->Name = name;
    label->Parent = form;
    label->AutoSize = false;
    label->Alignment = taRightJustify;
    // Ends at 8 + 120 = 128, 8 pixels before the fields at 136; the 3 extra pixels centre the text
    // against a 21-pixel field.
    label->SetBounds(8, top + 3, 120, 16);
    return label;
}

TEdit *ReadOnlyEdit(TForm *form, const char *name, int top)
{
    auto *edit = new TEdit(form);
    edit->Name = name;
    edit->Parent = form;
    edit->ReadOnly = true;
    edit->SetBounds(136, top, 240, 21);
    return edit;
}

} // namespace

TFormSelectCard::TFormSelectCard(TComponent *AOwner) : TForm(AOwner)
{
    Name = "FormSelectCard";
    Caption = "Select Wireless LAN Card";
    BorderStyle = bsSingle;
    ClientWidth = 387;
    ClientHeight = 213;
    Font->Name = "Tahoma";

    lblFriendlyNameText = CaptionLabel(this, "lblFriendlyNameText", 16);
    lblDeviceDescriptionText = CaptionLabel(this, "lblDeviceDescriptionText", 48);
    lblHardwareIDText = CaptionLabel(this, "lblHardwareIDText", 80);
    lblLocationInfoText = CaptionLabel(this, "lblLocationInfoText", 112);
    lblManufactoryText = CaptionLabel(this, "lblManufactoryText", 144);

    cbBoxFriendlyName = new TComboBox(this);
    cbBoxFriendlyName->Name = "cbBoxFriendlyName";
    cbBoxFriendlyName->Parent = this;
    cbBoxFriendlyName->Style = csDropDownList;
    cbBoxFriendlyName->SetBounds(136, 16, 240, 21);
    cbBoxFriendlyName->OnChange = Method(this, &TFormSelectCard::cbBoxFriendlyNameChange);

    editDeviceDescription = ReadOnlyEdit(this, "editDeviceDescription", 48);
    editHardwareID = ReadOnlyEdit(this, "editHardwareID", 80);
    editLocationInfo = ReadOnlyEdit(this, "editLocationInfo", 112);
    editManufactory = ReadOnlyEdit(this, "editManufactory", 144);

    BtnOK = new TButton(this);
    BtnOK->Name = "BtnOK";
    BtnOK->Parent = this;
    BtnOK->SetBounds(156, 178, 75, 25);
    BtnOK->OnClick = Method(this, &TFormSelectCard::BtnOKClick);
    BtnOK->Default = true;

    OnShow = Method(this, &TFormSelectCard::FormShow);

    Caption = UIStr(STR_SELECT_CARD);
    Position = poDesktopCenter;
    lblFriendlyNameText->Caption = UIStr(STR_FRIENDLY_NAME);
    lblDeviceDescriptionText->Caption = UIStr(STR_DEVICE_DESCRIPTION);
    lblHardwareIDText->Caption = UIStr(STR_HARDWARE_ID);
    lblLocationInfoText->Caption = UIStr(STR_LOCATION_INFO);
    lblManufactoryText->Caption = UIStr(STR_MANUFACTORY);
    BtnOK->Caption = UIStr(STR_OK);
    cbBoxFriendlyName->Items->Clear();
}

TFormSelectCard::~TFormSelectCard()
{
    ForgetInstance(FormSelectCard, this);
}

void TFormSelectCard::FormShow(TObject *)
{
    // Cleared at each showing, so that opening the dialog again does not list the adapters twice.
    cbBoxFriendlyName->Items->Clear();
    if (!m_pAdapterList || m_nAdapterCount < 1)
        return;
    for (int i = 0; i < m_nAdapterCount; ++i)
        cbBoxFriendlyName->Items->Add(std::string(qn::FieldText(m_pAdapterList->Adapter[i].DevDesc)));
    cbBoxFriendlyName->ItemIndex = 0;
    m_nSelectedIndex = 0;
    // Called directly, since in the VCL setting ItemIndex from code does not raise OnChange and
    // the fields would stay blank.
    ShowAdapter(0);
}

void TFormSelectCard::cbBoxFriendlyNameChange(TObject *)
{
    m_nSelectedIndex = cbBoxFriendlyName->ItemIndex;
    ShowAdapter(m_nSelectedIndex);
}

void TFormSelectCard::BtnOKClick(TObject *)
{
    m_nSelectedIndex = cbBoxFriendlyName->ItemIndex;
    ModalResult = mrOk;
}

// Ignores an index outside the list and leaves the fields as they were: with three adapters 0 to 2
// are taken, while 3, or the -1 of an empty selection, is not.
void TFormSelectCard::ShowAdapter(int index)
{
    if (!m_pAdapterList || index < 0 || index >= m_nAdapterCount)
        return;
    const ADAPTER_INFO &a = m_pAdapterList->Adapter[index];
    m_strDevDesc = qn::FieldText(a.DevDesc);
    m_strHardwareID = qn::FieldText(a.HardwareID);
    m_strLocationInfo = qn::FieldText(a.LocationInfo);
    m_strManufactory = qn::FieldText(a.Manufactory);
    editDeviceDescription->Text = m_strDevDesc;
    editHardwareID->Text = m_strHardwareID;
    editLocationInfo->Text = m_strLocationInfo;
    editManufactory->Text = m_strManufactory;
}
