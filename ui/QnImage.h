#pragma once
// The image button of the skinned windows: a picture that shows one of up to
// eight pictures by state and reacts to the mouse as a push button, a tab
// button or a plain image.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"

#include <vector>

enum TQnImageStyle { gsButton = 0, gsPushButton = 1, gsTabButton = 2 };
enum TQnImageSource { gsrcImageList = 0, gsrcImage = 1 };

// Picture indices of a button's image slots.
constexpr int QNIMAGE_NORMAL = 0;
constexpr int QNIMAGE_PRESSED = 1;
constexpr int QNIMAGE_MOUSEOVER = 2;
constexpr int QNIMAGE_DISABLED = 3;

class TQnImage : public TImage {
public:
    static constexpr int kSlotCount = 8;

    explicit TQnImage(TComponent *AOwner);

    // Shows picture `index` of the slots or of the image list; an empty slot
    // (or no list) changes nothing.
    void SetImageIndex(int index);
    int GetImageIndex() const { return FImageIndex; }
    void SetImage0(TImage *image);
    void SetImageList(TImageList *list);
    TImageList *GetImageList() const { return FImageList; }
    // Slots 0 to 7 hold pictures of the resource form; the button never owns them.
    void SetImage(int index, TImage *image);
    TImage *GetImage(int index) const;
    void SetEnabled(bool enabled) override;

#define QN_IMAGE_SLOT(N)                                                                                               \
    TImage *GetImage##N() const                                                                                        \
    {                                                                                                                  \
        return GetImage(N);                                                                                            \
    }                                                                                                                  \
    void SetImage##N(TImage *image)                                                                                    \
    {                                                                                                                  \
        SetImage(N, image);                                                                                            \
    }
    QN_IMAGE_SLOT(1)
    QN_IMAGE_SLOT(2)
    QN_IMAGE_SLOT(3)
    QN_IMAGE_SLOT(4)
    QN_IMAGE_SLOT(5)
    QN_IMAGE_SLOT(6)
    QN_IMAGE_SLOT(7)
#undef QN_IMAGE_SLOT
    TImage *GetImage0() const
    {
        return GetImage(0);
    }

    VCL_PROPERTY(TQnImage, TImage *, Image0);
    VCL_PROPERTY(TQnImage, TImage *, Image1);
    VCL_PROPERTY(TQnImage, TImage *, Image2);
    VCL_PROPERTY(TQnImage, TImage *, Image3);
    VCL_PROPERTY(TQnImage, TImage *, Image4);
    VCL_PROPERTY(TQnImage, TImage *, Image5);
    VCL_PROPERTY(TQnImage, TImage *, Image6);
    VCL_PROPERTY(TQnImage, TImage *, Image7);
    VCL_PROPERTY(TQnImage, TImageList *, ImageList);
    VCL_PROPERTY(TQnImage, int, ImageIndex);

    // Enter anywhere in the window presses a Default button, Escape a Cancel
    // button, as the class library's buttons.
    bool Default = false;
    bool Cancel = false;

    TQnImageStyle ImageStyle = gsButton;
    TQnImageSource ImageSource = gsrcImageList;
    bool MouseOverEffect = false;
    // The pointer is over the control.
    bool m_bMouseInside = false;

    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Dispatch(TMessage &Message) override;
    bool IsDefaultButton() const override
    {
        return Default;
    }
    bool IsCancelButton() const override
    {
        return Cancel;
    }
    // A tab button that acts when pressed down takes the focus too.
    bool IsTabStop() const override;
    // A row of tabs is one Tab stop: the tab shown chosen, else its first.
    bool IsGroupEntry() const override;
    // A tab button is pressed by key as the mouse presses it: down, up, click.
    void PressByKey() override;
    // Tab reaches a button that does something when clicked; Space (on its
    // release) and Enter press it, Space showing it pressed while held. The
    // arrow keys on a tab button open the tab beside it.
    bool KeyDown(WORD &Key, TShiftState Shift) override;
    bool KeyUp(WORD &Key, TShiftState Shift) override;
    void DoExit() override;

protected:
    void Loaded() override;

private:
    TImageList *FImageList = nullptr;
    int FImageIndex = 0;
    TImage *FImages[kSlotCount] = {};
};

// The tab buttons shown beside `tab` (with it), left to right: those of its
// parent with its Tag that can take the focus.
std::vector<TQnImage *> TabRow(const TQnImage *tab);

// A skinned button of `owner`, showing the pictures put in its slots.
// The small close button at the top right of a 400-pixel-wide skinned
// window, named "SysBtnClose", with its hint shown.
TQnImage *NewCloseButton(TWinControl *owner, TImage *normal, TImage *down);
// A close button on a skinned window's title band: Escape presses it, and Tab
// passes it by, as it passes a title bar's buttons.
void MarkCloseButton(TQnImage *button);
TQnImage *NewImageButton(TWinControl *owner, const char *name, int left, int top, int width, int height,
                         TQnImageStyle style);
// Puts a button's pictures of the resource form in their slots.
void SetImagePictures(TQnImage *button, TImage *normal, TImage *down, TImage *disabled = nullptr,
                      TImage *over = nullptr);
