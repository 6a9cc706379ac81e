// The skinned base form: docking, colour key, outline, page switch and placement.
#include "UiTestSupport.h"

#include "core/Settings.h"
#include "platform/win32/Window.h"
#include "ui/BaseForm.h"
#include "ui/BaseFrame.h"
#include "ui/QnImage.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

// For one call of SnapRectToMainRect, moved is the expected return value and expected is the
// rectangle afterwards. A case with moved 0 therefore repeats its form in expected, which proves
// that a window out of reach is left untouched.
struct SnapCase {
    const char *name;
    TRect form;
    int moved;
    TRect expected;
};

// The main window at 100,100, 400 by 160.
const TRect kMain = Bounds(100, 100, 400, 160);

// Writes its enter and leave calls to a log that several pages share, so a test can check the
// order of calls across pages. The log is held by reference and the name as a bare pointer: the
// test has to keep the log alive while it switches pages, and the names are string literals.
class RecordingPage : public TFrameBase {
public:
    RecordingPage(TComponent *owner, const char *name, std::vector<std::string> &log)
        : TFrameBase(owner), m_name(name), m_log(log)
    {}
    void OnEnterPage(int arg) override { m_log.push_back(std::string("enter ") + m_name + " " + std::to_string(arg)); }
    bool OnLeavePage(int arg) override
    {
        // Logged before the answer is given, so a refused leave shows up in the log as well.
        m_log.push_back(std::string("leave ") + m_name + " " + std::to_string(arg));
        return m_allowLeave;
    }
    // Public so that a test can turn the refusal on and off between two switches.
    bool m_allowLeave = true;

private:
    const char *m_name;
    std::vector<std::string> &m_log;
};

class BaseFormTest : public UiTest {};

} // namespace

// Plain rectangle arithmetic, so no fixture and no window are needed. kMain covers 100 to 500
// across and 100 to 260 down, and the cases lie on both sides of the limit: a top at 280 is 20
// below the edge and snaps to 260, one at 281 is 21 below and stays.
TEST(Docking, SnapsWithinTwentyPixels)
{
    // A side snaps only where the two windows face each other: a form starting at 501 is past the
    // right edge at 500, so its top, 10 below the main window, does not count. Once docked, the
    // other axis is aligned too. A form at 510,115 goes to 500 across, and its top, 15 off, goes
    // to 100; one whose bottom is at 275 moves up by 15 to end at 260.
    const std::vector<SnapCase> cases = {
        {"20 below the bottom snaps up", Bounds(150, 280, 200, 100), 1, Bounds(150, 260, 200, 100)},
        {"21 below the bottom stays", Bounds(150, 281, 200, 100), 0, Bounds(150, 281, 200, 100)},
        {"overlapping the bottom edge snaps down", Bounds(150, 245, 200, 100), 1, Bounds(150, 260, 200, 100)},
        {"below but beside it stays", Bounds(501, 270, 200, 100), 0, Bounds(501, 270, 200, 100)},
        {"above snaps down onto the top", Bounds(150, -15, 200, 100), 1, Bounds(150, 0, 200, 100)},
        {"left snaps to the left edge", Bounds(-118, 180, 200, 50), 1, Bounds(-100, 180, 200, 50)},
        {"right snaps to the right edge", Bounds(515, 180, 200, 50), 1, Bounds(500, 180, 200, 50)},
        {"docked right and top within 20 aligns the top", Bounds(510, 115, 200, 100), 1, Bounds(500, 100, 200, 100)},
        {"docked right and bottom within 20 aligns the bottom", Bounds(500, 175, 200, 100), 1,
         Bounds(500, 160, 200, 100)},
        {"hanging below and left within 20 aligns the left", Bounds(112, 260, 200, 100), 1, Bounds(100, 260, 200, 100)},
        {"hanging below and right within 20 aligns the right", Bounds(290, 260, 200, 100), 1,
         Bounds(300, 260, 200, 100)},
        {"far away stays", Bounds(900, 900, 200, 100), 0, Bounds(900, 900, 200, 100)},
    };
    for (const SnapCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The rectangle is changed in place, so the call gets a copy and the case stays as
        // written.
        TRect form = c.form;
        EXPECT_EQ(SnapRectToMainRect(kMain, form, kSnapDistance), c.moved);
        EXPECT_EQ(form, c.expected);
    }
}

