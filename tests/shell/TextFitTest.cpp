// Every window the program creates, built with the shipped language file on the
// shipped simulated world, shows the whole text of each label, check box, radio
// button and button. New windows are found by the walk, not listed here.
#include "ProgramFixture.h"

#include "advanced/AdvancedForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "display/WiFiDisplayForm.h"
#include "display/WiFiDisplayMessages.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Vcl.h"
#include "shell/LinkInfoForm.h"
#include "shell/LinkInfoStatisticPage.h"
#include "shell/MainForm.h"
#include "tools/tour/Geometry.h"
#include "tools/tour/MessageBoxes.h"
#include "tools/tour/TextFit.h"
#include "tools/tour/WindowWalk.h"
#include "ui/MessageBoxDialog.h"
#include "ui/MessageHelpers.h"
#include "ui/ProgressMsgForm.h"
#include "ui/QnImage.h"

#include <QWidget>

#include <arpa/inet.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;

class TextFit : public shelltest::ProgramTest {};

TEST_F(TextFit, EveryWindowShowsItsTextsWhole)
{
    // Connected, so the status texts are the long ones of a live link.
    StartLinked();
    if (HasFatalFailure())
        return;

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

// The message box shows the longest message of each kind whole, within the
// screen: with OK what the program says of a file it cannot use (the store
// a link or a folder, a key file too short), with OK and Cancel the longest
// question; and the progress box its message, percentage and PIN, clear of
// its title band, bar and button.
TEST_F(TextFit, TheBoxesShowTheirLongestMessagesWhole)
{
    Start(shelltest::ShippedScenario());
    if (HasFatalFailure())
        return;
    std::vector<std::string> shown, faults;
    Watch(10ms, [&] {
        if (!FormMessageBox || !FormMessageBox->Visible || FormMessageBox->ModalResult != mrNone)
            return;
        shown.push_back(FormMessageBox->m_strMessage);
        for (const qntour::CutText &cut : qntour::CutTexts(FormMessageBox))
            faults.push_back(qntour::Describe(cut));
        for (const qntour::Misplaced &m : qntour::MisplacedControls(FormMessageBox))
            faults.push_back(qntour::Describe(m));
        const TRect area = Screen->WorkAreaRect, box = FormMessageBox->BoundsRect;
        if (box.Left < area.Left || box.Top < area.Top || box.Right > area.Right || box.Bottom > area.Bottom)
            faults.push_back("the box for \"" + FormMessageBox->m_strMessage + "\" leaves the screen");
        FormMessageBox->ModalResult = mrOk;
    });
    const std::vector<qntour::BoxMessage> messages = qntour::LongestMessages();
    ASSERT_GE(messages.size(), 3u);
    for (const qntour::BoxMessage &m : messages)
        EXPECT_EQ(ShowMessageBox(m.text, m.okCancel), mrOk);
    ASSERT_TRUE(qntour::ShortenKeyFile());
    ASSERT_TRUE(Pump([&] { return shown.size() == messages.size() + 1; }, 10s)) << "the key file's message";
    EXPECT_NE(shown.back().find("secret.key"), std::string::npos) << shown.back();
    for (const std::string &fault : faults)
        ADD_FAILURE() << fault;

    TFormProgressMsg &progress = *FormProgressMsg;
    qntour::ShowLongestProgress(progress);
    Settle(50ms);
    for (const qntour::CutText &cut : qntour::CutTexts(&progress))
        ADD_FAILURE() << qntour::Describe(cut);
    for (const qntour::Misplaced &m : qntour::MisplacedControls(&progress))
        ADD_FAILURE() << qntour::Describe(m);
    progress.Close();
}

// The certification test bed's reset says so on two lines in the Wi-Fi
// Display window's status line, which shows both.
TEST_F(TextFit, TheResetStatusShowsBothLines)
{
    Start(shelltest::ShippedScenario());
    if (HasFatalFailure())
        return;
    TFormWiFiDisplay &w = *FormWiFiDisplay;
    w.Show();
    ASSERT_TRUE(w.labStatus->Visible) << "the status line shows by default ([WiFiDisplaySo] DisplayStatus)";
    ASSERT_EQ(SimCtl({"wfd", "event", "reset", "devinfo=0x0011"}), 0);
    ASSERT_TRUE(Pump([&w] { return std::string(w.labStatus->Caption).find('\n') != std::string::npos; }, 10s))
        << "status: " << std::string(w.labStatus->Caption);
    EXPECT_EQ(std::string(w.labStatus->Caption), "WDPEVENT_RESET_DEFAULT\nDevType=1");
    for (const qntour::CutText &cut : qntour::CutTexts(&w))
        ADD_FAILURE() << qntour::Describe(cut);
    w.Hide();
}

// What the Wi-Fi Display window's status line says of a refused peer, with
// the longest address, of a sink that left and of the desktop's screen
// sharing, shows whole.
TEST_F(TextFit, TheRefusedAndLeftStatusesShowWhole)
{
    Start(shelltest::ShippedScenario());
    if (HasFatalFailure())
        return;
    TFormWiFiDisplay &w = *FormWiFiDisplay;
    w.Show();
    const WPARAM longest = htonl(0x7FFFFFFF);
    for (const LPARAM uid : {LPARAM{65534}, LPARAM{-1}}) {
        SCOPED_TRACE(uid);
        SendMessageA(w.Handle, MSG_WDP_PEER_REFUSED, longest, uid);
        EXPECT_EQ(std::string(w.labStatus->Caption).rfind("Refused 127.255.255.255: ", 0), 0u);
        for (const qntour::CutText &cut : qntour::CutTexts(&w))
            ADD_FAILURE() << qntour::Describe(cut);
    }
    // And what it says of the desktop's screen sharing.
    for (const char *status : {TFormWiFiDisplay::kSinkLeftStatus, TFormWiFiDisplay::kScreenAskingStatus,
                               TFormWiFiDisplay::kScreenSharedStatus, TFormWiFiDisplay::kScreenNoInputStatus,
                               TFormWiFiDisplay::kScreenRefusedStatus, TFormWiFiDisplay::kScreenNoPortalStatus,
                               TFormWiFiDisplay::kScreenFailedStatus, TFormWiFiDisplay::kScreenEndedStatus,
                               TFormWiFiDisplay::kScreenNotSentStatus}) {
        SCOPED_TRACE(status);
        w.labStatus->Caption = status;
        for (const qntour::CutText &cut : qntour::CutTexts(&w))
            ADD_FAILURE() << qntour::Describe(cut);
    }
    w.Hide();
}

// The walk opens a page as a user does: the tab pressed shows as chosen, the
// others do not, and the page's enter step runs (the statistics page shows
// the transmit counters whenever it comes to the front).
TEST_F(TextFit, TheWalkPressesThePagesTab)
{
    Start(shelltest::ShippedScenario());
    if (HasFatalFailure())
        return;
    TFormLinkInfo &w = *FormLinkInfo;
    w.Show();
    TFrameLinkInfoStatistic &statistic = *w.FrameLinkInfoStatistic;
    statistic.rBtnReceive->Checked = true;
    ASSERT_TRUE(qntour::OpenPage(&w, &statistic));
    EXPECT_EQ(w.m_pCurrentPage, &statistic);
    EXPECT_EQ(w.TabBtnStatistic->ImageIndex, QNIMAGE_PRESSED);
    EXPECT_EQ(w.TabBtnWireless->ImageIndex, QNIMAGE_NORMAL);
    EXPECT_EQ(w.TabBtnThroughput->ImageIndex, QNIMAGE_NORMAL);
    EXPECT_TRUE(statistic.rBtnTransmit->Checked);
    EXPECT_TRUE(statistic.panelTransmit->Visible);
    w.Hide();

    // Under the shipped settings the advanced window shows its certificate
    // tab only: no user reaches its CCX page.
    TFormAdvanced &advanced = *FormAdvanced;
    advanced.Show();
    const std::vector<TQnImage *> tabs = qntour::ShownTabs(&advanced);
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0], advanced.TabBtnCertCenter);
    EXPECT_FALSE(qntour::OpenPage(&advanced, advanced.FrameAdvancedCCX));
    EXPECT_EQ(advanced.m_pCurrentPage, advanced.FrameAdvancedCertManagement);
    advanced.Hide();
}

