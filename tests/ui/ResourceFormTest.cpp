// The resource form: its stored pictures, QnSkin.ini, and the skin's position values.
#include "UiTestSupport.h"

#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <QWidget>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

// left and top are what the parser must hand back even when read is false; those cases expect
// zeros.
struct PositionCase {
    const char *value;
    bool read;
    int left, top;
};

// Here the three numbers count only when read is true.
struct PlacementCase {
    const char *value;
    bool read;
    int visible, left, top;
};

// A plain picture of one colour, written in the kind its extension names.
void WritePicture(const std::string &path, int width, int height)
{
    TPixelBuffer pixels;
    // One opaque colour throughout; the tests tell the written pictures apart by their size alone.
    pixels.Resize(width, height, 0xFF336699u);
    std::unique_ptr<TGraphic> graphic;
    if (path.ends_with(".png"))
        graphic.reset(NewGraphic(TGraphicKind::Png));
    else if (path.ends_with(".ico"))
        graphic.reset(NewGraphic(TGraphicKind::Icon));
    else
        graphic.reset(NewGraphic(TGraphicKind::Bitmap));
    // The kind was chosen from the extension above, with bitmap for any other ending, so the
    // file's contents match its name.
    graphic->SetPixels(pixels);
    graphic->SaveToFile(path);
}

class ResourceFormTest : public UiTest {
protected:
    // The form takes the test folder as its program folder. Skin and language files have to be
    // written there before the call that reads them.
    TFormResource *NewResourceForm()
    {
        form.reset(new TFormResource(nullptr, dir));
        return form.get();
    }
    std::unique_ptr<TFormResource> form;
    void TearDown() override
    {
        // The resource form goes before the base teardown, while the surroundings it was made in
        // still stand.
        form.reset();
        UiTest::TearDown();
    }
};

} // namespace

TEST(SkinPositions, TwoNumbersJoinedByAComma)
{
    // Blanks may stand before a number but not between the first number and the comma, and
    // whatever follows the second number is ignored. A number too large for an int fails the whole
    // value.
    const std::vector<PositionCase> cases = {
        {"40,7", true, 40, 7},   {" 40, 7", true, 40, 7}, {"\t40,\t7", true, 40, 7},
        {"40 ,7", false, 0, 0},  {"40", false, 0, 0},     {"40,", false, 0, 0},
        {"40,7,9", true, 40, 7}, {"40,7px", true, 40, 7}, {"-3,12", true, -3, 12},
        {"+5,+6", true, 5, 6},   {"", false, 0, 0},       {"abc", false, 0, 0},
        {"0,0", true, 0, 0},     {"- 3,4", false, 0, 0},  {"99999999999,1", false, 0, 0},
    };
    for (const PositionCase &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.value + "\"");
        // Neither start value appears in the table, so a failed parse that left them alone would
        // be noticed. Even 40, with its readable first half must give 0 and 0.
        int left = 123, top = 456;
        EXPECT_EQ(ParseSkinPosition(c.value, left, top), c.read);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
    }
}

TEST(SkinPlacements, ThreeNumbersFromTheFirst31Characters)
{
    const std::vector<PlacementCase> cases = {
        {"1,0,0", true, 1, 0, 0},
        {"0,10,20", true, 0, 10, 20},
        {" 1, 2, 3", true, 1, 2, 3},
        {"1,10", false, 0, 0, 0},
        {"1 ,10,20", false, 0, 0, 0},
        {"x,1,2", false, 0, 0, 0},
        // The third number starts past character 31.
        {"1,                          10,20", false, 0, 0, 0},
        {"1,10,20,30", true, 1, 10, 20},
    };
    for (const PlacementCase &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.value + "\"");
        int v = -1, x = -1, y = -1;
        EXPECT_EQ(ParseSkinPlacement(c.value, v, x, y), c.read);
        // After a failure the outputs are left unchecked, so callers should rely on the returned
        // flag and not on the numbers.
        if (c.read) {
            EXPECT_EQ(v, c.visible);
            EXPECT_EQ(x, c.left);
            EXPECT_EQ(y, c.top);
        }
    }
}

TEST_F(ResourceFormTest, PlacementShowsHidesAndMovesOnlyWithBothCoordinates)
{
    struct Case {
        const char *value;
        bool visible;
        int left, top;
    };
    // A zero in either coordinate means no move: 1,0,20 shows the control but leaves it at 5,6,
    // while 0,10,20 moves it although it stays hidden.
    const std::vector<Case> cases = {
        {"1,0,0", true, 5, 6},
        {"0,10,20", false, 10, 20},
        {"1,0,20", true, 5, 6},
        {"1,10", false, 5, 6}, // unchanged: the control starts hidden
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        TImage image(nullptr);
        image.SetBounds(5, 6, 10, 10);
        // Starting hidden makes the cases with a leading 1 prove that the control gets shown, and
        // lets the unreadable value prove that nothing is touched.
        image.Visible = false;
        ApplySkinPlacement(&image, c.value);
        EXPECT_EQ(image.Visible(), c.visible);
        EXPECT_EQ(image.Left(), c.left);
        EXPECT_EQ(image.Top(), c.top);
    }
}

