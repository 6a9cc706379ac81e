#pragma once
// The skinned base window: no frame, an outline cut from its background
// picture, dragged by its background and caption, docking beside the main
// window, and the page switch of its pages.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class SettingsFile;
class TFrameBase;

// The background colour of skinned windows and pages (232, 243, 249).
constexpr TColor kSkinBackgroundColor = static_cast<TColor>(0xF9F3E8);
// Caption text on the skin's light header band.
constexpr TColor kSkinCaptionColor = RGB(0x16, 0x3A, 0x5C);
// A dragged window snaps to the main window within this many pixels.
constexpr int kSnapDistance = 20;

class TFormBase : public TForm {
public:
    explicit TFormBase(TComponent *AOwner);

    TImage *ImgBackground = nullptr;
    TLabel *lblCaptionText = nullptr;
    // Pointer position at the last left-button press on the background or caption.
    int m_nDownX = 0;
    int m_nDownY = 0;
    // The page in front; not owned.
    TFrameBase *m_pCurrentPage = nullptr;

    // Removes the frame and cuts the outline from ImgBackground's picture.
    // A derived window puts its background in first, then calls this.
    void FormCreate(TObject *Sender);
    void ImgBackgroundMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImgBackgroundMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    // Leaves `current` (which may refuse) and brings `next` to the front.
    bool ShowPage(TFrameBase *current, TFrameBase *next);
    // Shows or hides the control; a shown one moves to (left, top) unless
    // either is 0.
    void SetImagePos(TControl *image, int left, bool visible, int top);

    // The main window the others dock to. The shell registers it when it
    // creates it; until then a form named "FormMain" is taken.
    static void SetMainForm(TCustomForm *mainForm);
    static TCustomForm *MainForm();
};

// The colour key of window outlines from [Transparency_Color_Key] (default
// pure red), low eight bits of each component.
TColor TransparencyColorKey(const SettingsFile &settings);

// Docking of a window rectangle beside the main window's: moves `form` and
// returns 1 when it moved.
int SnapRectToMainRect(const TRect &main, TRect &form, int distance);
// The same for a window and the registered main window.
int SnapToMainForm(TCustomForm *form, int distance);