// The tour pictures each page of a paged window as the window shows it: the
// Wi-Fi Direct wizard's Cancel, Back and Next stay above every page.
TEST_F(TextFit, TheWalkOpensAPageAsItsWindowDoes)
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
        ASSERT_TRUE(qntour::OpenPage(&wizard, page));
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
    // Every line of a text with line breaks is measured: lines under each
    // other too high for the label, or one of them too wide.
    const std::string twoLines = "WDPEVENT_RESET_DEFAULT\nDevType=1";
    label("lblTwoLinesTooLow", 10, 200, 16, twoLines, false)->Left = 180;
    label("lblTwoLinesWhole", 30, 200, 40, twoLines, false)->Left = 180;
    label("lblSecondLineTooWide", 80, 200, 40, "Fits\n" + longText + longText, false)->Left = 180;

    std::set<std::string> found;
    for (const qntour::CutText &cut : qntour::CutTexts(form.get()))
        found.insert(cut.path);
    EXPECT_EQ(found,
              (std::set<std::string>{"FormProbe.lblCut", "FormProbe.lblWrappedTooLow", "FormProbe.lblPastTheEdge",
                                     "FormProbe.chBoxCut", "FormProbe.rBtnCut", "FormProbe.BtnCut",
                                     "FormProbe.lblTwoLinesTooLow", "FormProbe.lblSecondLineTooWide"}));
}

} // namespace
