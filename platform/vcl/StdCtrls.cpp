#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/qt/QtBridge.h"

#include <algorithm>
#include <cctype>

String StripAccelChars(const String &caption)
{
    String r;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                r += '&';
                ++i;
            }
            continue;
        }
        r += caption[i];
    }
    return r;
}

// ---- TLabel ----

TLabel::TLabel(TComponent *AOwner) : TGraphicControl(AOwner)
{
    FAutoSize = true;
    SetParentColor(true);
    FWidth = 65;
    FHeight = 13;
    AttachWidget(vclqt::NewLabel(this));
}

String TLabel::DisplayText() const
{
    return FShowAccelChar ? StripAccelChars(FText) : FText;
}

void TLabel::PushText()
{
    PushLabel();
    AdjustBounds();
}

void TLabel::PushLabel()
{
    if (Widget())
        vclqt::PushLabel(this);
}

void TLabel::AdjustBounds()
{
    if (!FAutoSize || !Widget())
        return;
    TPoint size = vclqt::LabelTextSize(this);
    int w = FWordWrap ? FWidth : size.X;
    int left = FLeft;
    if (!FWordWrap && FAlignment == taRightJustify)
        left = FLeft + FWidth - w;
    else if (!FWordWrap && FAlignment == taCenter)
        left = FLeft + (FWidth - w) / 2;
    SetBounds(left, FTop, w, size.Y);
}

void TLabel::SetAlignment(TAlignment v)
{
    FAlignment = v;
    PushLabel();
}
void TLabel::SetLayout(TTextLayout v)
{
    FLayout = v;
    PushLabel();
}
void TLabel::SetTransparent(bool v)
{
    FTransparent = v;
    PushColor();
}
void TLabel::SetWordWrap(bool v)
{
    FWordWrap = v;
    PushLabel();
    AdjustBounds();
}
void TLabel::SetShowAccelChar(bool v)
{
    FShowAccelChar = v;
    PushLabel();
    AdjustBounds();
}

void TLabel::SetAutoSize(bool v)
{
    FAutoSize = v;
    AdjustBounds();
}

void TLabel::FontChanged()
{
    TControl::FontChanged();
    AdjustBounds();
}

void TLabel::ParentChanged()
{
    AdjustBounds();
}

// ---- TButton ----

TButton::TButton(TComponent *AOwner) : TButtonControl(AOwner)
{
    FWidth = 75;
    FHeight = 25;
    AttachWidget(vclqt::NewButton(this));
}

void TButton::PushText()
{
    if (Widget())
        vclqt::PushButton(this);
}

void TButton::SetDefault(bool v)
{
    FDefault = v;
    PushText();
}

void TButton::Click()
{
    if (FModalResult != mrNone && EventsLive())
        if (TCustomForm *f = GetParentForm())
            f->SetModalResult(FModalResult);
    TButtonControl::Click();
}

// ---- TEdit ----

TEdit::TEdit(TComponent *AOwner) : TWinControl(AOwner)
{
    FColor = clWindow;
    FWidth = 121;
    FHeight = 21;
    SetTabStop(true);
    AttachWidget(vclqt::NewEdit(this));
}

String TEdit::ApplyCase(const String &s) const
{
    if (FCharCase == ecUpperCase)
        return UpperCase(s);
    if (FCharCase == ecLowerCase)
        return LowerCase(s);
    return s;
}

void TEdit::SetText(const String &v)
{
    String text = ApplyCase(v);
    if (text == FText)
        return;
    FText = text;
    PushText();
    Change();
}

void TEdit::UserEdited(const String &text)
{
    String t = ApplyCase(text);
    if (t == FText)
        return;
    FText = t;
    if (t != text)
        PushText();
    Change();
}

void TEdit::Change()
{
    if (OnChange && EventsLive())
        OnChange(this);
}

void TEdit::PushText()
{
    if (Widget())
        vclqt::PushEdit(this);
}

void TEdit::SetMaxLength(int v)
{
    FMaxLength = std::max(0, v);
    PushText();
}
void TEdit::SetPasswordChar(char v)
{
    FPasswordChar = v;
    PushText();
}
void TEdit::SetReadOnly(bool v)
{
    FReadOnly = v;
    PushText();
}

void TEdit::SetCharCase(TEditCharCase v)
{
    FCharCase = v;
    SetText(FText);
}