TEST_F(ResourceFormTest, EveryStoredPictureHoldsItsBuiltInPicture)
{
    TFormResource *res = NewResourceForm();
    std::ifstream manifest(std::string(QN_SOURCE_DIR) + "/resources/skin/pictures.txt");
    std::string line;
    int checked = 0;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name, kind;
        int width = 0, height = 0;
        // Blank lines, # lines, lines without all four fields and names not starting with Img are
        // passed over.
        if (line.empty() || line[0] == '#' || !(fields >> name >> kind >> width >> height) || !name.starts_with("Img"))
            continue;
        SCOPED_TRACE(name);
        TImage *image = res->StoredImage(name);
        ASSERT_NE(image, nullptr);
        // Both lookups must lead to the same object, or a change made through one would not be
        // seen through the other.
        EXPECT_EQ(res->FindComponent(name), image);
        TGraphic *graphic = image->Picture->Graphic;
        ASSERT_NE(graphic, nullptr);
        EXPECT_EQ(graphic->Width(), width);
        EXPECT_EQ(graphic->Height(), height);
        // Any kind word other than these three counts as a bitmap.
        const TGraphicKind expected = kind == "JPEG"  ? TGraphicKind::Jpeg
                                      : kind == "PNG" ? TGraphicKind::Png
                                      : kind == "ICO" ? TGraphicKind::Icon
                                                      : TGraphicKind::Bitmap;
        EXPECT_EQ(graphic->Kind(), expected);
        ++checked;
    }
    // The loop shows that each listed picture is stored; the equal count shows that none is stored
    // without being listed. A manifest that could not be opened would leave checked at 0.
    EXPECT_EQ(checked, TFormResource::StoredImageCount());
    EXPECT_NE(dynamic_cast<TQnImage *>(res->ImgBtnBrowser_Normal), nullptr);
}

TEST_F(ResourceFormTest, TheSkinsTrayPictureIsTheProgramsIcon)
{
    TFormResource *res = NewResourceForm();
    // Called by hand, since plain new runs only the constructor. This step hands the tray picture
    // to the application.
    res->AfterConstruction();
    const TIcon *tray = res->ImgTrayIconNormal->Picture->GetIcon();
    // Checked first because two empty icons would pass the comparisons below.
    ASSERT_FALSE(tray->GetEmpty());
    EXPECT_EQ(Application->Icon->Width(), tray->Width());
    EXPECT_EQ(Application->Icon->Pixels().Data, tray->Pixels().Data);
    auto *window = NewForm<TForm>(res);
    EXPECT_FALSE(window->Widget()->windowIcon().isNull()) << "a window without an icon of its own shows it";
}

TEST_F(ResourceFormTest, WithoutSkinFileEveryPositionIsZero)
{
    TFormResource *res = NewResourceForm();
    // Set to something other than zero first, so the zeros below can only come from LoadSkin.
    res->ImgBtnAbout_Normal->SetBounds(11, 12, 25, 25);
    res->LoadSkin();
    EXPECT_EQ(res->ImgBtnAbout_Normal->Left(), 0);
    EXPECT_EQ(res->ImgBtnAbout_Normal->Top(), 0);
    // Only positions are reset; the picture keeps its built-in width of 400.
    EXPECT_EQ(res->ImgAboutFormBG->Picture->Width(), 400);
}

