#pragma once
// Standard controls: labels, buttons, edits, memos, check boxes, radio buttons,
// combo boxes and group boxes.
#include "platform/vcl/Controls.h"

// Plain text, never rich text. With ShowAccelChar (the default) "&&" shows "&" and a
// single "&" marks the accelerator and is not shown.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent *AOwner);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    TTextLayout GetLayout() const { return FLayout; }
    void SetLayout(TTextLayout v);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool v);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    bool GetShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool v);
    void SetAutoSize(bool v) override;
    VCL_PROPERTY(TLabel, TAlignment, Alignment);
    VCL_PROPERTY(TLabel, TTextLayout, Layout);
    VCL_PROPERTY(TLabel, bool, Transparent);
    VCL_PROPERTY(TLabel, bool, WordWrap);
    VCL_PROPERTY(TLabel, bool, ShowAccelChar);
    // The text as shown.
    String DisplayText() const;
    // Adjusts the size to the text when AutoSize is on.
    void AdjustBounds();
    void FontChanged() override;
    void ParentChanged() override;

protected:
    QWidget *CreateWidget() override;
    void PushText() override;
    bool IsTransparent() const override { return FTransparent; }

private:
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FTransparent = false;
    bool FWordWrap = false;
    bool FShowAccelChar = true;
    void PushLabel();
};
// "&&" -> "&", a lone "&" dropped.
String StripAccelChars(const String &caption);

class TButtonControl : public TWinControl {
public:
    explicit TButtonControl(TComponent *AOwner) : TWinControl(AOwner) { SetTabStop(true); }
};

class TButton : public TButtonControl {
public:
    explicit TButton(TComponent *AOwner);
    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v) { FModalResult = v; }
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool v);
    bool GetCancel() const { return FCancel; }
    void SetCancel(bool v) { FCancel = v; }
    VCL_PROPERTY(TButton, TModalResult, ModalResult);
    VCL_PROPERTY(TButton, bool, Default);
    VCL_PROPERTY(TButton, bool, Cancel);
    // A click sets the form's ModalResult when ModalResult is not mrNone.
    void Click() override;
    // Enter presses the button when it has the focus or is its window's Default
    // button; Escape when it is the Cancel button.
    void Dispatch(TMessage &Message) override;
    void PressByKey() override { Click(); }
    bool IsDefaultButton() const override { return FDefault; }
    bool IsCancelButton() const override { return FCancel; }
    bool TakesEnter() const override { return true; }
    // The default button's look, on the button Enter presses: the focused
    // push button, else the window's Default button (set by the window as
    // its focus moves).
    bool GetLooksDefault() const { return FLooksDefault; }
    void SetLooksDefault(bool v);

protected:
    QWidget *CreateWidget() override;
    void PushText() override;

private:
    TModalResult FModalResult = mrNone;
    bool FDefault = false;
    bool FCancel = false;
    bool FLooksDefault = false;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// The limits of a field the user types into (an edit, a combo box's field):
// MaxLength counts characters, MaxBytes the bytes (UTF-8) of the record the
// text is saved in. What the user puts in that would take the text past
// them, typed, pasted, dropped or committed by an input method, is refused
// whole: the field keeps what it had and a balloon by it says why. Nothing
// is cut in silence, which a masked field would not even show. A text set
// from code is kept whole; while it is past the limits the user can shorten
// it, not lengthen it.
// Why a field with these limits cannot go from `held` to `text`: empty when
// it can.
String FieldLimitRefusal(const String &held, const String &text, int maxLength, int maxBytes);

// A balloon by a field saying why what the user put in was not taken. It
// takes no focus, and goes with the user's next key or click, when the field
// loses the focus or its window moves or hides, or after a while.
void ShowFieldBalloon(TWinControl *field, const String &text);
// What the balloon by the field says while it shows; empty when none does.
String FieldBalloonText(const TWinControl *field);

