/*
 * Finds, inserts and removes pop-up menu items by caption, and keeps an integer beside each
 * combo-box text. The caption serves as the key, which is why adding searches first.
 */
#include "core/MenuHelpers.h"

#include "core/DebugLog.h"

#include <algorithm>
#include <cstdint>

int FindPopupMenuItem(TPopupMenu *menu, const char *caption)
{
    if (!menu || !caption)
        return -1;
    TMenuItem *items = menu->GetItems();
    for (int i = 0; i < items->GetCount(); ++i)
        if (items->GetItems(i)->GetCaption() == caption)
            return i;
    return -1;
}

int AddPopupMenuItem(TPopupMenu *menu, int index, const char *caption, TNotifyEvent onClick, TComponent *owner)
{
    if (!menu || !caption)
        return 0;
    String text = caption;
    if (text != "-" && FindPopupMenuItem(menu, caption) >= 0)
        return 0;
    DebugLog(4, "[QnUI] MenuItem index %d ; name = %s ; OnClick = 0x%x \n", index, caption, onClick ? 1u : 0u);
    TMenuItem *items = menu->GetItems();
    // In a menu of three items, index 9 becomes 3 and appends, and -1 becomes 0.
    index = std::clamp(index, 0, items->GetCount());
    // onClick is moved away here, so the log line that tests it has to come earlier.
    items->Insert(index, NewItem(text, std::move(onClick), owner));
    return 1;
}

void DeletePopupMenuItem(TPopupMenu *menu, const char *caption)
{
    // One item goes per call: with several "-" separators, the first.
    int i = FindPopupMenuItem(menu, caption);
    if (i >= 0)
        menu->GetItems()->Delete(i);
}

void ClearPopupMenu(TPopupMenu *menu)
{
    if (menu)
        menu->GetItems()->Clear();
}

void ComboAddItem(TComboBox *combo, const char *text, int data)
{
    // The object slot carries the number itself, not an address, so it must not be followed as a
    // pointer; the readers below cast it back.
    if (combo)
        combo->AddItem(text ? text : "", reinterpret_cast<TObject *>(static_cast<intptr_t>(data)));
}

int ComboGetItemData(TComboBox *combo, int index, int *data)
{
    if (!combo || index < 0 || index >= combo->GetItems()->GetCount())
        return 0;
    if (data)
        *data = static_cast<int>(reinterpret_cast<intptr_t>(combo->GetItems()->GetObjects(index)));
    return 1;
}

int ComboFindItemData(TComboBox *combo, int data)
{
    if (!combo)
        return -1;
    TStrings *items = combo->GetItems();
    for (int i = 0; i < items->GetCount(); ++i)
        if (static_cast<int>(reinterpret_cast<intptr_t>(items->GetObjects(i))) == data)
            return i;
    return -1;
}