// A docked window that would stick out of the work area is put on the opposite side of the main
// window; if it does not fit there either, it is pushed just inside.
TEST(Docking, DockedWindowsFitTheWorkArea)
{
    // A work area with a panel of 30 pixels at the bottom.
    const TRect area = Rect(0, 0, 1024, 738);
    struct Case {
        const char *name;
        TRect main, form, expected;
    };
    // Worked through: a form 340 wide to the left of a main window at 20 starts at -320, so it
    // goes to the main window's right edge, 20 + 400 = 420. Below a main window ending at 700, a
    // height of 218 would reach 918, past 738, so the form goes above, to 600 - 218 = 382. If only
    // the other axis sticks out, the side is kept and the form slides: 738 - 218 = 520 down, or
    // 1024 - 400 = 624 across.
    const Case cases[] = {
        {"left of a main window near the left edge: on its right", Bounds(20, 100, 400, 160),
         Bounds(-320, 100, 340, 218), Bounds(420, 100, 340, 218)},
        {"right of a main window near the right edge: on its left", Bounds(600, 100, 400, 160),
         Bounds(1000, 100, 340, 218), Bounds(260, 100, 340, 218)},
        {"below a main window near the bottom: above it", Bounds(300, 600, 400, 100), Bounds(300, 700, 400, 218),
         Bounds(300, 382, 400, 218)},
        {"above a main window at the top: below it", Bounds(300, 10, 400, 160), Bounds(300, -208, 400, 218),
         Bounds(300, 170, 400, 218)},
        {"inside the work area: stays", Bounds(20, 100, 400, 160), Bounds(420, 100, 340, 218),
         Bounds(420, 100, 340, 218)},
        {"no room on either side: just inside", Bounds(0, 100, 1024, 160), Bounds(-340, 100, 340, 218),
         Bounds(0, 100, 340, 218)},
        {"beside and past the bottom: moved up", Bounds(420, 600, 400, 100), Bounds(80, 600, 340, 218),
         Bounds(80, 520, 340, 218)},
        {"below and past the right edge: moved left", Bounds(800, 100, 400, 160), Bounds(800, 260, 400, 218),
         Bounds(624, 260, 400, 218)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each starting rectangle has to touch its main window, or the case would not describe a
        // docked window at all.
        EXPECT_TRUE(IsDockedRect(c.main, c.form));
        EXPECT_EQ(FitDockedRect(c.main, c.form, area), c.expected);
    }
    // The main window ends at 420 and the form starts at 421: only a shared edge counts as docked,
    // not one within snapping distance.
    EXPECT_FALSE(IsDockedRect(Bounds(20, 100, 400, 160), Bounds(421, 100, 340, 218))) << "a pixel away";
}

TEST_F(BaseFormTest, DockedWindowOpensInsideTheWorkArea)
{
    // Positions are taken relative to the real work area, so the test does not depend on the
    // screen's size or on where its panels are.
    const TRect area = Screen->WorkAreaRect;
    std::unique_ptr<TForm> main(NewForm<TForm>(nullptr));
    // Leaves 20 pixels free on the left, far too few for the form of 340.
    main->SetBounds(area.Left + 20, area.Top + 100, 400, 160);
    TFormBase::SetMainForm(main.get());
    std::unique_ptr<TFormBase> form(NewForm<TFormBase>(nullptr));
    std::unique_ptr<TFormBase> loose(NewForm<TFormBase>(nullptr));

    // As a main-window button opens it: on the left, where there is no room.
    form->SetBounds(main->Left - 340, main->Top, 340, 218);
    form->Show();
    // The new left is the main window's right edge, its left plus its width of 400; the top and
    // the size are kept.
    EXPECT_EQ(form->BoundsRect(), Bounds(main->Left + 400, main->Top, 340, 218));
    // Opened there again while shown.
    form->Left = main->Left - 340;
    // Show on a window already visible has to place it again, not just return.
    form->Show();
    EXPECT_EQ(form->Left(), main->Left + 400);
    // A window not docked keeps the place it was given.
    loose->SetBounds(area.Left - 500, area.Top + 500, 340, 218);
    loose->Show();
    // Still outside the work area: the correction is for docked windows, not a general rule that
    // keeps windows on the screen.
    EXPECT_EQ(loose->Left(), area.Left - 500);

    // The main form is registered on the class, not on one window, so it is taken back before the
    // pointer above deletes it.
    TFormBase::SetMainForm(nullptr);
}

TEST_F(BaseFormTest, ColourKeyFromTheSettingsFile)
{
    struct Case {
        const char *settings;
        TColor key;
    };
    // A missing colour part falls back to that part of the default 255,0,0: with only Blue=200 the
    // key is 255,0,200. Of a number that is too large the low byte counts: 511 gives 255 and 256
    // gives 0, where clamping would have given 255 for both.
    const std::vector<Case> cases = {
        {"", RGB(255, 0, 0)},
        {"[Transparency_Color_Key]\nRed=0\nGreen=255\nBlue=0\n", RGB(0, 255, 0)},
        {"[Transparency_Color_Key]\nRed=511\nGreen=256\n", RGB(255, 0, 0)},
        {"[Transparency_Color_Key]\nBlue=200\n", RGB(255, 0, 200)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        // The same file is overwritten for each case, and a new SettingsFile reads it, so nothing
        // carries over from the case before.
        WriteFile("QnUI.ini", c.settings);
        EXPECT_EQ(TransparencyColorKey(SettingsFile(dir + "/QnUI.ini")), c.key);
    }
}

TEST_F(BaseFormTest, OutlineIsTheBackgroundWithoutTheKeyColour)
{
    auto *form = NewForm<TFormBase>(nullptr);
    // The dots stand for the key colour. They cut the two top corners and a gap in the bottom row,
    // so the outline cannot be a single rectangle.
    std::unique_ptr<TBitmap> background(BitmapFromRows({
        "..######..",
        ".########.",
        "##########",
        "##########",
        "#........#",
    }));
    form->ImgBackground->Picture->Assign(background.get());
    // Called by hand once the picture is in, because the outline and the client size are both
    // taken from it.
    form->FormCreate(form);
    // The skin draws its own frame, so the system's caption, menu and sizing border must be gone
    // from the style.
    EXPECT_EQ(GetWindowLongA(form->Handle, GWL_STYLE) & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME), 0);
    ASSERT_TRUE(form->HasRegion());
    // Compared pixel by pixel, so it does not matter into how many rectangles the region is split.
    EXPECT_EQ(PixelsOf(form->RegionRects()), NonKeyPixels(background.get(), kTestKey));
    EXPECT_EQ(form->ClientWidth(), 10);
    EXPECT_EQ(form->ClientHeight(), 5);
    delete form;
}

// A page stacked over the background fills the outline less its one-pixel
// edge, where the skin draws the window's border, so the border shows
// around the page.
TEST_F(BaseFormTest, PagesLeaveTheOutlinesEdgeToTheBorder)
{
    auto *form = NewForm<TFormBase>(nullptr);
    // Both top corners and the bottom right one are cut. The page below covers rows 2 to 5, so of
    // these only the bottom right corner affects it.
    std::unique_ptr<TBitmap> background(BitmapFromRows({
        "..########..",
        "############",
        "############",
        "############",
        "############",
        "##########..",
    }));
    form->ImgBackground->Picture->Assign(background.get());
    auto *page = new TFrame(form);
    page->Parent = form;
    page->SetBounds(0, 2, 12, 4);
    page->Color = clWhite;
    // The page must have its parent and bounds by now, since this call gives the page its region
    // along with the window's.
    form->FormCreate(form);
    ASSERT_TRUE(form->HasRegion());
    ASSERT_TRUE(page->HasRegion());
    // In the page's coordinates: rows 2 to 5 of the window, less the window's
    // edge (its sides, its bottom row and the pixels beside the cut corner).
    std::vector<std::pair<int, int>> inner;
    // The page is 12 by 4. Columns 0 and 11 are the window's sides and row 3 is its bottom row,
    // which leaves columns 1 to 10 of rows 0 to 2. Column 10 of row 2 is dropped as well: it is
    // the window's pixel 10,4, right above the cut pixel 10,5, and so belongs to the edge.
    for (int y = 0; y < 3; ++y)
        for (int x = 1; x < 11; ++x)
            if (!(y == 2 && x >= 10))
                inner.emplace_back(x, y);
    // The loops run row by row, while pairs sort by column first; the two lists are compared in
    // sorted order.
    std::sort(inner.begin(), inner.end());
    EXPECT_EQ(PixelsOf(page->RegionRects()), inner);

    form->Show();
    const QImage shot = form->Widget()->grab().toImage();
    // Column 0 lies within the page's bounds but outside its region, so the background must show
    // through there.
    EXPECT_EQ(QColor(shot.pixel(0, 3)), QColor(128, 128, 128)) << "the border beside the page";
    EXPECT_EQ(QColor(shot.pixel(5, 3)), QColor(Qt::white)) << "the page";
    delete form;
}

// Cutting out every pixel would leave an empty region and a window nobody can see, so a background
// made up of the key colour alone gives no region.
TEST_F(BaseFormTest, AllKeyBackgroundKeepsTheWindowRectangular)
{
    auto *form = NewForm<TFormBase>(nullptr);
    std::unique_ptr<TBitmap> background(BitmapFromRows({"....", "...."}));
    form->ImgBackground->Picture->Assign(background.get());
    form->FormCreate(form);
    EXPECT_FALSE(form->HasRegion());
    delete form;
}

TEST_F(BaseFormTest, PageSwitchAsksTheCurrentPageFirst)
{
    auto *form = NewForm<TFormBase>(nullptr);
    std::vector<std::string> log;
    auto *first = new RecordingPage(form, "first", log);
    auto *second = new RecordingPage(form, "second", log);
    first->Parent = form;
    second->Parent = form;

    // The first argument is the page asked for leave, the second the page to enter. With null
    // there is nobody to ask.
    EXPECT_TRUE(form->ShowPage(nullptr, first));
    EXPECT_EQ(form->m_pCurrentPage, first);
    // The page is entered again although it is already the current one.
    EXPECT_TRUE(form->ShowPage(nullptr, first)) << "no leave check with a null current page";

    first->m_allowLeave = false;
    // A refusal stops the switch before the second page hears of it: the current page stays and no
    // enter is logged.
    EXPECT_FALSE(form->ShowPage(form->m_pCurrentPage, second));
    EXPECT_EQ(form->m_pCurrentPage, first);

    first->m_allowLeave = true;
    EXPECT_TRUE(form->ShowPage(form->m_pCurrentPage, second));
    EXPECT_EQ(form->m_pCurrentPage, second);
    EXPECT_TRUE(first->Visible()) << "pages are never hidden";

    // Two enters from the calls with null, the refused leave, the granted leave, and only then the
    // enter of the second page.
    const std::vector<std::string> expected = {"enter first 0", "enter first 0", "leave first 0", "leave first 0",
                                               "enter second 0"};
    EXPECT_EQ(log, expected);
    delete form;
}

// Task bars and window switchers tell the windows apart by the title the
// desktop shows; a second instance finds the main window by the caption alone.
TEST_F(BaseFormTest, DesktopShowsTheCaptionLineWhileFindWindowGoesByTheCaption)
{
    Application->Title = "Quenor WLAN Utility";
    std::unique_ptr<TFormBase> form(NewForm<TFormBase>(nullptr));
    struct Case {
        const char *name;
        const char *caption;
        const char *line;
        const char *shown;
    };
    // The order of choice is the form's caption, then the caption line, then the application's
    // title. The first two cases differ only in the line, so the second shows that a later change
    // of the line reaches the desktop.
    const Case cases[] = {{"CaptionLineWithoutACaption", "", "Site Survey", "Site Survey"},
                          {"CaptionLineChangedLater", "", "Profile List", "Profile List"},
                          {"CaptionFirst", "Link Information", "Link", "Link Information"},
                          {"NeitherGivesTheApplicationTitle", "", "", "Quenor WLAN Utility"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        form->Caption = c.caption;
        form->lblCaptionText->Caption = c.line;
        EXPECT_EQ(form->Widget()->windowTitle().toStdString(), c.shown);
        // The line is what the desktop shows in some cases, yet a search for it must find nothing.
        // An empty line is left out, as is one equal to the caption, which would rightly be found.
        if (*c.line && std::string(c.line) != c.caption) {
            EXPECT_EQ(FindWindowA(nullptr, c.line), nullptr);
        }
    }
    // The last case left the caption empty, so it is set again before the search that should
    // succeed.
    form->Caption = "Link Information";
    EXPECT_EQ(FindWindowA(nullptr, "Link Information"), form->Handle);
}

TEST_F(BaseFormTest, SetImagePosMovesOnlyWithBothCoordinates)
{
    auto *form = NewForm<TFormBase>(nullptr);
    struct Case {
        int left;
        bool visible;
        int top;
        int expectLeft, expectTop;
    };
    // The visible flag is applied in every case, but the picture moves only if it is shown and
    // neither coordinate is 0. Otherwise it keeps the 5,6 it was given below.
    const std::vector<Case> cases = {
        {40, true, 7, 40, 7}, {0, true, 7, 5, 6}, {40, true, 0, 5, 6}, {40, false, 7, 5, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.left << "," << c.visible << "," << c.top);
        TImage image(nullptr);
        image.SetBounds(5, 6, 10, 10);
        // Starts as the opposite of what is asked, so a call that ignored the flag would fail.
        image.Visible = !c.visible;
        form->SetImagePos(&image, c.left, c.visible, c.top);
        EXPECT_EQ(image.Visible(), c.visible);
        EXPECT_EQ(image.Left(), c.expectLeft);
        EXPECT_EQ(image.Top(), c.expectTop);
    }
    delete form;
}

// Calls the mouse handlers directly. Their coordinates are relative to the window, so after each
// move the point grabbed at 10,10 is again the reference.
TEST_F(BaseFormTest, DraggingMovesTheWindowAndDocksIt)
{
    auto *main = NewForm<TForm>(nullptr);
    main->SetBounds(100, 100, 400, 160);
    TFormBase::SetMainForm(main);
    auto *form = NewForm<TFormBase>(nullptr);
    form->SetBounds(150, 300, 200, 100);

    form->ImgBackgroundMouseDown(form->ImgBackground, mbLeft, TShiftState{ssLeft}, 10, 10);
    // A move to the grabbed point itself is a distance of 0 and leaves the window at 300.
    form->ImgBackgroundMouseMove(form->ImgBackground, TShiftState{ssLeft}, 10, 10);
    form->ImgBackgroundMouseMove(form->ImgBackground, TShiftState{ssLeft}, 10, -5);
    // Moved up by 15 to 285 (25 below the main window), then dragged 10 more: docks at 260.
    EXPECT_EQ(form->Top(), 285);
    // 0 is 10 above the grabbed point, so the top would go from 285 to 275. That is 15 below the
    // main window's bottom at 260, within the snapping distance.
    form->ImgBackgroundMouseMove(form->ImgBackground, TShiftState{ssLeft}, 10, 0);
    EXPECT_EQ(form->Top(), 260);
    EXPECT_EQ(form->Left(), 150);

    // Without the left button nothing moves.
    form->ImgBackgroundMouseMove(form->ImgBackground, TShiftState{}, 50, 50);
    EXPECT_EQ(form->Left(), 150);
    EXPECT_EQ(form->Top(), 260);

    // Must come before the main window is deleted, or the class would keep a pointer to a dead
    // form.
    TFormBase::SetMainForm(nullptr);
    delete form;
    delete main;
}

TEST_F(BaseFormTest, SkinPicturesGoInBeforeTheOutlineIsCut)
{
    // A window as the subsystems build theirs: close button, tabs and pages from
    // the shared builders; FormCreate puts the skin in, then the base cuts the outline.
    class SkinnedWindow : public TFormBase {
    public:
        explicit SkinnedWindow(TComponent *owner) : TFormBase(owner)
        {
            Name = "SkinnedWindow";
            // These three images only hold pictures and get no parent. The close pictures are 1
            // and 2 pixels wide, so a width is enough to tell later which one the button shows.
            closeNormal = new TImage(this);
            closeNormal->Picture->Assign(std::unique_ptr<TBitmap>(BitmapFromRows({"#"})).get());
            closeDown = new TImage(this);
            closeDown->Picture->Assign(std::unique_ptr<TBitmap>(BitmapFromRows({"##"})).get());
            background = new TImage(this);
            background->Picture->Assign(std::unique_ptr<TBitmap>(BitmapFromRows({".####.", "######"})).get());

            SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
            TabBtnFirst = NewTabButton("TabBtnFirst", 8);
            FramePage = NewPage("FramePage", 172);
            // Bound to this class's FormCreate, which runs after the constructor, when all the
            // controls it uses exist.
            OnCreate = Method(this, &SkinnedWindow::FormCreate);
        }
        void FormCreate(TObject *Sender)
        {
            // The background has to be in before the base class runs, as the base cuts the outline
            // and sets the client size from it.
            SetSkinPictures(background, SysBtnClose, closeNormal, closeDown);
            TFormBase::FormCreate(Sender);
        }
        TImage *closeNormal = nullptr;
        TImage *closeDown = nullptr;
        TImage *background = nullptr;
        TQnImage *SysBtnClose = nullptr;
        TQnImage *TabBtnFirst = nullptr;
        TFrameBase *FramePage = nullptr;
    };

    std::unique_ptr<SkinnedWindow> form(NewForm<SkinnedWindow>(nullptr));
    EXPECT_EQ(form->ClientWidth(), 6);
    EXPECT_EQ(form->ClientHeight(), 2);
    ASSERT_TRUE(form->HasRegion());
    // Four pixels in the first row and six in the second; the two key-coloured corners are
    // missing.
    EXPECT_EQ(PixelsOf(form->RegionRects()).size(), 10u);

    EXPECT_EQ(form->SysBtnClose->Picture->Width(), 1);
    // Pressing the button swaps in the picture for the pressed state, the one 2 pixels wide.
    form->SysBtnClose->MouseDown(mbLeft, TShiftState{ssLeft}, 1, 1);
    EXPECT_EQ(form->SysBtnClose->Picture->Width(), 2);

    EXPECT_EQ(form->FindComponent("TabBtnFirst"), form->TabBtnFirst);
    EXPECT_EQ(form->TabBtnFirst->ImageStyle, gsTabButton);
    EXPECT_EQ(form->TabBtnFirst->Top(), kTabTop);
    EXPECT_EQ(form->FindComponent("FramePage"), form->FramePage);
    // The builder's width of 400 stays, although the tiny background has shrunk the client area to
    // 6.
    EXPECT_EQ(form->FramePage->BoundsRect(), Bounds(0, kPageTop, 400, 172));
    EXPECT_TRUE(form->ShowPage(nullptr, form->FramePage));
    EXPECT_EQ(form->m_pCurrentPage, form->FramePage);
}

// Typing never goes to a page a switch hid: the focus moves onto the new page,
// or onto the window when that page takes none. Hints show in skinned windows.
TEST_F(BaseFormTest, PageSwitchMovesTheFocusOffTheHiddenPageAndHintsShow)
{
    std::unique_ptr<TFormBase> form(NewForm<TFormBase>(nullptr));
    std::vector<std::string> log;
    auto *first = form->PlacePage(new RecordingPage(form.get(), "first", log), 172);
    auto *second = form->PlacePage(new RecordingPage(form.get(), "second", log), 172);
    // This page gets no edit, so it has nothing that could take the focus.
    auto *empty = form->PlacePage(new RecordingPage(form.get(), "empty", log), 172);
    TEdit *firstEdit = NewEdit(first, "editFirst", 10, 10, 100);
    TEdit *secondEdit = NewEdit(second, "editSecond", 10, 10, 100);
    TQnImage *tab = NewImageButton(form.get(), "TabBtnSecond", 10, kTabTop, 20, 20, gsTabButton);
    // The current page is read at the click, not when the handler is set, so the right page is
    // asked for leave.
    tab->OnClick = [&](TObject *) { form->ShowPage(form->m_pCurrentPage, second); };
    tab->Hint = "Second page";
    form->ShowPage(nullptr, first);
    // The focus can only be checked in an active window, so the test stops here if it does not
    // become active.
    ASSERT_TRUE(ShowActive(form.get()));
    firstEdit->SetFocus();
    ASSERT_EQ(form->FocusedControl(), firstEdit);

    tab->Click();
    // The focus was on the page being left, so it goes to the first control of the new page that
    // takes it.
    EXPECT_EQ(form->FocusedControl(), secondEdit);
    form->ShowPage(form->m_pCurrentPage, empty);
    EXPECT_EQ(form->FocusedControl(), tab) << "the page takes no focus: the window's first stop does";
    // The focus on a control still in sight stays where it is.
    form->ShowPage(form->m_pCurrentPage, second);
    EXPECT_EQ(form->FocusedControl(), tab);

    // The button never sets its own ShowHint, so the value comes from the window.
    EXPECT_TRUE(tab->EffectiveShowHint());
    EXPECT_EQ(tab->Widget()->toolTip().toStdString(), "Second page");
    EXPECT_TRUE(secondEdit->EffectiveShowHint()) << "through the page";
}
