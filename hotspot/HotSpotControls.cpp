/*
 * Creates the pages' controls in code with uniform heights, and holds the small row and text
 * checks those pages share. Each builder places a control through Place() and then sets what its
 * kind needs, so a page states only position, width and content. The checks return their finding
 * to the caller and display nothing themselves.
 */
#include "hotspot/HotSpotControls.h"

#include "core/Text.h"
#include "ui/BaseForm.h"

namespace hs20ui {

TLabel *NewCaption(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                   const std::string &caption)
{
    auto *label = Place<TLabel>(owner, parent, name, left, top, width, 15);
    // With AutoSize off the caption keeps the width given, so a long translation cannot widen it
    // over the control beside it.
    label->AutoSize = false;
    label->Transparent = true;
    label->Caption = caption;
    return label;
}

TEdit *NewTextEdit(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width, int bytes,
                   bool secret)
{
    auto *edit = Place<TEdit>(owner, parent, name, left, top, width, 21);
    edit->MaxLength = bytes;
    // The character limit alone is not enough, since one character can take several UTF-8 bytes:
    // 32 two-byte letters would need 64 bytes, so a 32-byte field has room for 16 of them.
    edit->MaxBytes = bytes;
    if (secret)
        edit->PasswordChar = '*';
    return edit;
}

TComboBox *NewChoice(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                     std::initializer_list<std::string> items)
{
    auto *box = Place<TComboBox>(owner, parent, name, left, top, width, 21);
    box->Style = csDropDownList;
    for (const std::string &item : items)
        box->Items->Add(item);
    // An empty list has no item 0 to select, so it gets -1, meaning no selection.
    box->ItemIndex = items.size() ? 0 : -1;
    return box;
}

TButton *NewPush(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                 const std::string &caption)
{
    auto *button = Place<TButton>(owner, parent, name, left, top, width, 25);
    button->Caption = caption;
    return button;
}

TGroupBox *NewGroup(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width, int height,
                    const std::string &caption)
{
    auto *group = Place<TGroupBox>(owner, parent, name, left, top, width, height);
    group->Caption = caption;
    return group;
}

TRadioButton *NewRadio(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                       const std::string &caption)
{
    auto *button = Place<TRadioButton>(owner, parent, name, left, top, width, 17);
    button->Caption = caption;
    return button;
}

TCheckBox *NewCheck(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                    const std::string &caption)
{
    auto *box = Place<TCheckBox>(owner, parent, name, left, top, width, 17);
    box->Caption = caption;
    return box;
}

void ShowRow(TControl *label, TControl *control, bool visible)
{
    label->Visible = visible;
    control->Visible = visible;
}

void PlaceRow(TControl *label, TControl *control, int top)
{
    control->Top = top;
    // Matches the offset of the rows placed by hand, such as an edit at 70 with its caption at 73.
    label->Top = top + 3;
}

bool Blank(const std::string &text)
{
    // An empty text finds no other character either and so counts as blank. Only spaces and tabs
    // are blanks; a line break counts as content.
    return text.find_first_not_of(" \t") == std::string::npos;
}

EntryGap ControlCharacterGap(std::initializer_list<std::pair<TLabel *, TEdit *>> rows)
{
    for (const auto &[label, edit] : rows) {
        const std::string text = edit->GetText();
        const size_t at = qn::FindControlCharacter(text);
        // A hidden edit may still hold text from another entry type; reporting it would send the
        // user to a field they cannot see.
        if (!edit->Visible || at == std::string::npos)
            continue;
        // Turns the caption into a name fit for a sentence: the accelerator marks go first, then
        // trailing colons and spaces, so "User name: " becomes "User name".
        std::string name = StripAccelChars(label->Caption);
        while (!name.empty() && (name.back() == ':' || name.back() == ' '))
            name.pop_back();
        return {name + " cannot hold " + qn::DescribeCharacter(text, at) +
                    ". Please enter it again without that character.",
                edit};
    }
    return {};
}

} // namespace hs20ui
