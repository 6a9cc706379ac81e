#pragma once
// Builders of the advanced pages' controls, as their form files would make
// them (owned by `owner`, placed on `parent`, named `name`), and the integer
// value every list item of these pages carries beside its text.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

TCheckBox *NewCheckBox(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                       const std::string &caption);
TRadioButton *NewRadioButton(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                             const std::string &caption);
// A list box of fixed items (no free text).
TComboBox *NewListBox(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width);
TGroupBox *NewGroupBox(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                       int height, const std::string &caption);
// A flat panel that only groups its controls.
TPanel *NewGroupPanel(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                      int height);
// A label of fixed bounds on `parent`.
TLabel *NewCaptionLabel(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                        const std::string &caption);
TButton *NewPushButton(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                       const std::string &caption);

// List items with an integer value.
void AddValueItem(TComboBox *box, const std::string &text, int value);
int ItemValue(const TComboBox *box, int index);
// The selected item's value, `none` without a selection.
int SelectedValue(const TComboBox *box, int none = 0);
// Selects the first item with the value; false (selection unchanged) when none has it.
bool SelectValue(TComboBox *box, int value);
