// The class library's windows draw their controls in its own light palette
// whatever palette the desktop hands the application: before the windows are
// made, and when the desktop changes its theme while they show.
#include "VclTestSupport.h"

#include "platform/vcl/qt/QtBridge.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

#include <memory>
#include <string>

namespace {

QPalette DarkPalette()
{
    QPalette dark(QColor(0x32, 0x32, 0x32), QColor(0x24, 0x24, 0x24));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xf0, 0xf0, 0xf0));
    return dark;
}

class PaletteTest : public VclTest {
protected:
    void SetUp() override
    {
        VclTest::SetUp();
        vclqt::EnsureApplication();
        m_kept = QApplication::palette();
    }
    void TearDown() override
    {
        QApplication::setPalette(m_kept);
        VclTest::TearDown();
    }

private:
    QPalette m_kept;
};

// The colours a control draws with, as the class layer's system colours.
void ExpectClassColours(TControl *control)
{
    SCOPED_TRACE(std::string(control->Name));
    const QPalette palette = control->Widget()->palette();
    const auto colour = [](TColor c) {
        const TColor rgb = ColorToRGB(c);
        return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    };
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Button), colour(clBtnFace));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Base), colour(clWindow));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), colour(clWindowText));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::ButtonText), colour(clBtnText));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Highlight), colour(clHighlight));
}

TEST_F(PaletteTest, ControlsKeepTheClassPaletteUnderADarkDesktop)
{
    const auto make = [](const char *name) {
        auto *form = NewForm<TForm>(nullptr);
        form->Name = name;
        auto *radio = new TRadioButton(form);
        radio->Name = "rBtnChosen";
        radio->Parent = form;
        radio->Checked = true;
        auto *button = new TButton(form);
        button->Name = "BtnOK";
        button->Parent = form;
        auto *list = new TListView(form);
        list->Name = "lvList";
        list->Parent = form;
        return std::unique_ptr<TForm>(form);
    };
    // Handed out before the window is made, as a dark desktop starts the program.
    QApplication::setPalette(DarkPalette());
    const std::unique_ptr<TForm> before = make("FormBefore");
    before->Show();
    // Handed out while the windows show, as a desktop switched to its dark theme.
    QApplication::setPalette(QPalette(Qt::white));
    const std::unique_ptr<TForm> light = make("FormLight");
    light->Show();
    QApplication::setPalette(DarkPalette());
    Application->ProcessMessages();
    for (TForm *form : {before.get(), light.get()})
        for (int i = 0; i < form->ControlCount; ++i)
            ExpectClassColours(form->Controls[i]);
}

} // namespace
