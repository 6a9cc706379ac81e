/*
 * Holds the state of the standard controls and keeps it in step with their Qt widgets. Setters
 * store a value first and push it through vclqt when a widget exists, so a control can be set up
 * before it has one. Input comes back through methods such as UserEdited, UserSelected and
 * UserToggled, which update the same fields and raise events while EventsLive allows. Edits and
 * combo boxes share one rule for refusing text that is too long.
 */
#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/qt/QtBridge.h"

#include <algorithm>
#include <cctype>

namespace {

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx: a two-byte
// letter counts once.
size_t Characters(const String &text)
{
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

String Count(size_t n, const char *unit)
{
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

} // namespace

String FieldLimitRefusal(const String &held, const String &text, int maxLength, int maxBytes)
{
    // A limit of 0 or less is no limit. With maxLength 5 and 8 characters held, a text of 7 passes
    // although it is over the limit, and one of 9 is refused.
    const size_t characters = Characters(text), had = Characters(held);
    // Past a limit and longer than before: a text from code past the limits
    // can still be shortened.
    const bool pastLength = maxLength > 0 && characters > static_cast<size_t>(maxLength) && characters > had;
    const bool pastBytes = maxBytes > 0 && text.size() > static_cast<size_t>(maxBytes) && text.size() > held.size();
    if (!pastLength && !pastBytes)
        return {};
    String limit;
    // When both limits are passed, the character limit is the one named. A byte limit is worded in
    // characters when the text is plain ASCII, where the two counts are equal.
    if (pastLength)
        limit = Count(static_cast<size_t>(maxLength), "character");
    else if (characters == text.size())
        limit = Count(static_cast<size_t>(maxBytes), "character");
    else
        limit =
            Count(static_cast<size_t>(maxBytes), "byte") + ", and a character beyond plain ASCII takes 2 to 4 of them";
    // One character more is one typed; more came at once.
    if (characters <= had + 1)
        return "This field takes no more than " + limit + ".";
    // Reached when the text grew by two characters or more: with 5 held, 6 gets the message above
    // and 7 gets this one.
    return "The pasted text does not fit: this field takes no more than " + limit + ". Nothing was pasted.";
}

void ShowFieldBalloon(TWinControl *field, const String &text)
{
    // Without a widget there is nothing to place the balloon by, so the text is dropped, not kept
    // for later.
    if (field && field->ExistingWidget())
        vclqt::ShowFieldBalloon(field, text);
}

String FieldBalloonText(const TWinControl *field)
{
    return field && field->ExistingWidget() ? vclqt::FieldBalloonText(field) : String();
}

String StripAccelChars(const String &caption)
{
    String r;
    for (size_t i = 0; i < caption.size(); ++i) {
        // "Save && E&xit" becomes "Save & Exit". The extra step past the second "&" of a pair
        // keeps it from being read as a mark of its own.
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
}

QWidget *TLabel::CreateWidget()
{
    return vclqt::NewLabel(this);
}

String TLabel::DisplayText() const
{
    return FShowAccelChar ? StripAccelChars(FText) : FText;
}

void TLabel::PushText()
{
    // The size is adjusted even when there is no widget to push to.
    PushLabel();
    AdjustBounds();
}

void TLabel::PushLabel()
{
    if (ExistingWidget())
        vclqt::PushLabel(this);
}

void TLabel::AdjustBounds()
{
    if (!FAutoSize)
        return;
    // With word wrap the width is kept and only the height follows the text. Otherwise the edge or
    // centre named by the alignment stays put: at left 100 and width 65, a text 45 wide moves left
    // to 120 when right-justified and to 110 when centred.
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
    // Turning it off leaves the label at its present size, as AdjustBounds then returns at once.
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
}

QWidget *TButton::CreateWidget()
{
    return vclqt::NewButton(this);
}

void TButton::PushText()
{
    if (ExistingWidget())
        vclqt::PushButton(this);
}

void TButton::SetDefault(bool v)
{
    FDefault = v;
    FLooksDefault = v;
    PushText();
    // Where the focus is on another push button, that one keeps the look.
    if (TCustomForm *form = GetParentForm())
        form->UpdateDefaultLook();
}

void TButton::SetLooksDefault(bool v)
{
    if (v == FLooksDefault)
        return;
    FLooksDefault = v;
    PushText();
}

void TButton::Dispatch(TMessage &Message)
{
    // A dialog key that presses the button ends here; everything else goes on to the base class.
    if (Message.Msg == CM_DIALOGKEY && PressOnDialogKey(Message, true, FDefault, FCancel))
        return;
    TButtonControl::Dispatch(Message);
}

void TButton::Click()
{
    // The form's result is set before the inherited Click, so whatever that runs already finds it
    // set.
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
}

QWidget *TEdit::CreateWidget()
{
    return vclqt::NewEdit(this);
}

void TEdit::WidgetCreated()
{
    // Hands the new widget the selection kept while there was none.
    vclqt::EditSetSel(this, FSelStart, FSelLength);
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
    // The case is applied before comparing: setting "abc" on an upper-case field that holds "ABC"
    // changes nothing and fires nothing.
    String text = ApplyCase(v);
    if (text == FText)
        return;
    FText = text;
    FSelStart = static_cast<int>(FText.size());
    FSelLength = 0;
    // Text and caret are both up to date before Change runs, so a handler reads the new state.
    PushText();
    Change();
}

bool TEdit::TakesInput(const String &text)
{
    // The limits are checked on the text as it would be stored, after the case change.
    const String why = FieldLimitRefusal(FText, ApplyCase(text), FMaxLength, FMaxBytes);
    if (why.empty())
        return true;
    ShowFieldBalloon(this, why);
    return false;
}

void TEdit::UserEdited(const String &text)
{
    // What the widget shows is what is kept: a case changed, a text refused.
    if (!TakesInput(text)) {
        // Puts the held text back into the widget; no Change follows.
        PushText();
        return;
    }
    // In an upper-case field holding "A", typing b brings "Ab": "AB" is stored, pushed back
    // because the widget shows something else, and reported as a change.
    const String t = ApplyCase(text);
    const bool changed = t != FText;
    FText = t;
    if (t != text)
        PushText();
    if (changed)
        Change();
}

void TEdit::Change()
{
    // Changes from code and from the user both come through here, so an override sees them even
    // while events are not live.
    if (OnChange && EventsLive())
        OnChange(this);
}

void TEdit::PushText()
{
    if (ExistingWidget())
        vclqt::PushEdit(this);
}

void TEdit::SetMaxLength(int v)
{
    // A negative value becomes 0, which means no limit. The text already held is not cut.
    FMaxLength = std::max(0, v);
    PushText();
}
void TEdit::SetMaxBytes(int v)
{
    FMaxBytes = std::max(0, v);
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
    PushColor();
}

void TEdit::SetCharCase(TEditCharCase v)
{
    FCharCase = v;
    // Applies the new case to the held text and fires Change only if that alters it. Going back to
    // ecNormal does not bring the earlier case back.
    SetText(FText);
}

// Until the widget is made the selection is kept here, with the line edit's rules:
// a new text puts the caret at its end.
int TEdit::GetSelStart() const
{
    if (ExistingWidget())
        return vclqt::EditSelStart(this);
    // The kept start may lie past the end of a text that has become shorter since.
    return std::min(FSelStart, static_cast<int>(FText.size()));
}
int TEdit::GetSelLength() const
{
    if (ExistingWidget())
        return vclqt::EditSelLength(this);
    return std::clamp(FSelLength, 0, static_cast<int>(FText.size()) - GetSelStart());
}
void TEdit::SetSel(int start, int length)
{
    const int size = static_cast<int>(FText.size());
    // The kept length is cut to what follows the start: with a size of 10, start 7 and length 9
    // are kept as 7 and 3.
    FSelStart = std::clamp(start, 0, size);
    FSelLength = std::clamp(length, 0, size - FSelStart);
    if (ExistingWidget())
        vclqt::EditSetSel(this, start, length);
}
void TEdit::SetSelStart(int v)
{
    // Setting the start drops the selection, so SelLength has to be set after SelStart.
    SetSel(v, 0);
}
void TEdit::SetSelLength(int v)
{
    SetSel(GetSelStart(), v);
}
void TEdit::SelectAll()
{
    SetSel(0, static_cast<int>(FText.size()));
}

// ---- TMemo ----

TMemo::TMemo(TComponent *AOwner) : TWinControl(AOwner), FLines(new TStringList)
{
    FColor = clWindow;
    FWidth = 185;
    FHeight = 89;
    SetTabStop(true);
    // Edits made through Lines reach the widget and OnChange this way.
    FLines->OnChange = [this](TObject *) { LinesChanged(); };
}

QWidget *TMemo::CreateWidget()
{
    return vclqt::NewMemo(this);
}

TMemo::~TMemo()
{
    // The list is destroyed after this body has run, so it must no longer be able to call into the
    // memo.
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
    // Only one break is removed, so an empty last line survives: "a\n\n" gives "a\n".
    if (!t.empty() && t.back() == '\n')
        t.pop_back();
    return t;
}

void TMemo::SetText(const String &v)
{
    if (v == GetText())
        return;
    // While the flag is set LinesChanged does nothing, so the push and OnChange happen once,
    // below, however often the list reports.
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
    // A text equal to the held one is no edit. Nothing is pushed back from here, as the widget
    // already shows the text.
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
    if (ExistingWidget())
        vclqt::PushMemo(this);
}

void TMemo::SetReadOnly(bool v)
{
    FReadOnly = v;
    PushText();
    PushColor();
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
}

QWidget *TCheckBox::CreateWidget()
{
    return vclqt::NewCheckBox(this);
}

void TCheckBox::SetState(TCheckBoxState v)
{
    if (v == FState)
        return;
    // State and widget are updated before Click, so a handler sees the new state, and setting the
    // same state again from there returns at once.
    FState = v;
    PushText();
    Click();
}

void TCheckBox::UserToggled()
{
    // With AllowGrayed the cycle is unchecked, checked, grayed, unchecked; without it gray is
    // skipped. A box grayed from code goes to unchecked either way.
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
    if (ExistingWidget())
        vclqt::PushCheckBox(this);
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent *AOwner) : TButtonControl(AOwner)
{
    FWidth = 113;
    FHeight = 17;
}

QWidget *TRadioButton::CreateWidget()
{
    return vclqt::NewRadioButton(this);
}

void TRadioButton::SetChecked(bool v)
{
    if (v == FChecked)
        return;
    // This button is checked before the others are cleared. Each call that clears one returns at
    // the test below, so it neither clicks nor walks the siblings again. Click comes last, when
    // only this button of the parent is checked.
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

std::vector<TRadioButton *> TRadioButton::Group() const
{
    // Leaves out buttons that have no tab stop or cannot take the focus, so this button may itself
    // be missing. SetChecked clears all radio siblings, these included.
    std::vector<TRadioButton *> group;
    if (TWinControl *p = GetParent())
        for (TControl *c : p->TabOrderedChildren())
            if (auto *r = dynamic_cast<TRadioButton *>(c); r && r->GetTabStop() && r->CanFocus())
                group.push_back(r);
    return group;
}

bool TRadioButton::IsGroupEntry() const
{
    const std::vector<TRadioButton *> group = Group();
    for (TRadioButton *r : group)
        if (r->GetChecked())
            return r == this;
    // Also reached when the checked button is not in the group because keys cannot reach it; the
    // first one then stands in.
    return group.empty() || group.front() == this;
}

bool TRadioButton::KeyDown(WORD &Key, TShiftState Shift)
{
    // False means the key has been dealt with, here or in the base class.
    if (!TButtonControl::KeyDown(Key, Shift))
        return false;
    const bool back = Key == VK_UP || Key == VK_LEFT;
    if ((!back && Key != VK_DOWN && Key != VK_RIGHT) || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt))
        return true;
    // The arrow is used up even when there is no other button to move to.
    Key = 0;
    const std::vector<TRadioButton *> group = Group();
    const auto at = std::find(group.begin(), group.end(), this);
    if (at == group.end() || group.size() < 2)
        return false;
    // Wraps at both ends. Adding n before taking 1 away keeps the unsigned value from going below
    // zero: of 3 buttons, back from 0 gives 2, and forward from 2 gives 0.
    const size_t n = group.size(), from = static_cast<size_t>(at - group.begin());
    TRadioButton *next = group[back ? (from + n - 1) % n : (from + 1) % n];
    // The focus moves before the choice, so the click handler runs with the focus already asked
    // for on the new button.
    vclqt::FocusWidget(next, true);
    next->UserClicked();
    return false;
}

void TRadioButton::PushText()
{
    if (ExistingWidget())
        vclqt::PushRadioButton(this);
}

// ---- TComboBox ----

void TComboBoxStrings::Changed()
{
    TStringList::Changed();
    // While a batch update is open the items are not pushed.
    if (UpdateCount() == 0)
        FCombo->ItemsChanged();
}

TComboBox::TComboBox(TComponent *AOwner) : TWinControl(AOwner), FItems(new TComboBoxStrings(this))
{
    FColor = clWindow;
    FWidth = 145;
    FHeight = 21;
    SetTabStop(true);
}

QWidget *TComboBox::CreateWidget()
{
    return vclqt::NewComboBox(this);
}

void TComboBox::WidgetCreated()
{
    // What was set before the widget existed reaches it here.
    vclqt::PushComboOptions(this);
    vclqt::PushComboItems(this);
}

TComboBox::~TComboBox() = default;

void TComboBox::ItemsChanged()
{
    // The index is checked only against the new count, and the edit text is left alone.
    if (FItemIndex >= FItems->GetCount())
        FItemIndex = -1;
    PushItems();
}

void TComboBox::PushItems()
{
    if (ExistingWidget())
        vclqt::PushComboItems(this);
}

void TComboBox::PushIndex()
{
    if (ExistingWidget())
        vclqt::PushComboIndex(this);
}

void TComboBox::SetItemIndex(int v)
{
    // An index out of range counts as no selection. Selecting an item copies its text into the
    // field; selecting none leaves the field's text as it was.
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
    // This style has no free text: the text is the selected item's, or empty.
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
    // IndexOf can match an item that differs in case, so the exact comparison decides: with "Oslo"
    // in the list, "oslo" stays as typed text with index -1.
    int i = FItems->IndexOf(v);
    FItemIndex = i >= 0 && FItems->Get(i) == v ? i : -1;
    PushIndex();
}

void TComboBox::SetStyle(TComboBoxStyle v)
{
    FStyle = v;
    if (ExistingWidget())
        vclqt::PushComboOptions(this);
    // The style decides where GetText takes its text from, so the selection is pushed again.
    PushIndex();
}

void TComboBox::SetDropDownCount(int v)
{
    FDropDownCount = std::max(1, v);
    if (ExistingWidget())
        vclqt::PushComboOptions(this);
}

void TComboBox::SetMaxLength(int v)
{
    FMaxLength = std::max(0, v);
    if (ExistingWidget())
        vclqt::PushComboOptions(this);
}

void TComboBox::SetMaxBytes(int v)
{
    FMaxBytes = std::max(0, v);
    if (ExistingWidget())
        vclqt::PushComboOptions(this);
}

bool TComboBox::GetDroppedDown() const
{
    return vclqt::ComboDroppedDown(this);
}

void TComboBox::Clear()
{
    FItems->Clear();
    // Reset here as well, since ItemsChanged is not called while a batch update is open.
    FItemIndex = -1;
    FEditText.clear();
    PushIndex();
}

void TComboBox::UserSelected(int index)
{
    if (index < 0 || index >= FItems->GetCount())
        return;
    // There is no test for the same index, so choosing the selected item again still fires the
    // events.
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

bool TComboBox::TakesInput(const String &text)
{
    if (FItems->IndexOf(text) >= 0)
        return true;
    const String why = FieldLimitRefusal(FEditText, text, FMaxLength, FMaxBytes);
    if (why.empty())
        return true;
    ShowFieldBalloon(this, why);
    return false;
}

void TComboBox::UserEdited(const String &text)
{
    if (FStyle == csDropDownList)
        return;
    // What the field shows is what is kept.
    if (!TakesInput(text)) {
        // Brings back what the box held before the refused text.
        PushIndex();
        return;
    }
    const bool changed = text != FEditText;
    if (changed) {
        FEditText = text;
        // Typed text ends the selection even when it equals an item; only SetText looks for a
        // match.
        FItemIndex = -1;
    }
    if (changed && OnChange && EventsLive())
        OnChange(this);
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent *AOwner) : TWinControl(AOwner)
{
    FWidth = 185;
    FHeight = 105;
}

QWidget *TGroupBox::CreateWidget()
{
    return vclqt::NewGroupBox(this);
}

void TGroupBox::PushText()
{
    if (ExistingWidget())
        vclqt::PushGroupBox(this);
}

// ---- TListBox ----

void TListBoxStrings::Changed()
{
    TStringList::Changed();
    // Held back during a batch update, as for the combo box.
    if (UpdateCount() == 0)
        FList->ItemsChanged();
}

TListBox::TListBox(TComponent *AOwner) : TWinControl(AOwner), FItems(new TListBoxStrings(this))
{
    FColor = clWindow;
    FWidth = 121;
    FHeight = 97;
    SetTabStop(true);
}

QWidget *TListBox::CreateWidget()
{
    return vclqt::NewListBox(this);
}

void TListBox::WidgetCreated()
{
    // The same push serves for items and selection, so SetItemIndex uses it too.
    vclqt::PushListBox(this);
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
    if (ExistingWidget())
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
    // Unlike the combo box, -1 is accepted and clears the selection. A repeat of the present index
    // is ignored, so it fires no second Click.
    if (index < -1 || index >= FItems->GetCount() || index == FItemIndex)
        return;
    FItemIndex = index;
    Click();
}
