#pragma once
// The skinned base window: no frame, an outline cut from its background
// picture, dragged by its background and caption, docking beside the main
// window, and the page switch of its pages. Also the builders the windows
// make their controls with.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"

#include <initializer_list>

class SettingsFile;
class TFrameBase;
class TListItem;
class TListView;
class TQnImage;
struct HRGN__;

// The background colour of skinned windows and pages (232, 243, 249).
constexpr TColor kSkinBackgroundColor = static_cast<TColor>(0xF9F3E8);
// Caption text on the skin's light header band.
constexpr TColor kSkinCaptionColor = RGB(0x16, 0x3A, 0x5C);
// A dragged window snaps to the main window within this many pixels.
constexpr int kSnapDistance = 20;
// Tab buttons stand on a skinned window's header band; its pages start below.
constexpr int kTabTop = 19;
constexpr int kPageTop = 46;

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

    // The desktop shows the caption line when the form has no caption.
    String DesktopTitle() const override;
    // Ctrl+Tab and Ctrl+Shift+Tab open the next and the previous tab of the
    // window's tab row, from the one shown pressed, round at the ends.
    bool ShortCut(WORD Key, TShiftState Shift) override;
    // A window opens with the focus on the page in front, not on its tab row.
    TWinControl *FocusScope() const override;

    // Removes the frame and cuts the outline from ImgBackground's picture.
    // A derived window puts its background in first, then calls this.
    void FormCreate(TObject *Sender);
    void ImgBackgroundMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImgBackgroundMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    // Leaves `current` (which may refuse) and brings `next` to the front.
    bool ShowPage(TFrameBase *current, TFrameBase *next);
    // Stacks a page in front as the window shows it. A window whose own
    // controls lie over its pages keeps them above the page.
    virtual void RaisePage(TFrameBase *page);
    // Shows or hides the control; a shown one moves to (left, top) unless
    // either is 0.
    void SetImagePos(TControl *image, int left, bool visible, int top);

    // Puts the skin's background and the close button's pictures in. A window's
    // FormCreate calls it before TFormBase::FormCreate, which cuts the outline
    // from the background.
    void SetSkinPictures(TImage *background, TQnImage *closeButton, TImage *closeNormal, TImage *closeDown);
    // Places a page below the header band, where the window's pages stack.
    template <class TPage>
    TPage *PlacePage(TPage *page, int height)
    {
        PlacePageControl(page, height);
        return page;
    }
    // A plain page of the window, placed as PlacePage does.
    TFrameBase *NewPage(const char *name, int height);
    // A tab button on the header band; the window sets its pictures.
    TQnImage *NewTabButton(const char *name, int left);

    // The main window the others dock to. The shell registers it when it
    // creates it; until then a form named "FormMain" is taken.
    static void SetMainForm(TCustomForm *mainForm);
    static TCustomForm *MainForm();

protected:
    // A window docked to the main window opens inside the desktop's work area.
    void PlaceOnShow() override;
    // The main window is kept with no other window, whichever is in front
    // as it shows.
    bool StandsAlone() const override;
    // Cuts the outline taken at FormCreate when the window is first shown (or its
    // region is read): most windows never are.
    void RegionNeeded() override;

private:
    void PlacePageControl(TWinControl *page, int height);
    // Moves the focus onto `page`, which the window has just turned to.
    void FocusOnPage(TFrameBase *page);
    // Pages stay inside the outline's edge, so the border drawn on the
    // background shows around them.
    void ClipPagesToOutline(HRGN__ *outline);
    // The background and colour key of an outline not cut yet.
    std::unique_ptr<TBitmap> m_pOutlineSource;
    TColor m_OutlineKey = 0;
};

