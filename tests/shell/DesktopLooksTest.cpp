// The checks of what a window shows whatever palette the desktop hands the
// program and at the scales desktops use, which the walk over every window
// (GeometryTest.cpp) and the tour run: marks and texts that do not stand out
// from what is behind them, and frames that do not run whole.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Vcl.h"
#include "tools/tour/Looks.h"

#include <QImage>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The checks themselves: on a window whose controls were drawn in the
// desktop's dark palette with the class layer's black texts, as before the
// class layer drew them in its own, each radio button, check box, button,
// field and list is found, and a list whose right edge a panel covers; the
// same controls in the class layer's palette and a list drawn whole are not.
TEST(DesktopLooksCheck, FindsMarksTextsAndFramesThatDoNotShow)
{
    std::unique_ptr<TForm> form(NewForm<TForm>(nullptr));
    form->Name = "FormProbe";
    form->SetBounds(0, 0, 420, 320);
    const auto place = [&](TControl *c, const std::string &name, int left, int top, int width, int height) {
        c->Name = name;
        c->Parent = form.get();
        c->SetBounds(left, top, width, height);
        return c;
    };
    // A column of each kind of control in the class layer's palette, and one
    // drawn in the desktop's.
    std::vector<TControl *> darkened;
    for (int column = 0; column < 2; ++column) {
        const std::string side = column == 0 ? "Light" : "Dark";
        const int left = 10 + 200 * column;
        auto *chosen =
            static_cast<TRadioButton *>(place(new TRadioButton(form.get()), "rBtn" + side, left, 10, 90, 17));
        chosen->Caption = "Chosen";
        chosen->Checked = true;
        auto *box = static_cast<TCheckBox *>(place(new TCheckBox(form.get()), "chBox" + side, left, 30, 90, 17));
        box->Caption = "Ticked";
        box->Checked = true;
        auto *button = static_cast<TButton *>(place(new TButton(form.get()), "Btn" + side, left, 50, 90, 25));
        button->Caption = "OK";
        button->Default = column == 0;
        auto *edit = static_cast<TEdit *>(place(new TEdit(form.get()), "edit" + side, left, 80, 120, 21));
        edit->Text = "QuenorHome";
        auto *combo = static_cast<TComboBox *>(place(new TComboBox(form.get()), "cBox" + side, left, 105, 120, 21));
        combo->Style = csDropDownList;
        combo->Items->Add("WPA2-PSK");
        combo->ItemIndex = 0;
        auto *list = static_cast<TListView *>(place(new TListView(form.get()), "lv" + side, left, 130, 180, 80));
        list->ViewStyle = vsReport;
        list->Columns->Add()->Caption = "SSID";
        for (const char *ssid : {"Home", "Office", "Cafe"})
            list->Items->Add()->Caption = ssid;
        list->ItemIndex = 0;
        if (column == 1)
            darkened = {chosen, box, button, edit, combo, list};
    }
    // A list whose frame a panel covers on the right.
    place(new TListView(form.get()), "lvCovered", 10, 220, 180, 60);
    auto *cover = static_cast<TPanel *>(place(new TPanel(form.get()), "PanelCover", 187, 226, 10, 48));
    cover->BevelOuter = bvNone;
    cover->Caption = "";
    cover->ParentBackground = false;
    form->Show();
    // The desktop's palette under the class layer's texts, as before the
    // class layer drew its windows in a palette of its own.
    for (TControl *c : darkened) {
        QPalette palette = qntour::DarkDesktopPalette();
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, Qt::black);
        c->Widget()->setPalette(palette);
    }

    std::set<std::string> found;
    for (const qntour::HardToRead &control : qntour::HardToReadControls(form.get()))
        found.insert(control.path);

    EXPECT_EQ(found, (std::set<std::string>{"FormProbe.rBtnDark", "FormProbe.chBoxDark", "FormProbe.BtnDark",
                                            "FormProbe.editDark", "FormProbe.cBoxDark", "FormProbe.lvDark"}));
    for (double scale : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        SCOPED_TRACE(scale);
        std::set<std::string> broken;
        for (const qntour::BrokenFrame &frame :
             qntour::BrokenFrames(form.get(), nullptr, qntour::ScaledPicture(form->Widget(), scale)))
            broken.insert(frame.path + ": " + frame.sides);
        EXPECT_EQ(broken, (std::set<std::string>{"FormProbe.lvCovered: right"}));
    }
}

} // namespace
