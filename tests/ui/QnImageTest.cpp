// The image button: pictures by state for push buttons, tabs and plain images.
#include "UiTestSupport.h"

#include "ui/QnImage.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <memory>

namespace {

// Slot pictures are 1 pixel wide times (index + 1), so the width tells which one shows.
class QnImageTest : public UiTest {
protected:
    // The base fixture runs first, since forms need what it prepares. The slot images get the form
    // as owner and are not deleted here; they serve every button of a test as the pictures to
    // choose from.
    void SetUp() override
    {
        UiTest::SetUp();
        form.reset(NewForm<TForm>(nullptr));
        for (int i = 0; i < 4; ++i) {
            stateSlots[i] = new TImage(form.get());
            TBitmap bitmap;
            bitmap.SetSize(i + 1, 1);
            stateSlots[i]->Picture->Assign(&bitmap);
        }
    }
    // The form goes before the base teardown, the reverse of the order in SetUp, so nothing on it
    // outlives the test surroundings.
    void TearDown() override
    {
        form.reset();
        UiTest::TearDown();
    }
    // Builds a button owned by the form but placed on any parent, which the tab test uses to put
    // buttons on a panel. Only the first slotCount slots are filled: passing 3 fills 0 to 2, and
    // the button then has no disabled picture.
    TQnImage *NewButton(TWinControl *parent, TQnImageStyle style, int slotCount = 4)
    {
        auto *button = new TQnImage(form.get());
        button->Parent = parent;
        button->ImageStyle = style;
        button->ImageSource = gsrcImage;
        for (int i = 0; i < slotCount; ++i)
            button->SetImage(i, stateSlots[i]);
        return button;
    }
    // The slot whose picture the button shows.
    static int Shown(TQnImage *button) { return button->Picture->Width() - 1; }

    std::unique_ptr<TForm> form;
    // Indexed by the QNIMAGE_ state constants, so slot number and state number are the same thing
    // throughout these tests.
    TImage *stateSlots[4] = {};
};

} // namespace

TEST_F(QnImageTest, PushButtonShowsPressedWhileHeld)
{
    TQnImage *button = NewButton(form.get(), gsPushButton);
    EXPECT_EQ(Shown(button), QNIMAGE_NORMAL);
    // The mouse methods are called directly, so no window has to be shown or active for this test.
    button->MouseDown(mbLeft, TShiftState{ssLeft}, 1, 1);
    EXPECT_EQ(Shown(button), QNIMAGE_PRESSED);
    // The state number is checked next to the picture, since a button could swap one and forget
    // the other.
    EXPECT_EQ(button->ImageIndex(), QNIMAGE_PRESSED);
    button->MouseUp(mbLeft, TShiftState{}, 1, 1);
    EXPECT_EQ(Shown(button), QNIMAGE_NORMAL);
}

TEST_F(QnImageTest, DisablingShowsTheDisabledPictureWhenThereIsOne)
{
    TQnImage *withSlot = NewButton(form.get(), gsPushButton);
    withSlot->Enabled = false;
    EXPECT_EQ(Shown(withSlot), QNIMAGE_DISABLED);
    withSlot->MouseDown(mbLeft, TShiftState{ssLeft}, 1, 1);
    EXPECT_EQ(Shown(withSlot), QNIMAGE_DISABLED) << "a disabled push button does not press";
    // The pointer was never over this button, so enabling it again leads back to the normal
    // picture. The pointer test covers the other case.
    withSlot->Enabled = true;
    EXPECT_EQ(Shown(withSlot), QNIMAGE_NORMAL);

    TQnImage *withoutSlot = NewButton(form.get(), gsPushButton, 3);
    // The press comes before the disabling on purpose: the button must keep whichever picture it
    // shows. Had it been showing the normal one, keeping the picture and falling back to normal
    // would look the same.
    withoutSlot->MouseDown(mbLeft, TShiftState{ssLeft}, 1, 1);
    withoutSlot->Enabled = false;
    EXPECT_EQ(Shown(withoutSlot), QNIMAGE_PRESSED);
    EXPECT_EQ(withoutSlot->ImageIndex(), QNIMAGE_PRESSED);
}

