// The message box and its call: OK, Cancel, and a second call while it shows.
#include "UiTestSupport.h"

#include "ui/MessageBoxDialog.h"
#include "ui/MessageHelpers.h"

#include <QFontMetrics>
#include <QWidget>

#include <functional>
#include <string>

namespace {

// Runs `action` once from the event loop, which inside ShowModal is the modal loop.
class SoonAction {
public:
    // Starts a timer of 10 ms that runs the action once. It has to be created before the call that
    // blocks, and the action has to close what that call opened, or the modal loop never ends. The
    // object must outlive that call, since destroying it also destroys the timer.
    explicit SoonAction(std::function<void()> action) : m_timer(nullptr), m_action(std::move(action))
    {
        m_timer.Interval = 10;
        // The handler keeps this object's address, so the object must not be copied or moved while
        // it waits.
        m_timer.OnTimer = [this](TObject *) {
            // Switched off before the action runs: the action may open a modal loop of its own, in
            // which a timer still running would start it a second time.
            m_timer.Enabled = false;
            m_action();
        };
        m_timer.Enabled = true;
    }

private:
    TTimer m_timer;
    std::function<void()> m_action;
};

// Gives each test a new box in the global FormMessageBox, which ShowMessageBox uses. The base
// fixture is set up before the box and torn down after it.
class MessageBoxTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        FormMessageBox = NewForm<TFormMessageBox>(nullptr);
    }
    void TearDown() override
    {
        delete FormMessageBox;
        UiTest::TearDown();
    }
};

} // namespace

TEST_F(MessageBoxTest, OkBoxReturnsOneAndRefusesASecondCall)
{
    // Neither 0 nor 1 nor 2, so a nested call that never ran cannot pass for a refused one. The
    // two flags below likewise start as the opposite of what is expected.
    int nested = -1;
    bool okPanel = false, okCancelPanel = true;
    std::string shown, stored;
    SoonAction act([&] {
        okPanel = FormMessageBox->PanelOK->Visible;
        okCancelPanel = FormMessageBox->PanelOkCancel->Visible;
        shown = FormMessageBox->lblMessageText->Caption;
        // Made while the first box is still open. It has to come back at once with 0, as a second
        // modal loop here would wait for a click that only the next lines make.
        nested = ShowMessageBox("second", 1);
        stored = FormMessageBox->m_strMessage;
        FormMessageBox->BtnOK->Click();
    });
    // Blocks until the action has clicked OK, so everything the action recorded can be checked
    // afterwards.
    EXPECT_EQ(ShowMessageBox("first", 0), 1);
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(okPanel);
    EXPECT_FALSE(okCancelPanel);
    EXPECT_EQ(shown, "first");
    EXPECT_EQ(stored, "second") << "the refused call still replaces the text";
    EXPECT_FALSE(FormMessageBox->Visible());
}

TEST_F(MessageBoxTest, OkCancelBoxReturnsTheChoice)
{
    struct Case {
        const char *name;
        std::function<void()> choose;
        int result;
    };
    // OK gives 1; Cancel and closing the window both give 2, so a caller need not tell them apart.
    // BtnOK1 is the OK button of the panel with two buttons, BtnOK that of the other.
    const std::vector<Case> cases = {
        {"OK", [] { FormMessageBox->BtnOK1->Click(); }, 1},
        {"Cancel", [] { FormMessageBox->BtnCancel->Click(); }, 2},
        {"closed from the window menu", [] { FormMessageBox->Close(); }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool okPanel = true, okCancelPanel = false;
        // A new one for each case, since it fires only once.
        SoonAction act([&] {
            okPanel = FormMessageBox->PanelOK->Visible;
            okCancelPanel = FormMessageBox->PanelOkCancel->Visible;
            c.choose();
        });
        EXPECT_EQ(ShowMessageBox("sure?", 1), c.result);
        EXPECT_FALSE(okPanel);
        EXPECT_TRUE(okCancelPanel);
    }
}

TEST_F(MessageBoxTest, NoBoxGivesZero)
{
    // Kept aside and put back at the end, because TearDown deletes the box through the global
    // pointer. No SoonAction is needed: without a box the call must return without waiting.
    TFormMessageBox *box = FormMessageBox;
    FormMessageBox = nullptr;
    EXPECT_EQ(ShowMessageBox("nobody sees this", 0), 0);
    FormMessageBox = box;
}

// The box is as large as its message: the design's size for a short one,
// wider and taller for a long one (a path and a reason), never past the
// screen; the buttons stay below the text, and the box in the middle of the
// desktop.
TEST_F(MessageBoxTest, TheBoxFitsItsMessageWithinTheScreen)
{
    const std::string path = "/home/someone-with-a-long-name/.config/QnUI/registry.damaged.12";
    const std::string reason =
        "The settings in " + path +
        " could not be read (a symbolic link, which the program does not follow): the stored profiles are not used, "
        "and the program starts on its defaults. Changes cannot be saved there either; they are kept until the "
        "program ends.";
    std::string endless;
    while (endless.size() < 20000)
        endless += "A message far longer than any screen holds. ";
    // The flags tell whether the box must outgrow its design size. A single reason makes it wider
    // but not taller; only the doubled one needs more height as well. The last case follows the
    // longest text on the same box, so it fails if the box does not shrink back.
    const struct {
        const char *name;
        std::string text;
        bool wider, taller;
    } cases[] = {
        {"short", "Please turn on Wi-Fi Direct first.", false, false},
        {"a path and a reason", reason, true, false},
        {"a path wider than the design", "Cannot read " + path + path, true, false},
        {"a path and a reason, twice", reason + " " + reason, true, true},
        {"longer than the screen", endless, true, true},
        {"short after long", "Please choose BSSID", false, false},
    };
    const TRect area = Screen->WorkAreaRect;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TRect box, text, ok;
        bool whole = false;
        // Measured while the box is open, since its size and place belong to the message being
        // shown.
        SoonAction act([&] {
            box = FormMessageBox->BoundsRect;
            TLabel *label = FormMessageBox->lblMessageText;
            text = label->BoundsRect;
            ok = FormMessageBox->PanelOK->BoundsRect;
            // Works out afresh the room the text needs, in the label's own font and wrapped at its
            // width. The height of 1 << 20 is practically no limit, so the result is the text's
            // full height and not one cut to the label.
            const QRect needed =
                QFontMetrics(label->Widget()->font())
                    .boundingRect(QRect(0, 0, label->Width, 1 << 20), Qt::TextWordWrap, QString::fromStdString(c.text));
            whole = needed.width() <= label->Width && needed.height() <= label->Height;
            FormMessageBox->BtnOK->Click();
        });
        ASSERT_EQ(ShowMessageBox(c.text, 0), 1);
        // 314 by 121 is the design's size; the box may grow from it but, as checked below, never
        // falls under it.
        EXPECT_EQ(box.Width() > 314, c.wider) << box.Width();
        EXPECT_EQ(box.Height() > 121, c.taller) << box.Height();
        EXPECT_GE(box.Width(), 314);
        EXPECT_GE(box.Height(), 121);
        // The endless text cannot fit on a screen, so it alone may be cut.
        EXPECT_TRUE(whole || c.text == endless) << "the message is cut";
        EXPECT_GE(box.Left, area.Left);
        EXPECT_GE(box.Top, area.Top);
        EXPECT_LE(box.Right, area.Right);
        EXPECT_LE(box.Bottom, area.Bottom);
        // The sum of left and right is twice the centre, which avoids halving; a difference of 1
        // is half a pixel, from an odd width.
        EXPECT_LE(std::abs((box.Left + box.Right) - (area.Left + area.Right)), 1) << "centred across";
        EXPECT_GE(ok.Top, text.Bottom) << "the buttons below the text";
        // The panel's position is relative to the box, so it is held against the box's height and
        // not its bottom on the screen.
        EXPECT_LE(ok.Bottom, box.Height());
    }
}