// Setting Text from code fires OnChange once when the text changes; so does typing.
// OnKeyPress gets each typed character and can replace or drop it (Key = 0).
// MaxLength and MaxBytes limit what the user puts in (FieldLimitRefusal).
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent *AOwner);
    void SetText(const String &v) override;
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int v);
    int GetMaxBytes() const { return FMaxBytes; }
    void SetMaxBytes(int v);
    char GetPasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char v);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    bool IsInert() const override { return FReadOnly; }
    TEditCharCase GetCharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase v);
    int GetSelStart() const;
    void SetSelStart(int v);
    int GetSelLength() const;
    void SetSelLength(int v);
    VCL_PROPERTY(TEdit, int, MaxLength);
    VCL_PROPERTY(TEdit, int, MaxBytes);
    VCL_PROPERTY(TEdit, char, PasswordChar);
    VCL_PROPERTY(TEdit, bool, ReadOnly);
    VCL_PROPERTY(TEdit, TEditCharCase, CharCase);
    VCL_PROPERTY(TEdit, int, SelStart);
    VCL_PROPERTY(TEdit, int, SelLength);
    void SelectAll();
    void Clear() { SetText(""); }

    TNotifyEvent OnChange;
    // Binding: whether the field takes the text the user made of it; when
    // not, the balloon by it says why.
    bool TakesInput(const String &text);
    // Binding: the user changed the text.
    void UserEdited(const String &text);
    virtual void Change();

protected:
    QWidget *CreateWidget() override;
    void WidgetCreated() override;
    void PushText() override;

private:
    int FSelStart = 0, FSelLength = 0;
    void SetSel(int start, int length);
    int FMaxLength = 0;
    int FMaxBytes = 0;
    char FPasswordChar = 0;
    bool FReadOnly = false;
    TEditCharCase FCharCase = ecNormal;
    String ApplyCase(const String &s) const;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent *AOwner);
    ~TMemo() override;
    TStrings *GetLines() const;
    void SetLines(TStrings *v);
    String GetText() const override;
    void SetText(const String &v) override;
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    bool IsInert() const override { return FReadOnly; }
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle v);
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int v) { FMaxLength = v; }
    VCL_PROPERTY(TMemo, TStrings *, Lines);
    VCL_PROPERTY(TMemo, bool, ReadOnly);
    VCL_PROPERTY(TMemo, bool, WordWrap);
    VCL_PROPERTY(TMemo, TScrollStyle, ScrollBars);
    VCL_PROPERTY(TMemo, int, MaxLength);
    void Clear() { SetText(""); }

    TNotifyEvent OnChange;
    void UserEdited(const String &text);
    void LinesChanged();
    // Enter starts a new line.
    bool WantsKey(WORD Key) const override { return Key == VK_RETURN && !FReadOnly; }

protected:
    QWidget *CreateWidget() override;
    void PushText() override;

private:
    std::unique_ptr<TStringList> FLines;
    bool FReadOnly = false;
    bool FWordWrap = true;
    TScrollStyle FScrollBars = ssNone;
    int FMaxLength = 0;
    bool FSyncing = false;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// Setting Checked from code fires OnClick when the state changes, exactly as a click does.
class TCheckBox : public TButtonControl {
public:
    explicit TCheckBox(TComponent *AOwner);
    bool GetChecked() const { return FState == cbChecked; }
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    TCheckBoxState GetState() const { return FState; }
    void SetState(TCheckBoxState v);
    bool GetAllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool v) { FAllowGrayed = v; }
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    VCL_PROPERTY(TCheckBox, bool, Checked);
    VCL_PROPERTY(TCheckBox, TCheckBoxState, State);
    VCL_PROPERTY(TCheckBox, bool, AllowGrayed);
    VCL_PROPERTY(TCheckBox, TAlignment, Alignment);
    // Binding: the user toggled the box.
    void UserToggled();

protected:
    QWidget *CreateWidget() override;
    void PushText() override;

private:
    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
    TAlignment FAlignment = taRightJustify;
};