TEST_F(QnImageTest, TabsStayPressedAndReleaseSiblingsOnlyBelowAGrandparent)
{
    // Tabs sitting directly on their window: the window releases them itself.
    TQnImage *a = NewButton(form.get(), gsTabButton);
    TQnImage *b = NewButton(form.get(), gsTabButton);
    a->MouseDown(mbLeft, TShiftState{ssLeft}, 1, 1);
    // Unlike a push button, a tab does not spring back on release; the check below expects it
    // still pressed after MouseUp.
    a->MouseUp(mbLeft, TShiftState{}, 1, 1);
    EXPECT_EQ(Shown(a), QNIMAGE_PRESSED);
    b->MouseDown(mbLeft, TShiftState{ssLeft}, 1, 1);
    EXPECT_EQ(Shown(b), QNIMAGE_PRESSED);
    EXPECT_EQ(Shown(a), QNIMAGE_PRESSED) << "a tab never releases its siblings on its window";

    // Tabs on a panel: the grandparent's tabs of the same Tag are released.
    auto *panel = new TPanel(form.get());
    panel->Parent = form.get();
    TQnImage *c = NewButton(panel, gsTabButton);
    TQnImage *d = NewButton(panel, gsTabButton);
    TQnImage *otherGroup = NewButton(panel, gsTabButton);
    // c and d keep the Tag they were created with and so form one group; 7 sets this tab apart
    // from them.
    otherGroup->Tag = 7;
    c->MouseDown(mbLeft, TShiftState{ssLeft}, 1, 1);
    otherGroup->MouseDown(mbLeft, TShiftState{ssLeft}, 1, 1);
    // Pressed last, with c and otherGroup already down, so that this one press shows both sides of
    // the rule: c shares its Tag and is released, otherGroup does not and stays down.
    d->MouseDown(mbLeft, TShiftState{ssLeft}, 1, 1);
    EXPECT_EQ(Shown(d), QNIMAGE_PRESSED);
    EXPECT_EQ(Shown(c), QNIMAGE_NORMAL);
    EXPECT_EQ(Shown(otherGroup), QNIMAGE_PRESSED);
}

TEST_F(QnImageTest, PointerEventsFireOnlyWhenEnabled)
{
    TQnImage *button = NewButton(form.get(), gsPushButton);
    // Collects the calls in order, so one comparison at the end catches a missing, doubled or
    // misplaced event.
    std::vector<std::string> log;
    button->OnMouseEnter = [&](TObject *) { log.push_back("enter"); };
    button->OnMouseLeave = [&](TObject *) { log.push_back("leave"); };

    // With MouseOverEffect off the picture stays the same, yet the pointer is still tracked and
    // the event still fires. This round gives the first enter and leave in the log.
    button->Perform(CM_MOUSEENTER);
    EXPECT_TRUE(button->m_bMouseInside);
    EXPECT_EQ(Shown(button), QNIMAGE_NORMAL) << "no pointer-over picture without MouseOverEffect";
    button->Perform(CM_MOUSELEAVE);
    EXPECT_FALSE(button->m_bMouseInside);

    button->MouseOverEffect = true;
    button->Perform(CM_MOUSEENTER);
    EXPECT_EQ(Shown(button), QNIMAGE_MOUSEOVER);
    // Switched off and on with the pointer still inside. Enabling picks the picture from the
    // tracked pointer, and the one expected is the pressed picture, not the pointer-over one that
    // showed before.
    button->Enabled = false;
    button->Enabled = true;
    EXPECT_EQ(Shown(button), QNIMAGE_PRESSED) << "re-enabled under the pointer with MouseOverEffect";
    button->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(Shown(button), QNIMAGE_NORMAL);

    // A disabled button keeps its disabled picture while the pointer comes and goes, and this
    // third round must add nothing to the log.
    button->Enabled = false;
    button->Perform(CM_MOUSEENTER);
    button->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(Shown(button), QNIMAGE_DISABLED);

    // Two pairs from three rounds: one without MouseOverEffect, one with it, and none from the
    // disabled round.
    const std::vector<std::string> expected = {"enter", "leave", "enter", "leave"};
    EXPECT_EQ(log, expected);
}

