// Pop-up menu and combo-box helpers on the class library (offscreen).
#include "core/MenuHelpers.h"
#include "platform/vcl/Vcl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MenuHelpers : public testing::Test {
protected:
    void SetUp() override { Application->Initialize(); }

    // Joins the captions with "|" in menu order, so one comparison checks order, count and text.
    std::string Captions() const
    {
        std::string out;
        TMenuItem *items = m_menu.GetItems();
        for (int i = 0; i < items->GetCount(); ++i)
            out += (i ? "|" : "") + items->GetItems(i)->GetCaption();
        return out;
    }

    TPopupMenu m_menu{nullptr};
};

// The result is 1 for an added item and 0 for a caption already there. "Open" at index 0 pushes
// "Exit" to 1, and two separators at index 1 push it on to 3, where the search below finds it.
TEST_F(MenuHelpers, ItemsAreAddedOnceByCaptionSeparatorsAlways)
{
    int clicks = 0;
    TNotifyEvent click = [&](TObject *) { ++clicks; };
    EXPECT_EQ(AddPopupMenuItem(&m_menu, 0, "Exit", click), 1);
    EXPECT_EQ(AddPopupMenuItem(&m_menu, 0, "Open", click), 1);
    EXPECT_EQ(AddPopupMenuItem(&m_menu, 1, "-", nullptr), 1);
    EXPECT_EQ(AddPopupMenuItem(&m_menu, 1, "-", nullptr), 1);
    EXPECT_EQ(AddPopupMenuItem(&m_menu, 0, "Exit", click), 0);
    EXPECT_EQ(AddPopupMenuItem(&m_menu, 99, "exit", click), 1); // letter case counts; index cut to the end
    EXPECT_EQ(Captions(), "Open|-|-|Exit|exit");

    EXPECT_EQ(FindPopupMenuItem(&m_menu, "Exit"), 3);
    EXPECT_EQ(FindPopupMenuItem(&m_menu, "Nothing"), -1);
    m_menu.GetItems()->GetItems(3)->Click();
    EXPECT_EQ(clicks, 1);

    DeletePopupMenuItem(&m_menu, "Exit");
    DeletePopupMenuItem(&m_menu, "Nothing");
    EXPECT_EQ(Captions(), "Open|-|-|exit");
    ClearPopupMenu(&m_menu);
    EXPECT_EQ(Captions(), "");
}

// Searching by data gives the item's index, or -1 for no match. Since -1 is also valid data,
// looking for it finds "WEP" at index 2. Reading with an index outside 0 to 2 answers 0 and leaves
// the output alone, so data still holds 16 at the end.
TEST_F(MenuHelpers, ComboItemsCarryTheirData)
{
    TComboBox combo(nullptr);
    ComboAddItem(&combo, "WPA2-PSK", 16);
    ComboAddItem(&combo, "Open", 0);
    ComboAddItem(&combo, "WEP", -1);
    EXPECT_EQ(ComboFindItemData(&combo, 0), 1);
    EXPECT_EQ(ComboFindItemData(&combo, -1), 2);
    EXPECT_EQ(ComboFindItemData(&combo, 7), -1);
    int data = 99;
    EXPECT_EQ(ComboGetItemData(&combo, 0, &data), 1);
    EXPECT_EQ(data, 16);
    EXPECT_EQ(ComboGetItemData(&combo, 3, &data), 0);
    EXPECT_EQ(ComboGetItemData(&combo, -1, &data), 0);
    EXPECT_EQ(data, 16);
}

} // namespace