// Checking a radio button unchecks the others with the same parent and fires OnClick;
// unchecking fires nothing. The buttons of one parent are one group: one Tab
// stop (the checked one, else the first), and the arrow keys choose within it.
class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TComponent *AOwner);
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool v);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment v) { FAlignment = v; }
    VCL_PROPERTY(TRadioButton, bool, Checked);
    VCL_PROPERTY(TRadioButton, TAlignment, Alignment);
    void UserClicked();
    // Up and Left choose the group's button before, Down and Right the one after.
    bool KeyDown(WORD &Key, TShiftState Shift) override;
    // The buttons of this one's group that the keys reach, in tab order.
    std::vector<TRadioButton *> Group() const;
    // Tab stops on the group at this button: the checked one, else the first.
    bool IsGroupEntry() const override;

protected:
    QWidget *CreateWidget() override;
    void PushText() override;

private:
    bool FChecked = false;
    TAlignment FAlignment = taRightJustify;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboBox;
// The items of a combo box; changes reach the widget at once.
class TComboBoxStrings : public TStringList {
public:
    explicit TComboBoxStrings(TComboBox *combo) : FCombo(combo) {}

protected:
    void Changed() override;

private:
    TComboBox *FCombo;
};

// ItemIndex set from code fires nothing. A choice of the user fires OnClick, then OnSelect
// when assigned, else OnChange; typing in a csDropDown box fires OnChange.
// MaxLength and MaxBytes limit what the user puts in as TEdit's do; an item
// of the list is always taken.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent *AOwner);
    ~TComboBox() override;
    TStrings *GetItems() const { return FItems.get(); }
    void SetItems(TStrings *v) { FItems->Assign(v); }
    int GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int v);
    String GetText() const override;
    void SetText(const String &v) override;
    TComboBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TComboBoxStyle v);
    int GetDropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int v);
    bool GetSorted() const { return FItems->Sorted; }
    void SetSorted(bool v) { FItems->Sorted = v; }
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int v);
    int GetMaxBytes() const { return FMaxBytes; }
    void SetMaxBytes(int v);
    bool GetDroppedDown() const;
    VCL_PROPERTY(TComboBox, TStrings *, Items);
    VCL_PROPERTY(TComboBox, int, ItemIndex);
    VCL_PROPERTY(TComboBox, TComboBoxStyle, Style);
    VCL_PROPERTY(TComboBox, int, DropDownCount);
    VCL_PROPERTY(TComboBox, bool, Sorted);
    VCL_PROPERTY(TComboBox, int, MaxLength);
    VCL_PROPERTY(TComboBox, int, MaxBytes);
    VCL_READONLY(TComboBox, bool, DroppedDown);
    void Clear();
    void AddItem(const String &item, TObject *object) { FItems->AddObject(item, object); }

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

    void UserSelected(int index);
    // As TEdit's.
    bool TakesInput(const String &text);
    void UserEdited(const String &text);
    void ItemsChanged();

protected:
    QWidget *CreateWidget() override;
    void WidgetCreated() override;

private:
    std::unique_ptr<TComboBoxStrings> FItems;
    int FItemIndex = -1;
    TComboBoxStyle FStyle = csDropDown;
    int FDropDownCount = 8;
    int FMaxLength = 0;
    int FMaxBytes = 0;
    String FEditText;
    void PushItems();
    void PushIndex();
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent *AOwner);

protected:
    QWidget *CreateWidget() override;
    void PushText() override;
};

class TListBox;
class TListBoxStrings : public TStringList {
public:
    explicit TListBoxStrings(TListBox *list) : FList(list) {}

protected:
    void Changed() override;

private:
    TListBox *FList;
};

// A simple list; ItemIndex from code fires nothing, a user's choice fires OnClick.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent *AOwner);
    ~TListBox() override;
    TStrings *GetItems() const { return FItems.get(); }
    void SetItems(TStrings *v) { FItems->Assign(v); }
    int GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int v);
    int GetCount() const { return FItems->Count; }
    VCL_PROPERTY(TListBox, TStrings *, Items);
    VCL_PROPERTY(TListBox, int, ItemIndex);
    VCL_READONLY(TListBox, int, Count);
    void Clear();
    void UserSelected(int index);
    void ItemsChanged();

protected:
    QWidget *CreateWidget() override;
    void WidgetCreated() override;

private:
    std::unique_ptr<TListBoxStrings> FItems;
    int FItemIndex = -1;
    void PushItems();
};