// Builders of the windows' controls, as a form file would make them: owned by
// and placed on `owner`, named `name`.
TLabel *NewLabel(TWinControl *owner, const char *name, int left, int top, int width, int height);
// A label that keeps its bounds whatever its text (AutoSize off).
TLabel *NewFixedLabel(TWinControl *owner, const char *name, int left, int top, int width, int height);
// A transparent label of fixed bounds on `parent`, owned by `owner` (they
// differ for labels inside group boxes and panels).
TLabel *NewTransparentLabel(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                            int height, const String &caption = {});
// A control of class T created for `owner`, placed on `parent` and named.
template <class T>
T *Place(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width, int height)
{
    auto *control = new T(owner);
    control->Name = name;
    control->Parent = parent;
    control->SetBounds(left, top, width, height);
    return control;
}
// A single-line edit of the class library's height.
TEdit *NewEdit(TWinControl *owner, const char *name, int left, int top, int width);
TButton *NewButton(TWinControl *owner, const char *name, int left, int top, int width, int height,
                   const String &caption);
// A read-only report list with whole-row selection and columns of the given widths.
TListView *NewReportList(TWinControl *owner, const char *name, int left, int top, int width, int height,
                         std::initializer_list<int> columnWidths);
// A report list filled anew from the world keeps the user's place: the row
// chosen (selected, focused) as this is made, known by the text of one of its
// columns (0 the caption), is chosen again as it goes when the new rows hold
// it; else none is.
class TKeepChosenRow {
public:
    TKeepChosenRow(TListView *list, int column);
    ~TKeepChosenRow();
    TKeepChosenRow(const TKeepChosenRow &) = delete;
    TKeepChosenRow &operator=(const TKeepChosenRow &) = delete;

private:
    String Key(const TListItem *row) const;
    TListView *m_list;
    int m_column;
    String m_key;
    bool m_selected = false;
    bool m_focused = false;
};
// Skins a report list: no column headers, the skin's background, the given
// pictures; the columns from the second on take the captions in order.
void SkinReportList(TListView *list, TImageList *images, std::initializer_list<String> captions);
// A group box of information rows on `owner`.
TGroupBox *NewInfoGroup(TWinControl *owner, const char *name, int left, int top, int width, int height,
                        const String &caption);
// One information row: a caption label and a value label that shows its
// whole text as a hint, for values cut short.
struct InfoRow {
    const char *captionName;
    const char *valueName;
    String caption;
    int left, top, captionWidth;
    int valueLeft, valueWidth;
};
void NewInfoRow(TComponent *owner, TGroupBox *group, const InfoRow &row, TLabel *&caption, TLabel *&value);
// A timer that is off until the window starts it.
TTimer *NewTimer(TComponent *owner, const char *name, unsigned interval, TNotifyEvent onTimer);

// A window's destructor forgets its global instance when that names it.
template <class TWindow>
void ForgetInstance(TWindow *&instance, const TWindow *window)
{
    if (instance == window)
        instance = nullptr;
}

// The colour key of window outlines from [Transparency_Color_Key] (default
// pure red), low eight bits of each component.
TColor TransparencyColorKey(const SettingsFile &settings);

// Docking of a window rectangle beside the main window's: moves `form` and
// returns 1 when it moved.
int SnapRectToMainRect(const TRect &main, TRect &form, int distance);
// The same for a window and the registered main window.
int SnapToMainForm(TCustomForm *form, int distance);

// A dialog without a place of its own opens centred on the window that
// opens it, as far inside the work area as it takes.
TRect CentredRect(const TRect &opener, const TRect &dialog, const TRect &workArea);
void CentreOnOpener(TCustomForm *dialog, const TCustomForm *opener);

// True when the window rectangle touches the main window's on a side: beside
// it with the edges meeting, or above or below it.
bool IsDockedRect(const TRect &main, const TRect &form);
// Where a window docked to the main window goes so that the work area holds
// it: on the main window's other side where its own side has no room, then
// moved just as far as the work area needs. A window inside the work area
// stays where it is.
TRect FitDockedRect(const TRect &main, const TRect &form, const TRect &workArea);