TEST_F(QnImageTest, ImageListButtonDrawsTheListsBitmaps)
{
    TImageList list(nullptr);
    list.Width = 2;
    list.Height = 2;
    // Entry 0 is all red and entry 1 all blue, so one pixel tells which entry was drawn.
    for (TColor colour : {clRed, clBlue}) {
        TBitmap bitmap;
        bitmap.SetSize(2, 2);
        bitmap.Canvas->Brush->Color = colour;
        bitmap.Canvas->FillRect(Rect(0, 0, 2, 2));
        list.Add(&bitmap);
    }
    auto *button = new TQnImage(form.get());
    button->Parent = form.get();
    // No index is set before the first check: giving the button a list is enough to make it draw
    // entry 0.
    button->SetImageList(&list);
    EXPECT_EQ(button->Picture->Bitmap()->Canvas->GetPixel(0, 0), clRed);
    button->SetImageIndex(1);
    EXPECT_EQ(button->Picture->Bitmap()->Canvas->GetPixel(0, 0), clBlue);
    // Going back to 0 shows that the picture is drawn anew on each change of index and not only
    // the first time.
    button->SetImageIndex(0);
    EXPECT_EQ(button->Picture->Bitmap()->Canvas->GetPixel(0, 0), clRed);
    EXPECT_EQ(button->ImageIndex(), 0);
}

TEST_F(QnImageTest, PlainImageIgnoresTheMouse)
{
    // All four slots are filled, so a pressed picture is there to be shown; the style alone keeps
    // the press from showing it.
    TQnImage *image = NewButton(form.get(), gsButton);
    image->MouseDown(mbLeft, TShiftState{ssLeft}, 1, 1);
    EXPECT_EQ(Shown(image), QNIMAGE_NORMAL);
}

TEST_F(QnImageTest, SharedBuilderAndPictureSetterFillTheStateSlots)
{
    TQnImage *button = NewImageButton(form.get(), "BtnShared", 16, 186, 24, 26, gsPushButton);
    // Finding the button by name through the form shows that the builder made the form its owner
    // as well as its parent.
    EXPECT_EQ(form->FindComponent("BtnShared"), button);
    EXPECT_EQ(button->Parent(), form.get());
    // Bounds takes left, top, width and height, so the expected rectangle runs from 16,186 to
    // 40,212.
    EXPECT_EQ(button->BoundsRect(), Bounds(16, 186, 24, 26));
    // The pictures go in the order normal, pressed, disabled, pointer over. The last two may be
    // left out, as the calls further down do.
    SetImagePictures(button, stateSlots[QNIMAGE_NORMAL], stateSlots[QNIMAGE_PRESSED], stateSlots[QNIMAGE_DISABLED],
                     stateSlots[QNIMAGE_MOUSEOVER]);
    button->MouseOverEffect = true;

    // One action and the picture expected after it. The steps share one button and each starts
    // from the state the previous one left, so their order matters.
    struct Step {
        const char *name;
        std::function<void()> act;
        int shown;
    };
    // No CM_MOUSELEAVE is sent, so the pointer still counts as inside when the button is released.
    // Even so the normal picture is expected there, not the pointer-over one.
    const Step steps[] = {
        {"normal", [] {}, QNIMAGE_NORMAL},
        {"pointer over", [&] { button->Perform(CM_MOUSEENTER); }, QNIMAGE_MOUSEOVER},
        {"held down", [&] { button->MouseDown(mbLeft, TShiftState{ssLeft}, 1, 1); }, QNIMAGE_PRESSED},
        {"released", [&] { button->MouseUp(mbLeft, TShiftState{}, 1, 1); }, QNIMAGE_NORMAL},
        {"disabled", [&] { button->Enabled = false; }, QNIMAGE_DISABLED},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(Shown(button), step.shown);
    }

    // Without a disabled picture, a disabled button keeps what it shows.
    TQnImage *plain = NewImageButton(form.get(), "BtnPlain", 42, 186, 24, 26, gsPushButton);
    SetImagePictures(plain, stateSlots[QNIMAGE_NORMAL], stateSlots[QNIMAGE_PRESSED]);
    plain->Enabled = false;
    EXPECT_EQ(Shown(plain), QNIMAGE_NORMAL);

    // A button disabled before its pictures come shows the disabled one.
    TQnImage *early = NewImageButton(form.get(), "BtnEarly", 68, 186, 24, 26, gsPushButton);
    // The order is the point here: there is no picture to switch to at the moment of disabling, so
    // SetImagePictures itself has to take the disabled state into account.
    early->Enabled = false;
    SetImagePictures(early, stateSlots[QNIMAGE_NORMAL], stateSlots[QNIMAGE_PRESSED], stateSlots[QNIMAGE_DISABLED]);
    EXPECT_EQ(Shown(early), QNIMAGE_DISABLED);
}

