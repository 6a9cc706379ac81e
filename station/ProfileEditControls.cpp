/*
 * Builds the controls of the editor pages and ties list items to integer codes. The builders pass
 * owner, parent, name and bounds to a shared placing helper, then set what is left, such as
 * caption or style. The list functions go through the items' data, so callers deal in codes and
 * not in positions or translated texts.
 */
#include "station/ProfileEditControls.h"

#include "core/MenuHelpers.h"
#include "ui/BaseForm.h"
#include "ui/ResourceForm.h"

namespace profedit {

TLabel *NewCaption(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                   TUIStrId text)
{
    // The text starts 3 pixels below the given top, so a caption and the 21-pixel field beside it
    // can share one top: 24 puts the caption at 27.
    return NewTransparentLabel(owner, parent, name, left, top + 3, width, 15, UIStr(text));
}

TCheckBox *NewCheckBox(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                       TUIStrId text)
{
    auto *box = Place<TCheckBox>(owner, parent, name, left, top, width, 17);
    box->Caption = UIStr(text);
    return box;
}

TRadioButton *NewRadioButton(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                             TUIStrId text)
{
    auto *button = Place<TRadioButton>(owner, parent, name, left, top, width, 17);
    button->Caption = UIStr(text);
    return button;
}

TComboBox *NewDropDownList(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width)
{
    auto *list = Place<TComboBox>(owner, parent, name, left, top, width, 21);
    list->Style = csDropDownList;
    return list;
}

TEdit *NewPageEdit(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width)
{
    return Place<TEdit>(owner, parent, name, left, top, width, 21);
}

TPanel *NewPagePanel(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width, int height)
{
    auto *panel = Place<TPanel>(owner, parent, name, left, top, width, height);
    panel->BevelOuter = bvNone;
    // Naming a VCL panel can also fill its caption, so the caption is emptied after the panel is
    // placed.
    panel->Caption = "";
    // Draws nothing of its own: a panel as wide as its page would otherwise
    // cover the window's border beside the page. One panel of a place shows
    // at a time.
    panel->ParentBackground = true;
    panel->ParentColor = true;
    return panel;
}

void FocusIfPossible(TWinControl *control)
{
    if (control->CanFocus())
        control->SetFocus();
}

void AddCode(TComboBox *list, const CodeText &code)
{
    ComboAddItem(list, UIStr(code.text).c_str(), code.code);
}

int SelectedCode(TComboBox *list, int none)
{
    return CodeAt(list, list->ItemIndex, none);
}

int CodeAt(TComboBox *list, int index, int none)
{
    int code = none;
    // The call's result decides, so a failed lookup gives none whatever it left in the variable.
    return ComboGetItemData(list, index, &code) ? code : none;
}

bool SelectCode(TComboBox *list, int code)
{
    const int index = ComboFindItemData(list, code);
    // An index of -1 clears the selection, so a failed search does not leave an older choice
    // standing.
    list->ItemIndex = index;
    return index >= 0;
}

void SelectCodeOrFirst(TComboBox *list, int code)
{
    if (!SelectCode(list, code) && list->Items->Count > 0)
        list->ItemIndex = 0;
}

} // namespace profedit
