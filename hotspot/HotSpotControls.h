#pragma once
// Builders of the Hotspot 2.0 pages' controls, as their form files would
// make them: owned by `owner`, placed on `parent`, named `name`.
#include "platform/vcl/StdCtrls.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace hs20ui {

TLabel *NewCaption(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                   const std::string &caption);
// An edit of a record's text field of `bytes` bytes: it takes no more than
// the field keeps (UTF-8); masked with '*' when secret.
TEdit *NewTextEdit(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width, int bytes,
                   bool secret = false);
// A list of fixed items, the first selected.
TComboBox *NewChoice(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                     std::initializer_list<std::string> items);
TButton *NewPush(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                 const std::string &caption);
TGroupBox *NewGroup(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width, int height,
                    const std::string &caption);
TRadioButton *NewRadio(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                       const std::string &caption);
TCheckBox *NewCheck(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                    const std::string &caption);
// What an entry of its type needs that its page lacks: why, said to the
// user, and the field to fill. No reason: the entry has all it needs.
struct EntryGap {
    std::string reason;
    TWinControl *field = nullptr;
};
// A text with nothing but blanks in it.
bool Blank(const std::string &text);
// The first shown field of the rows (its label, its edit) that holds a
// control character (a tab, a pasted line break), which the hand-over file
// cannot keep as typed: why, named by its label. No reason when none does.
EntryGap ControlCharacterGap(std::initializer_list<std::pair<TLabel *, TEdit *>> rows);

// Shows or hides a row: its label and its control.
void ShowRow(TControl *label, TControl *control, bool visible);
// Moves a row: the control to `top`, its label three pixels lower.
void PlaceRow(TControl *label, TControl *control, int top);

} // namespace hs20ui