int TEdit::GetSelStart() const
{
    return vclqt::EditSelStart(this);
}
int TEdit::GetSelLength() const
{
    return vclqt::EditSelLength(this);
}
void TEdit::SetSelStart(int v)
{
    vclqt::EditSetSel(this, v, 0);
}
void TEdit::SetSelLength(int v)
{
    vclqt::EditSetSel(this, GetSelStart(), v);
}
void TEdit::SelectAll()
{
    vclqt::EditSetSel(this, 0, static_cast<int>(FText.size()));
}

// ---- TMemo ----

TMemo::TMemo(TComponent *AOwner) : TWinControl(AOwner), FLines(new TStringList)
{
    FColor = clWindow;
    FWidth = 185;
    FHeight = 89;
    SetTabStop(true);
    FLines->OnChange = [this](TObject *) { LinesChanged(); };
    AttachWidget(vclqt::NewMemo(this));
}

TMemo::~TMemo()
{
    FLines->OnChange = nullptr;
}

TStrings *TMemo::GetLines() const
{
    return FLines.get();
}
void TMemo::SetLines(TStrings *v)
{
    FLines->Assign(v);
}

String TMemo::GetText() const
{
    // Lines joined by line breaks, without a break after the last one.
    String t = FLines->Text;
    if (!t.empty() && t.back() == '\n')
        t.pop_back();
    return t;
}

void TMemo::SetText(const String &v)
{
    if (v == GetText())
        return;
    FSyncing = true;
    FLines->Text = v;
    FSyncing = false;
    PushText();
    if (OnChange && EventsLive())
        OnChange(this);
}

void TMemo::LinesChanged()
{
    if (FSyncing)
        return;
    PushText();
    if (OnChange && EventsLive())
        OnChange(this);
}

void TMemo::UserEdited(const String &text)
{
    if (text == GetText())
        return;
    FSyncing = true;
    FLines->Text = text;
    FSyncing = false;
    if (OnChange && EventsLive())
        OnChange(this);
}

void TMemo::PushText()
{
    if (Widget())
        vclqt::PushMemo(this);
}

void TMemo::SetReadOnly(bool v)
{
    FReadOnly = v;
    PushText();
}
void TMemo::SetWordWrap(bool v)
{
    FWordWrap = v;
    PushText();
}
void TMemo::SetScrollBars(TScrollStyle v)
{
    FScrollBars = v;
    PushText();
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent *AOwner) : TButtonControl(AOwner)
{
    FWidth = 97;
    FHeight = 17;
    AttachWidget(vclqt::NewCheckBox(this));
}

void TCheckBox::SetState(TCheckBoxState v)
{
    if (v == FState)
        return;
    FState = v;
    PushText();
    Click();
}

void TCheckBox::UserToggled()
{
    TCheckBoxState next = FState == cbUnchecked ? cbChecked
                          : FState == cbChecked ? (FAllowGrayed ? cbGrayed : cbUnchecked)
                                                : cbUnchecked;
    SetState(next);
    // The widget may have moved to a state the rule above does not take.
    PushText();
}

void TCheckBox::SetAlignment(TAlignment v)
{
    FAlignment = v;
    PushText();
}

void TCheckBox::PushText()
{
    if (Widget())
        vclqt::PushCheckBox(this);
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent *AOwner) : TButtonControl(AOwner)
{
    FWidth = 113;
    FHeight = 17;
    AttachWidget(vclqt::NewRadioButton(this));
}

void TRadioButton::SetChecked(bool v)
{
    if (v == FChecked)
        return;
    FChecked = v;
    PushText();
    if (!v)
        return;
    if (TWinControl *p = GetParent())
        for (int i = 0; i < p->GetControlCount(); ++i)
            if (auto *r = dynamic_cast<TRadioButton *>(p->GetControls(i)); r && r != this)
                r->SetChecked(false);
    Click();
}

void TRadioButton::UserClicked()
{
    if (FChecked) {
        PushText(); // a click on the checked button keeps it checked
        return;
    }
    SetChecked(true);
}

void TRadioButton::PushText()
{
    if (Widget())
        vclqt::PushRadioButton(this);
}

// ---- TComboBox ----

void TComboBoxStrings::Changed()
{
    TStringList::Changed();
    if (UpdateCount() == 0)
        FCombo->ItemsChanged();
}

