/*
 * Creates controls for the advanced pages and stores an integer with a list item. The builders
 * make, name and place a control and return a pointer to it; the owner component frees it, so
 * callers must not. AddValueItem puts the number in the item's object slot and ItemValue reads it
 * back. SelectedValue and SelectValue both go through ItemValue, so the encoding is known in only
 * two places.
 */
#include "advanced/PageControls.h"

#include "ui/BaseForm.h"

#include <cstdint>

TCheckBox *NewCheckBox(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                       const std::string &caption)
{
    auto *box = new TCheckBox(owner);
    box->Name = name;
    box->Parent = parent;
    box->SetBounds(left, top, width, 17);
    box->Caption = caption;
    return box;
}

TRadioButton *NewRadioButton(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                             const std::string &caption)
{
    auto *button = new TRadioButton(owner);
    button->Name = name;
    button->Parent = parent;
    button->SetBounds(left, top, width, 17);
    button->Caption = caption;
    return button;
}

TComboBox *NewListBox(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width)
{
    auto *box = new TComboBox(owner);
    box->Name = name;
    box->Parent = parent;
    box->Style = csDropDownList;
    box->SetBounds(left, top, width, 21);
    return box;
}

TGroupBox *NewGroupBox(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                       int height, const std::string &caption)
{
    auto *group = Place<TGroupBox>(owner, parent, name, left, top, width, height);
    group->Caption = caption;
    return group;
}

TPanel *NewGroupPanel(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                      int height)
{
    auto *panel = new TPanel(owner);
    panel->Name = name;
    panel->Parent = parent;
    panel->SetBounds(left, top, width, height);
    panel->BevelOuter = bvNone;
    // In the VCL a panel's caption follows its name when Name is set, so it is cleared after
    // naming or the name would show as text.
    panel->Caption = "";
    // The page's own colour shows through.
    panel->ParentColor = true;
    return panel;
}

TLabel *NewCaptionLabel(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                        const std::string &caption)
{
    auto *label = new TLabel(owner);
    label->Name = name;
    label->Parent = parent;
    // Turned off before the caption is set; otherwise the label would resize to its text and lose
    // the given width.
    label->AutoSize = false;
    label->Transparent = true;
    label->SetBounds(left, top, width, 15);
    label->Caption = caption;
    return label;
}

TButton *NewPushButton(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                       const std::string &caption)
{
    auto *button = new TButton(owner);
    button->Name = name;
    button->Parent = parent;
    button->SetBounds(left, top, width, 25);
    button->Caption = caption;
    return button;
}

void AddValueItem(TComboBox *box, const std::string &text, int value)
{
    // The number itself is stored as the pointer, so no object stands behind it and the slot must
    // not be dereferenced or freed. Going through intptr_t keeps the sign: -70 comes back from
    // ItemValue as -70.
    box->Items->AddObject(text, reinterpret_cast<TObject *>(static_cast<intptr_t>(value)));
}

int ItemValue(const TComboBox *box, int index)
{
    // An index out of range gives 0, the same as an item whose value is 0.
    if (index < 0 || index >= box->Items->Count)
        return 0;
    return static_cast<int>(reinterpret_cast<intptr_t>(box->Items->GetObjects(index)));
}

int SelectedValue(const TComboBox *box, int none)
{
    return box->ItemIndex >= 0 ? ItemValue(box, box->ItemIndex) : none;
}

// Duplicates resolve to the lowest index: with values 0, 5, 5, asking for 5 selects index 1.
bool SelectValue(TComboBox *box, int value)
{
    for (int i = 0; i < box->Items->Count; ++i) {
        if (ItemValue(box, i) == value) {
            box->ItemIndex = i;
            return true;
        }
    }
    return false;
}
