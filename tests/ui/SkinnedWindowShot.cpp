// A skinned window with an image button, and the message box, built from the
// built-in pictures and the English language file, saved as screenshots in the
// tests' build folder (tests/screenshots/) for a person to look at, apart from
// the tour's pictures in screenshots/.
#include "UiTestSupport.h"

#include "ui/BaseForm.h"
#include "ui/MessageBoxDialog.h"
#include "ui/ProgressMsgForm.h"
#include "ui/QnImage.h"
#include "ui/ResourceForm.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <memory>

namespace {

// What a user sees of a shaped window: pixels outside its outline are see-through.
QImage Shaped(QWidget *widget, const std::vector<RECT> &outline)
{
    // The ARGB32 format gives each pixel an alpha value that qAlpha can read later. A window
    // without an outline is returned as the plain rectangular grab.
    QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (outline.empty())
        return shot;
    QImage shaped(shot.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined memory, so it has to be cleared before the outline's rectangles
    // are copied in. Whatever no rectangle covers then keeps alpha 0.
    shaped.fill(Qt::transparent);
    QPainter painter(&shaped);
    // RECT's right and bottom are exclusive, so the width is the plain difference. A rectangle
    // with left 8 and right 392 copies 384 pixels, columns 8 to 391, to the same place in the
    // result.
    for (const RECT &r : outline)
        painter.drawImage(QPoint(r.left, r.top), shot, QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    return shaped;
}

// Creating the folder again is no error, so each screenshot can ask for its path without knowing
// whether it is the first.
std::string ShotPath(const char *name)
{
    std::filesystem::path folder = std::filesystem::path(QN_BUILD_DIR) / "tests" / "screenshots";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

} // namespace

TEST_F(UiTest, SkinnedWindowAndMessageBoxScreenshots)
{
    // The language has to be set before the resource form is built and the first text is read. The
    // check on STR_OK stops the test early if the texts do not come out as expected.
    setenv("LANG", "en_US.UTF-8", 1);
    std::unique_ptr<TFormResource> resource(new TFormResource(nullptr, QN_BIN_DIR));
    // The global only borrows the pointer and the unique_ptr keeps ownership, which is why the
    // global is cleared at the end, before the resource form is destroyed.
    FormResource = resource.get();
    ASSERT_EQ(UIStr(STR_OK), "OK");

    // The window has no owner, so the test deletes it itself. The three buttons are created with
    // the window as their owner and are not deleted separately.
    auto *window = new TFormBase(nullptr);
    window->Name = "FormShot";
    window->ImgBackground->Picture->Assign(resource->ImgProfileFormBG->Picture);
    window->lblCaptionText->Caption = UIStr(STR_PROFILE_LIST);
    auto *button = new TQnImage(window);
    button->Name = "BtnProfileAdd";
    button->Parent = window;
    button->SetBounds(24, 170, 24, 26);
    button->ImageStyle = gsPushButton;
    button->ImageSource = gsrcImage;
    // Image0, Image1 and Image3 take the normal, pressed and disabled pictures. The pictures
    // belong to the resource form, so that form has to outlive the window.
    button->Image0 = resource->ImgBtnProfileAdd_Normal;
    button->Image1 = resource->ImgBtnProfileAdd_Down;
    button->Image3 = resource->ImgBtnProfileAdd_Disabled;
    button->Hint = UIStr(STR_BtnHintAdd);
    auto *pressed = new TQnImage(window);
    pressed->Name = "BtnProfileDelete";
    pressed->Parent = window;
    pressed->SetBounds(56, 170, 24, 26);
    pressed->ImageStyle = gsPushButton;
    pressed->ImageSource = gsrcImage;
    pressed->Image0 = resource->ImgBtnProfileDelete_Normal;
    pressed->Image1 = resource->ImgBtnProfileDelete_Down;
    pressed->Image3 = resource->ImgBtnProfileDelete_Disabled;
    // Despite the variable's name, this button is shown disabled and not pressed, so that the
    // screenshot has one enabled and one disabled button side by side.
    pressed->Enabled = false;
    auto *close = new TQnImage(window);
    close->Name = "SysBtnClose";
    close->Parent = window;
    // Columns 376 to 390 of the 400-pixel window, close to the right end of the title band.
    close->SetBounds(376, 8, 15, 15);
    close->ImageStyle = gsPushButton;
    close->ImageSource = gsrcImage;
    close->Image0 = resource->ImgBtnProfileFormClose_Normal;
    close->Image1 = resource->ImgBtnProfileFormClose_Down;
    // Called by hand once the background, caption and buttons are in place, and before Show. The
    // two dialogs further down are made through NewForm, and the test makes no such call for them.
    window->AfterConstruction();
    window->Show();
    // With an empty outline Shaped would return the whole rectangle, and the check for a
    // see-through corner would fail for a less obvious reason.
    ASSERT_TRUE(window->HasRegion());
    EXPECT_EQ(window->ClientWidth(), 400);
    const QImage windowShot = Shaped(window->Widget(), window->RegionRects());
    ASSERT_TRUE(windowShot.save(QString::fromStdString(ShotPath("skinned_window.png"))));
    // The corners are cut away, and no key-red fringe is left on the outline.
    EXPECT_EQ(qAlpha(windowShot.pixel(0, 0)), 0);
    // A point well inside the window has to be opaque, which shows that the outline removes the
    // corners and not the body.
    EXPECT_EQ(qAlpha(windowShot.pixel(200, 100)), 255);
    // Counts visible pixels that are close to red. Pure key red (255, 0, 0) counts, and so does a
    // blurred (200, 60, 60), while a grey (128, 128, 128) does not. Pixels outside the outline
    // have alpha 0 and are left out.
    int reddish = 0;
    for (int y = 0; y < windowShot.height(); ++y)
        for (int x = 0; x < windowShot.width(); ++x) {
            const QRgb p = windowShot.pixel(x, y);
            reddish += qAlpha(p) && qRed(p) > 160 && qGreen(p) < 100 && qBlue(p) < 100;
        }
    EXPECT_EQ(reddish, 0);

    // The message, the button choice and the other public fields are filled in before Show. The
    // checks after it expect the caption from the string table and, for m_bOkCancel = 1, a visible
    // OK/Cancel panel.
    FormMessageBox = NewForm<TFormMessageBox>(nullptr);
    FormMessageBox->m_strMessage = UIStr(STR_DELCURRENTPROF);
    FormMessageBox->m_bOkCancel = 1;
    FormMessageBox->Show();
    EXPECT_EQ(FormMessageBox->Caption(), UIStr(STR_QNUI_MESSAGE));
    EXPECT_TRUE(FormMessageBox->PanelOkCancel->Visible());
    // This grab does not go through Shaped, so the saved picture is the full rectangle.
    const QImage boxShot = FormMessageBox->Widget()->grab().toImage();
    ASSERT_TRUE(boxShot.save(QString::fromStdString(ShotPath("message_box.png"))));

    FormProgressMsg = NewForm<TFormProgressMsg>(nullptr);
    FormProgressMsg->m_nDuration = 120000;
    FormProgressMsg->m_bUseTimer = 1;
    FormProgressMsg->m_strMessage = UIStr(STR_WIFIDIRECT_CONNECT_WAIT);
    FormProgressMsg->Show();
    // The timer's handler is called directly, four times, so that the progress picture does not
    // depend on real time passing or on an event loop.
    for (int step = 0; step < 4; ++step)
        FormProgressMsg->TimerProgressTimer(FormProgressMsg->TimerProgress);
    ASSERT_TRUE(FormProgressMsg->HasRegion());
    const QImage progressShot = Shaped(FormProgressMsg->Widget(), FormProgressMsg->RegionRects());
    ASSERT_TRUE(progressShot.save(QString::fromStdString(ShotPath("progress_box.png"))));
    FormProgressMsg->Close();
    delete FormProgressMsg;

    FormMessageBox->Hide();
    delete FormMessageBox;
    // All three forms are gone before FormResource is cleared and before the unique_ptr destroys
    // the resource form at the end of the scope. The buttons point at that form's pictures, so the
    // order matters.
    delete window;
    FormResource = nullptr;
    unsetenv("LANG");
}
