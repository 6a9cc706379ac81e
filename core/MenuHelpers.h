#pragma once
// Pop-up menu and combo-box helpers over the class library. A unit of its
// own (library qncorevcl), so that the rest of core stays free of Qt.
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

// Index of the first item whose caption equals the text exactly (letter case
// counts), or -1.
int FindPopupMenuItem(TPopupMenu *menu, const char *caption);
// Inserts an item with the caption and handler at the index (cut to the
// item count) and returns 1; returns 0 and adds nothing when an item with
// the caption exists, unless the caption is "-" (a separator).
int AddPopupMenuItem(TPopupMenu *menu, int index, const char *caption, TNotifyEvent onClick,
                     TComponent *owner = nullptr);
void DeletePopupMenuItem(TPopupMenu *menu, const char *caption);
void ClearPopupMenu(TPopupMenu *menu);

// Items carry an integer beside their text.
void ComboAddItem(TComboBox *combo, const char *text, int data);
// 1 with the item's data, 0 for an index outside the list.
int ComboGetItemData(TComboBox *combo, int index, int *data);
// Index of the first item with the data, or -1.
int ComboFindItemData(TComboBox *combo, int data);