// The box opens centred on the window whose action it answers: the modal
// window it comes from, else the active one; on the desktop when none is
// shown. A window by the screen's edge keeps the box inside the screen.
TEST_F(MessageBoxTest, TheBoxOpensCentredOnTheWindowItAnswers)
{
    const TRect area = Screen->WorkAreaRect;
    const auto middle = [](const TRect &r) { return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; };
    // Opens a box through the given call and returns where it stood. The call has to show the box
    // with the single OK button, as that is the one clicked; the bounds are read before the click
    // closes it.
    const auto boxShown = [&](std::function<void()> open) {
        TRect box;
        SoonAction act([&] {
            box = FormMessageBox->BoundsRect;
            FormMessageBox->BtnOK->Click();
        });
        open();
        return box;
    };
    // Allows one pixel each way, as halving odd sums rounds.
    const auto near = [](const TPoint &a, const TPoint &b) {
        return std::abs(a.X - b.X) <= 1 && std::abs(a.Y - b.Y) <= 1;
    };

    TRect box = boxShown([] { ShowMessageBox("No window asked.", 0); });
    EXPECT_TRUE(near(middle(box), middle(area))) << "on the desktop";

    auto *window = NewForm<TForm>(nullptr);
    window->SetBounds(area.Left + 40, area.Top + 60, 420, 300);
    ASSERT_TRUE(ShowActive(window));
    box = boxShown([] { ShowMessageBox("The active window asked.", 0); });
    EXPECT_TRUE(near(middle(box), middle(window->BoundsRect))) << "over the active window";
    // Hidden so that the dialog is the only window left that the next box can answer.
    window->Hide();

    auto *dialog = NewForm<TForm>(nullptr);
    dialog->SetBounds(area.Right - 500, area.Top + 200, 400, 240);
    TRect fromDialog;
    // Fires inside the dialog's modal loop and opens the box from there, so two modal loops are
    // nested. The box's loop has ended by the time ModalResult is set, which then ends the
    // dialog's.
    SoonAction inside([&] {
        fromDialog = boxShown([] { ShowMessageBox("The dialog asked.", 0); });
        dialog->ModalResult = mrOk;
    });
    dialog->ShowModal();
    EXPECT_TRUE(near(middle(fromDialog), middle(dialog->BoundsRect))) << "over the modal dialog";

    // The dialog's middle is now 100 pixels past the right edge and 40 past the bottom, so a box
    // centred on it without correction would leave the screen on both sides.
    dialog->SetBounds(area.Right - 100, area.Bottom - 80, 400, 240);
    SoonAction byTheEdge([&] {
        fromDialog = boxShown([] { ShowMessageBox("The dialog by the edge asked.", 0); });
        dialog->ModalResult = mrOk;
    });
    dialog->ShowModal();
    EXPECT_LE(fromDialog.Right, area.Right) << "inside the screen";
    EXPECT_LE(fromDialog.Bottom, area.Bottom);
    delete dialog;
    delete window;
}
