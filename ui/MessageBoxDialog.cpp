#include "ui/MessageBoxDialog.h"

#include "ui/BaseForm.h"
#include "ui/ResourceForm.h"

#include <algorithm>

TFormMessageBox *FormMessageBox = nullptr;

namespace {

// The box as designed: the message beside the icon, the buttons below it.
constexpr int kWidth = 314, kHeight = 121;
constexpr int kTextLeft = 56, kTextTop = 8, kTextWidth = 233, kTextHeight = 68;
constexpr int kButtonsLeft = 60, kButtonsGap = 2;
// A long message is read in lines no wider than this before the box grows down.
constexpr int kReadableWidth = 420;
constexpr int kWidthStep = 20;
// What the desktop's frame and title bar take around the box.
constexpr int kFrameAcross = 16, kFrameDown = 48;

} // namespace

TFormMessageBox::TFormMessageBox(TComponent *AOwner) : TForm(AOwner)
{
    Name = "FormMessageBox";
    BorderStyle = bsSingle;
    BorderIcons = TBorderIcons{biSystemMenu};
    FormStyle = fsStayOnTop;
    Position = poDesktopCenter;
    ClientWidth = 314;
    ClientHeight = 121;
    Caption = UIStr(STR_QNUI_MESSAGE);

    ImgMessageIcon = new TImage(this);
    ImgMessageIcon->Name = "ImgMessageIcon";
    ImgMessageIcon->Parent = this;
    ImgMessageIcon->SetBounds(12, 16, 38, 32);
    ImgMessageIcon->AutoSize = true;
    if (FormResource)
        ImgMessageIcon->Picture->Assign(FormResource->ImgMessageBoxIcon->Picture);

    lblMessageText = new TLabel(this);
    lblMessageText->Name = "lblMessageText";
    lblMessageText->Parent = this;
    lblMessageText->AutoSize = false;
    lblMessageText->SetBounds(56, 8, 233, 68);
    lblMessageText->WordWrap = true;
    lblMessageText->Caption = "";

    PanelOK = new TPanel(this);
    PanelOK->Name = "PanelOK";
    PanelOK->Parent = this;
    PanelOK->SetBounds(60, 78, 213, 35);
    PanelOK->BevelOuter = bvNone;
    PanelOK->Caption = "";
    PanelOK->Visible = false;

    BtnOK = new TButton(this);
    BtnOK->Name = "BtnOK";
    BtnOK->Parent = PanelOK;
    BtnOK->SetBounds(62, 4, 75, 25);
    BtnOK->Caption = UIStr(STR_OK);
    BtnOK->Default = true;
    BtnOK->OnClick = Method(this, &TFormMessageBox::BtnOKClick);

    PanelOkCancel = new TPanel(this);
    PanelOkCancel->Name = "PanelOkCancel";
    PanelOkCancel->Parent = this;
    PanelOkCancel->SetBounds(60, 78, 213, 41);
    PanelOkCancel->BevelOuter = bvNone;
    PanelOkCancel->Caption = "";
    PanelOkCancel->Visible = false;

    BtnOK1 = new TButton(this);
    BtnOK1->Name = "BtnOK1";
    BtnOK1->Parent = PanelOkCancel;
    BtnOK1->SetBounds(20, 4, 75, 25);
    BtnOK1->Caption = "OK";
    BtnOK1->OnClick = Method(this, &TFormMessageBox::BtnOKClick);
    BtnOK1->Default = true;

    BtnCancel = new TButton(this);
    BtnCancel->Name = "BtnCancel";
    BtnCancel->Parent = PanelOkCancel;
    BtnCancel->SetBounds(120, 4, 75, 25);
    BtnCancel->Caption = "Cancel";
    BtnCancel->Cancel = true;
    BtnCancel->OnClick = Method(this, &TFormMessageBox::BtnCancelClick);

    OnShow = Method(this, &TFormMessageBox::FormShow);
}

TFormMessageBox::~TFormMessageBox()
{
    if (FormMessageBox == this)
        FormMessageBox = nullptr;
}

void TFormMessageBox::FormShow(TObject *Sender)
{
    lblMessageText->Caption = m_strMessage;
    FitToMessage();
    PanelOK->Visible = false;
    PanelOkCancel->Visible = false;
    if (m_bOkCancel)
        PanelOkCancel->Visible = true;
    else
        PanelOK->Visible = true;
}

int TFormMessageBox::MessageHeight(int width)
{
    // The label measures its text when it sizes itself; it keeps its width.
    lblMessageText->AutoSize = false;
    lblMessageText->Width = width;
    lblMessageText->AutoSize = true;
    const int height = lblMessageText->Height;
    lblMessageText->AutoSize = false;
    return height;
}

int TFormMessageBox::WidestWord() const
{
    TBitmap measure;
    measure.Canvas->Font->Assign(lblMessageText->EffectiveFont());
    const std::string text = lblMessageText->DisplayText();
    int widest = 0;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
        if (end > start)
            widest = std::max(widest, measure.Canvas->TextWidth(text.substr(start, end - start)));
        start = end + 1;
    }
    return widest;
}

void TFormMessageBox::FitToMessage()
{
    const TRect area = Screen->WorkAreaRect;
    const int besideText = kWidth - kTextWidth, belowText = kHeight - kTextHeight;
    const int widest = std::max(kTextWidth, std::min(kReadableWidth, area.Width() - kFrameAcross - besideText));
    const int tallest = std::max(kTextHeight, area.Height() - kFrameDown - belowText);
    // As narrow as the design while the lines fit its height; wider, up to a
    // readable width, for a longer message or a word that needs it (a path);
    // then as tall as the lines need.
    int width = std::clamp(WidestWord(), kTextWidth, widest);
    int height = MessageHeight(width);
    while (height > kTextHeight && width < widest) {
        width = std::min(width + kWidthStep, widest);
        height = MessageHeight(width);
    }
    height = std::clamp(height, kTextHeight, tallest);
    lblMessageText->SetBounds(kTextLeft, kTextTop, width, height);
    ClientWidth = width + besideText;
    ClientHeight = height + belowText;
    const int buttonsLeft = kButtonsLeft + (ClientWidth - kWidth) / 2;
    const int buttonsTop = kTextTop + height + kButtonsGap;
    PanelOK->SetBounds(buttonsLeft, buttonsTop, PanelOK->Width, PanelOK->Height);
    PanelOkCancel->SetBounds(buttonsLeft, buttonsTop, PanelOkCancel->Width, PanelOkCancel->Height);
    // Centred on the window whose action it answers (the profile editor's
    // check, say), not on whatever lies in the middle of the desktop; on the
    // desktop when no window opened it.
    const TCustomForm *opener = ModalOpener();
    const TRect over = opener && opener->Visible ? opener->BoundsRect : area;
    const TRect place = CentredRect(over, Bounds(0, 0, Width, Height), area);
    Left = place.Left;
    Top = place.Top;
}

void TFormMessageBox::BtnOKClick(TObject *Sender)
{
    ModalResult = mrOk;
}

void TFormMessageBox::BtnCancelClick(TObject *Sender)
{
    ModalResult = mrCancel;
    Close();
}
