// Every window the program creates, built with the shipped language file on the
// shipped simulated world, shows the whole text of each label, check box, radio
// button and button. New windows are found by the walk, not listed here.
#include "ProgramFixture.h"

#include "direct/WiFiDirectSettingForm.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Vcl.h"
#include "shell/MainForm.h"
#include "tools/tour/TextFit.h"
#include "tools/tour/WindowWalk.h"

#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;

class TextFit : public shelltest::ProgramTest {};

TEST_F(TextFit, EveryWindowShowsItsTextsWhole)
{
    Start(shelltest::ShippedScenario());
    if (HasFatalFailure())
        return;
    // Connected, so the status texts are the long ones of a live link.
    ASSERT_TRUE(Pump([] { return !std::string(FormMain->lblSSID->Caption).empty(); }, 30s));

    const std::vector<TCustomForm *> forms = qntour::CreatedForms();
    ASSERT_FALSE(forms.empty());
    for (TCustomForm *form : forms) {
        SCOPED_TRACE(form->Name());
        const bool wasVisible = form->Visible;
        if (!wasVisible)
            form->Show();
        Settle(50ms);
        for (const qntour::CutText &cut : qntour::CutTexts(form))
            ADD_FAILURE() << qntour::Describe(cut);
        if (!wasVisible)
            form->Hide();
    }
}

// The tour pictures each page of a paged window as the window shows it: the
// Wi-Fi Direct wizard's Cancel, Back and Next stay above every page.
TEST_F(TextFit, TheWalkRaisesAPageAsItsWindowDoes)
{
    Start(shelltest::ShippedScenario());
    if (HasFatalFailure())
        return;
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    wizard.Show();
    Settle(50ms);
    const auto stackIndex = [](const TControl *control) {
        QWidget *widget = control->Widget();
        return static_cast<int>(widget->parentWidget()->children().indexOf(widget));
    };
    const std::vector<TFrame *> pages = qntour::PagesOf(&wizard);
    ASSERT_GE(pages.size(), 4u);
    for (TFrame *page : pages) {
        SCOPED_TRACE(page->Name());
        page->Visible = true;
        qntour::BringPageToFront(page);
        for (const TControl *button :
             {static_cast<TControl *>(wizard.BtnWiFiDirectCancel), static_cast<TControl *>(wizard.BtnWiFiDirectBack),
              static_cast<TControl *>(wizard.BtnWiFiDirectNext)})
            EXPECT_GT(stackIndex(button), stackIndex(page)) << button->Name();
    }
    wizard.Hide();
}

// The measure itself: a cut text of each kind is found, a whole one is not.
TEST(TextFitMeasure, FindsEachKindOfCutText)
{
    std::unique_ptr<TForm> form(NewForm<TForm>(nullptr));
    form->Name = "FormProbe";
    form->SetBounds(0, 0, 400, 300);
    const std::string longText = "A caption much wider than its control";
    auto place = [&](TControl *c, const char *name, int top, int width, int height, const std::string &text) {
        c->Name = name;
        c->Parent = form.get();
        c->SetBounds(10, top, width, height);
        c->Caption = text;
        return c;
    };
    auto label = [&](const char *name, int top, int width, int height, const std::string &text, bool wrap) {
        auto *l = new TLabel(form.get());
        l->AutoSize = false;
        l->WordWrap = wrap;
        return place(l, name, top, width, height, text);
    };
    label("lblWhole", 10, 300, 15, "Fits", false);
    label("lblCut", 30, 40, 15, longText, false);
    label("lblWrapped", 50, 120, 60, longText, true);
    label("lblWrappedTooLow", 120, 120, 15, longText, true);
    auto *autoSized = new TLabel(form.get());
    place(autoSized, "lblPastTheEdge", 140, 10, 15, longText)->Left = 300;
    place(new TCheckBox(form.get()), "chBoxCut", 160, 60, 17, longText);
    place(new TCheckBox(form.get()), "chBoxWhole", 180, 300, 17, "Fits");
    place(new TRadioButton(form.get()), "rBtnCut", 200, 60, 17, longText);
    place(new TButton(form.get()), "BtnCut", 220, 40, 25, longText);
    place(new TButton(form.get()), "BtnWhole", 250, 120, 25, "&OK");

    std::set<std::string> found;
    for (const qntour::CutText &cut : qntour::CutTexts(form.get()))
        found.insert(cut.path);
    EXPECT_EQ(found,
              (std::set<std::string>{"FormProbe.lblCut", "FormProbe.lblWrappedTooLow", "FormProbe.lblPastTheEdge",
                                     "FormProbe.chBoxCut", "FormProbe.rBtnCut", "FormProbe.BtnCut"}));
}

} // namespace