TEST_F(ResourceFormTest, SkinAppliesKeysInOrderAndStopsAtADamagedPicture)
{
    // Brings the skin folder into being, as WritePicture only saves a file and makes no folder.
    WriteFile("skin/.keep", "");
    // Each picture has its own width, so the width seen later names the file that was loaded: 3
    // for about.png, 7 for a.png, 8 for b.png.
    WritePicture(dir + "/skin/about.png", 3, 3);
    WritePicture(dir + "/bg.bmp", 5, 4);
    WritePicture(dir + "/a.png", 7, 7);
    WritePicture(dir + "/b.png", 8, 8);
    WritePicture(dir + "/lost.ico", 16, 16);
    WriteFile("logo.txt", "not a picture");
    // One file covers the cases in turn: blanks around values, section and key names in lower
    // case, a key in a section that has no such key, one picture set by two sections, a full path,
    // and a file that is no picture. A sound entry follows the damaged one to show where loading
    // stops.
    WriteFile("QnSkin.ini", "[MainForm]\n"
                            "BtnAboutPos= 40,7\n"
                            "ImgAbout_Normal=skin\\about.png\n"
                            "ImgMainRadioOnPos=-3,12\n"
                            "BtnProfilePos=40 ,7\n"
                            "ImgProfile_Normal=\n"
                            "[profileform]\n"
                            "imgbackground=bg.bmp\n"
                            "[HotSpot]\n"
                            "ImgBackground=bg.bmp\n"
                            "[AdvancedForm]\n"
                            "ImgBtnBrowser_Normal=a.png\n"
                            "[WiFiDirectMediaSharingForm]\n"
                            "ImgBtnBrowser_Normal=b.png\n"
                            "[AboutForm]\n"
                            "ImgBackground=" +
                                dir +
                                "/bg.bmp\n"
                                "ImgBtnCompanyLogo=logo.txt\n"
                                "[TrayIcon]\n"
                                "ImgTrayIcon_Lost=lost.ico\n");
    TFormResource *res = NewResourceForm();
    // The exception leaves LoadSkin, but what was applied before it stays in place, which is what
    // the checks below read.
    EXPECT_THROW(res->LoadSkin(), EInvalidGraphic);

    EXPECT_EQ(res->ImgBtnAbout_Normal->Left(), 40);
    EXPECT_EQ(res->ImgBtnAbout_Normal->Top(), 7);
    EXPECT_EQ(res->ImgBtnAbout_Normal->Picture->Width(), 3) << "a subfolder written with a backslash";
    EXPECT_EQ(res->ImgMainFormRadioOn->Left(), -3);
    EXPECT_EQ(res->ImgMainFormRadioOn->Top(), 12);
    // The blank before the comma makes 40 ,7 unreadable, so the position falls to zero and is not
    // half applied.
    EXPECT_EQ(res->ImgBtnProfile_Normal->Left(), 0);
    EXPECT_EQ(res->ImgBtnProfile_Normal->Picture->Width(), 25) << "an empty value loads nothing";
    // Shows that the lower-case section and key were matched, as bg.bmp is 5 wide.
    EXPECT_EQ(res->ImgProfileFormBG->Picture->Width(), 5);
    EXPECT_EQ(res->ImgProfileFormBG->Picture->Graphic()->Kind(), TGraphicKind::Bitmap);
    EXPECT_EQ(res->ImgBtnBrowser_Normal->Picture->Width(), 8) << "the later section wins";
    EXPECT_EQ(res->ImgAboutFormBG->Picture->Width(), 400) << "a full path names no file in the folder";
    EXPECT_EQ(res->ImgQuenorWebSite->Picture->Width(), 92) << "the damaged picture keeps the built-in one";
    // lost.ico is a proper picture 16 wide, so the 32 seen here means that its key was never
    // reached.
    EXPECT_EQ(res->ImgTrayIconLost->Picture->Width(), 32) << "keys after the damaged one are not applied";
    // The HotSpot section has no ImgBackground key of its own; no other window changed.
    EXPECT_EQ(res->ImgSiteSurveyFormBG->Picture->Width(), 400);
}

TEST_F(ResourceFormTest, ADamagedPictureIsReportedAndStartUpGoesOn)
{
    WriteFile("QnSkin.ini", "[TrayIcon]\nImgTrayIcon_Lost=broken.png\n");
    // Starts like a PNG but holds no picture, so the failure comes from the contents and not from
    // a missing file.
    WriteFile("broken.png", "\x89PNG but not really");
    TFormResource *res = NewResourceForm();
    try {
        res->AfterConstruction();
    } catch (...) {
        // Called inside the handler, while the exception is still current, so that it ends up as
        // an error dialog.
        Application->HandleException(res);
    }
    // Exactly one message for one damaged picture, neither swallowed nor repeated.
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(res->ImgTrayIconLost->Picture->Width(), 32);
}

TEST_F(ResourceFormTest, StringsComeFromTheProgramFolder)
{
    WriteFile("Languages/QnUI_en.ini", "[Strings]\nSTR_OK=Fine\n");
    // Picks the _en language file and has to be set before the texts are looked up.
    setenv("LANG", "en_US.UTF-8", 1);
    TFormResource *res = NewResourceForm();
    // UIStr finds its texts through this global, not through a parameter, so the form has to be
    // put there first.
    FormResource = res;
    EXPECT_EQ(UIStr(STR_OK), "Fine");
    // Taken back before TearDown destroys the form, so the global is not left pointing at it.
    FormResource = nullptr;
    EXPECT_EQ(UIStr(STR_OK), "");
    // The environment belongs to the whole process, so the variable is removed for the tests that
    // follow.
    unsetenv("LANG");
}