namespace {

// The keyboard on image buttons: Tab reaches those that do something, Space
// and Enter press the focused one, Default and Cancel answer Enter and Escape.
class QnImageKeysTest : public QnImageTest {
protected:
    void SetUp() override
    {
        // Supplies the form and the slot pictures that NewButton depends on, so it has to come
        // before any control is made.
        QnImageTest::SetUp();
        form->BorderStyle = bsDialog;
        form->SetBounds(100, 100, 200, 120);
        // Created ahead of the buttons. The focus tests count on it being the first field, and on
        // Tab going from it to apply, then to tab, and back.
        edit = new TEdit(form.get());
        edit->Name = "editName";
        edit->Parent = form.get();
        edit->SetBounds(10, 10, 120, 21);
        apply = Button("BtnApply", 10, 80, gsPushButton);
        tab = Button("TabBtnNext", 60, 80, gsTabButton);
        picture = Button("ImgLogo", 110, 80, gsButton);
        // Button gives every control a click handler. Taking this one away makes it a mere
        // picture, which Tab has to skip.
        picture->OnClick = nullptr;
        close = Button("SysBtnClose", 180, 2, gsPushButton);
        // The mark takes the button out of the Tab order and makes Escape press it; both effects
        // are tested below.
        MarkCloseButton(close);
    }
    // The click handler keeps the pointer, not the text, so name must outlive the button. String
    // literals, as passed in SetUp, do.
    TQnImage *Button(const char *name, int left, int top, TQnImageStyle style)
    {
        TQnImage *b = NewButton(form.get(), style);
        b->Name = name;
        b->SetBounds(left, top, 20, 20);
        b->OnClick = [this, name](TObject *) { log(name); };
        return b;
    }
    // Sends a key as Qt would: a press and then a release, or just the one asked for. QEvent::None
    // stands for both.
    void Type(int key, bool autoRepeat = false, QEvent::Type type = QEvent::None)
    {
        for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
            if (type != QEvent::None && t != type)
                continue;
            // Looked up again for each event, because the press may move the focus. After Tab the
            // release goes to the newly focused control, as with a real keyboard. With nothing
            // focused, the form gets the key.
            QWidget *target = form->Widget()->focusWidget() ? form->Widget()->focusWidget() : form->Widget();
            QKeyEvent e(t, key, Qt::NoModifier, QString(), autoRepeat);
            QApplication::sendEvent(target, &e);
        }
    }
    // Names of the clicked buttons in order; Joined() puts them together with a comma and a space.
    Recorder log;
    TEdit *edit = nullptr;
    TQnImage *apply = nullptr, *tab = nullptr, *picture = nullptr, *close = nullptr;
};

} // namespace

