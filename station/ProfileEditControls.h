#pragma once
// Builders of the profile editor pages' controls (as a form file would make
// them: owned by the page, named, placed on a parent) and the lists whose
// items carry the codes of ProfileEditCodes.h.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "station/ProfileEditCodes.h"

#include <initializer_list>

namespace profedit {

// The height of one row of controls and the gap between rows.
inline constexpr int kRow = 22;

TLabel *NewCaption(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                   TUIStrId text);
TCheckBox *NewCheckBox(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                       TUIStrId text);
TRadioButton *NewRadioButton(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                             TUIStrId text);
TComboBox *NewDropDownList(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width);
TEdit *NewPageEdit(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width);
// A borderless panel that draws nothing of its own: its page shows through.
TPanel *NewPagePanel(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                     int height);

// Focuses the control when it can take the focus (shown and enabled).
void FocusIfPossible(TWinControl *control);

// Adds an item carrying the code, its text from the language file.
void AddCode(TComboBox *list, const CodeText &code);
template <size_t N>
void AddCodes(TComboBox *list, const CodeText (&table)[N])
{
    for (const CodeText &c : table)
        AddCode(list, c);
}
// Adds the items of the table whose codes are listed, in the listed order.
template <size_t N>
void AddCodes(TComboBox *list, const CodeText (&table)[N], std::initializer_list<int> codes)
{
    for (int code : codes)
        if (const CodeText *c = FindCode(table, code))
            AddCode(list, *c);
}

// The code of the selected item, `none` when nothing is selected.
int SelectedCode(TComboBox *list, int none);
// The code of item `index`, `none` outside the list.
int CodeAt(TComboBox *list, int index, int none);
// Selects the item carrying the code; false (and nothing selected) when no
// item does.
bool SelectCode(TComboBox *list, int code);
// Selects the item carrying the code, else the first item.
void SelectCodeOrFirst(TComboBox *list, int code);

} // namespace profedit