TComboBox::TComboBox(TComponent *AOwner) : TWinControl(AOwner), FItems(new TComboBoxStrings(this))
{
    FColor = clWindow;
    FWidth = 145;
    FHeight = 21;
    SetTabStop(true);
    AttachWidget(vclqt::NewComboBox(this));
}

TComboBox::~TComboBox() = default;

void TComboBox::ItemsChanged()
{
    if (FItemIndex >= FItems->GetCount())
        FItemIndex = -1;
    PushItems();
}

void TComboBox::PushItems()
{
    if (Widget())
        vclqt::PushComboItems(this);
}

void TComboBox::PushIndex()
{
    if (Widget())
        vclqt::PushComboIndex(this);
}

void TComboBox::SetItemIndex(int v)
{
    if (v < -1 || v >= FItems->GetCount())
        v = -1;
    if (v == FItemIndex)
        return;
    FItemIndex = v;
    if (v >= 0)
        FEditText = FItems->Get(v);
    PushIndex();
}

String TComboBox::GetText() const
{
    if (FStyle == csDropDownList)
        return FItemIndex >= 0 ? FItems->Get(FItemIndex) : String();
    return FEditText;
}

void TComboBox::SetText(const String &v)
{
    if (FStyle == csDropDownList) {
        SetItemIndex(FItems->IndexOf(v));
        return;
    }
    FEditText = v;
    int i = FItems->IndexOf(v);
    FItemIndex = i >= 0 && FItems->Get(i) == v ? i : -1;
    PushIndex();
}

void TComboBox::SetStyle(TComboBoxStyle v)
{
    FStyle = v;
    if (Widget())
        vclqt::PushComboOptions(this);
    PushIndex();
}

void TComboBox::SetDropDownCount(int v)
{
    FDropDownCount = std::max(1, v);
    if (Widget())
        vclqt::PushComboOptions(this);
}

void TComboBox::SetMaxLength(int v)
{
    FMaxLength = std::max(0, v);
    if (Widget())
        vclqt::PushComboOptions(this);
}

bool TComboBox::GetDroppedDown() const
{
    return vclqt::ComboDroppedDown(this);
}

void TComboBox::Clear()
{
    FItems->Clear();
    FItemIndex = -1;
    FEditText.clear();
    PushIndex();
}

void TComboBox::UserSelected(int index)
{
    if (index < 0 || index >= FItems->GetCount())
        return;
    FItemIndex = index;
    FEditText = FItems->Get(index);
    if (!EventsLive())
        return;
    Click();
    if (OnSelect)
        OnSelect(this);
    else if (OnChange)
        OnChange(this);
}

void TComboBox::UserEdited(const String &text)
{
    if (FStyle == csDropDownList || text == FEditText)
        return;
    FEditText = text;
    FItemIndex = -1;
    if (OnChange && EventsLive())
        OnChange(this);
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent *AOwner) : TWinControl(AOwner)
{
    FWidth = 185;
    FHeight = 105;
    AttachWidget(vclqt::NewGroupBox(this));
}

void TGroupBox::PushText()
{
    if (Widget())
        vclqt::PushGroupBox(this);
}

// ---- TListBox ----

void TListBoxStrings::Changed()
{
    TStringList::Changed();
    if (UpdateCount() == 0)
        FList->ItemsChanged();
}

TListBox::TListBox(TComponent *AOwner) : TWinControl(AOwner), FItems(new TListBoxStrings(this))
{
    FColor = clWindow;
    FWidth = 121;
    FHeight = 97;
    SetTabStop(true);
    AttachWidget(vclqt::NewListBox(this));
}

TListBox::~TListBox() = default;

void TListBox::ItemsChanged()
{
    if (FItemIndex >= FItems->GetCount())
        FItemIndex = -1;
    PushItems();
}

void TListBox::PushItems()
{
    if (Widget())
        vclqt::PushListBox(this);
}

void TListBox::SetItemIndex(int v)
{
    if (v < -1 || v >= FItems->GetCount())
        v = -1;
    if (v == FItemIndex)
        return;
    FItemIndex = v;
    PushItems();
}

void TListBox::Clear()
{
    FItems->Clear();
    FItemIndex = -1;
    PushItems();
}

void TListBox::UserSelected(int index)
{
    if (index < -1 || index >= FItems->GetCount() || index == FItemIndex)
        return;
    FItemIndex = index;
    Click();
}