TEST_F(QnImageKeysTest, TabReachesTheButtonsThatDoSomethingAndMarksTheFocus)
{
    // Keyboard focus needs an active window. Without one the checks below would say nothing about
    // the buttons, so the test stops here.
    ASSERT_TRUE(ShowActive(form.get()));
    EXPECT_EQ(form->FocusedControl(), edit) << "a window opens on its first field, not on a picture";
    // Taken while the edit has the focus, to compare with the same button once it is focused.
    const QImage unfocused = apply->Widget()->grab().toImage();
    std::vector<std::string> walk;
    // Three steps are one full round: two buttons, then back to the edit. A control that wrongly
    // takes part would shift the names.
    for (int i = 0; i < 3; ++i) {
        Type(Qt::Key_Tab);
        walk.push_back(form->FocusedControl() ? std::string(form->FocusedControl()->Name) : "(none)");
    }
    EXPECT_EQ(walk, (std::vector<std::string>{"BtnApply", "TabBtnNext", "editName"}))
        << "a picture without a click and the title band's close button are passed by";
    // From the edit, the first step back reaches TabBtnNext and the second BtnApply, so the walk
    // also works in reverse.
    Type(Qt::Key_Backtab);
    Type(Qt::Key_Backtab);
    ASSERT_TRUE(apply->Widget()->hasFocus());
    EXPECT_NE(apply->Widget()->grab().toImage(), unfocused) << "no focus mark drawn";
}

TEST_F(QnImageKeysTest, SpaceAndEnterPressTheFocusedButtonOnce)
{
    ASSERT_TRUE(ShowActive(form.get()));
    apply->SetFocus();
    Type(Qt::Key_Space, false, QEvent::KeyPress);
    EXPECT_EQ(Shown(apply), QNIMAGE_PRESSED) << "held down, as under the mouse";
    // Key repeat arrives as release and press pairs marked as automatic. Taking such a release for
    // a real one would click over and over while the key is held.
    Type(Qt::Key_Space, true, QEvent::KeyRelease);
    Type(Qt::Key_Space, true, QEvent::KeyPress);
    EXPECT_EQ(log.Joined(), "") << "a held key presses nothing yet";
    // Only this real release clicks. The log then holds the name once, for one press, two repeat
    // events and one release.
    Type(Qt::Key_Space, false, QEvent::KeyRelease);
    EXPECT_EQ(log.Joined(), "BtnApply");
    EXPECT_EQ(Shown(apply), QNIMAGE_NORMAL);
    // Cleared so that the next check sees only what Enter does.
    log.calls.clear();
    tab->SetFocus();
    Type(Qt::Key_Return);
    EXPECT_EQ(log.Joined(), "TabBtnNext");
    EXPECT_TRUE(form->Visible);
}

TEST_F(QnImageKeysTest, DefaultAndCancelButtonsAnswerEnterAndEscape)
{
    apply->Default = true;
    ASSERT_TRUE(ShowActive(form.get()));
    // With the focus in the edit, Enter can reach BtnApply only through its Default role, not as
    // the focused button.
    edit->SetFocus();
    Type(Qt::Key_Return);
    EXPECT_EQ(log.Joined(), "BtnApply");
    apply->Enabled = false;
    Type(Qt::Key_Return);
    // The log is not cleared between steps, so an unchanged text means that the second Enter
    // clicked nothing.
    EXPECT_EQ(log.Joined(), "BtnApply") << "a disabled default button is not pressed";
    Type(Qt::Key_Escape);
    EXPECT_EQ(log.Joined(), "BtnApply, SysBtnClose") << "Escape takes the close button's way";
    // The handler of the close button only logs here. A form still open shows that Escape did
    // nothing beyond that click.
    EXPECT_TRUE(form->Visible) << "not closed besides";
}
