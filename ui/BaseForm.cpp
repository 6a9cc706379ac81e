/*
 * Gives the skinned windows their common behaviour: a borderless form in the shape of its
 * background picture, dragged by that picture, snapping to the main window and holding stacked
 * pages turned by a tab row. The constructor builds the background and caption, the skin pictures
 * are put in, and FormCreate then takes size and outline from the background, so the picture has
 * to be there first. The outline is turned into a window region only once a window exists.
 * Snapping makes edges exactly equal, and the docking test and the fitting to the work area rely
 * on that equality. The drag position and the main form are shared by all these windows. The rest
 * are helpers that build controls and keep a list's chosen row across a refill.
 */
#include "ui/BaseForm.h"

#include "core/Settings.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Gdi.h"
#include "ui/BaseFrame.h"
#include "ui/QnImage.h"
#include "ui/Urect2rgn.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Clears WS_CAPTION, WS_SYSMENU and WS_THICKFRAME.
constexpr LONG kFramelessStyleMask = static_cast<LONG>(0xFF33FFFFu);

// Not owned. While it is null, MainForm searches the screen's forms instead.
TCustomForm *s_pMainForm = nullptr;

// The last pointer position seen by the drag handler, shared by all skinned
// windows as one drag only ever moves one of them.
struct DragState {
    bool seen = false;
    int x = 0;
    int y = 0;
};
DragState s_drag;

// The caption line is the skinned window's title: the desktop shows it too.
class TCaptionLine : public TLabel {
public:
    explicit TCaptionLine(TCustomForm *form) : TLabel(form), m_pForm(form) {}
    // The label takes the text first and the form is told after, because DesktopTitle reads the
    // text back from this label.
    void SetText(const String &v) override
    {
        TLabel::SetText(v);
        m_pForm->DesktopTitleChanged();
    }

private:
    TCustomForm *m_pForm;
};

// The limit itself counts: with a distance of 10, edges 10 apart are within it and edges 11 apart
// are not.
bool Within(int a, int b, int distance)
{
    const int d = a - b;
    return d >= -distance && d <= distance;
}

} // namespace

// Builds the parts every skinned window has. The 400 by 218 size holds only until FormCreate finds
// a background picture with a size of its own.
TFormBase::TFormBase(TComponent *AOwner) : TForm(AOwner)
{
    // Floating-point exceptions are masked by default on Linux: nothing to mask here.
    ClientWidth = 400;
    ClientHeight = 218;
    Color = kSkinBackgroundColor;
    // The hints the windows give their controls show on hover.
    ShowHint = true;

    ImgBackground = new TImage(this);
    ImgBackground->Name = "ImgBackground";
    ImgBackground->Parent = this;
    ImgBackground->SetBounds(0, 0, 400, 218);
    ImgBackground->AutoSize = true;
    ImgBackground->OnMouseDown = Method(this, &TFormBase::ImgBackgroundMouseDown);
    ImgBackground->OnMouseMove = Method(this, &TFormBase::ImgBackgroundMouseMove);

    lblCaptionText = new TCaptionLine(this);
    lblCaptionText->Name = "lblCaptionText";
    lblCaptionText->Parent = this;
    lblCaptionText->AutoSize = false;
    lblCaptionText->SetBounds(16, 8, 353, 17);
    lblCaptionText->Alignment = taCenter;
    lblCaptionText->Transparent = true;
    lblCaptionText->Font->Color = kSkinCaptionColor;
    // The caption covers part of the background, so it needs the same handlers or the window could
    // not be dragged by its title. Its coordinates start at its own corner, which does no harm as
    // the drag uses only differences from the press point.
    lblCaptionText->OnMouseDown = Method(this, &TFormBase::ImgBackgroundMouseDown);
    lblCaptionText->OnMouseMove = Method(this, &TFormBase::ImgBackgroundMouseMove);

    OnCreate = Method(this, &TFormBase::FormCreate);
}

// The form's own caption wins. The caption line stands in only while that is empty and the line
// has text.
String TFormBase::DesktopTitle() const
{
    if (GetCaption().empty() && lblCaptionText && !lblCaptionText->DisplayText().empty())
        return lblCaptionText->DisplayText();
    return TForm::DesktopTitle();
}

// Removes the frame, fits the window to its background and keeps what RegionNeeded needs for the
// outline. The scan is put off while there is no widget, so a window that is created but not shown
// does not pay for it.
void TFormBase::FormCreate(TObject *Sender)
{
    SetWindowLongA(Handle, GWL_STYLE, GetWindowLongA(Handle, GWL_STYLE) & kFramelessStyleMask);

    TPicture *picture = ImgBackground->Picture;
    if (picture->Width > 0 && picture->Height > 0) {
        // The window takes the size of its background.
        ClientWidth = picture->Width;
        ClientHeight = picture->Height;
    }

    // The outline of the background as it is now; a copy shares its pixels.
    m_OutlineKey = TransparencyColorKey(SettingsFile::BesideExecutable());
    m_pOutlineSource = std::make_unique<TBitmap>();
    m_pOutlineSource->Assign(picture->Bitmap());
    if (ExistingWidget())
        RegionNeeded();
}

// Cuts the window to the outline of its background. The work is done once for each FormCreate,
// which sets the source bitmap again.
void TFormBase::RegionNeeded()
{
    if (!m_pOutlineSource)
        return;
    // Taking the bitmap out of the member makes later calls return at the test above.
    std::unique_ptr<TBitmap> bitmap = std::move(m_pOutlineSource);
    const TColor key = m_OutlineKey;
    // Windows that share a background share its outline, scanned once.
    const std::string memo = "outline " + std::to_string(key);
    // The memo carries no type, so whatever is stored under this name must be a vector of RECT.
    // The colour key is part of the name because another key gives another outline: pure red, 255,
    // is kept as "outline 255".
    auto rects = std::static_pointer_cast<const std::vector<RECT>>(bitmap->Memo(memo));
    if (!rects) {
        // Two passes over the same pixels with the same key: the first gives the size of the
        // buffer, the second fills it. Both must come before the pixels are released.
        const int count = CountBitmapRects(bitmap.get(), key);
        auto scanned = std::make_shared<std::vector<RECT>>(static_cast<size_t>(count));
        BitmapToRects(bitmap.get(), scanned->data(), count, key);
        bitmap->SetMemo(memo, scanned);
        rects = std::move(scanned);
        // A window not about to be drawn gives its pixels back until it is.
        if (!ExistingWidget())
            bitmap->ReleasePixels();
    }
    if (HRGN region = RectsToRegion(static_cast<int>(rects->size()), rects->data())) {
        // The pages are clipped first, while the region is still ours to read. By the Win32 rule
        // SetWindowRgn takes the region over, so it is neither used nor deleted afterwards.
        ClipPagesToOutline(region);
        SetWindowRgn(Handle, region, TRUE);
    }
}

// Limits each page directly on the form to the part of the outline it may cover. The outline is
// only read and stays the caller's.
void TFormBase::ClipPagesToOutline(HRGN outline)
{
    // The outline less its one-pixel edge: the skin draws the window's
    // border there, and a page stacked over the background would hide it.
    HRGN inner = CreateRectRgn(0, 0, 0, 0);
    HRGN moved = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(inner, outline, outline, RGN_COPY);
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // Intersecting with a copy moved one pixel each way keeps a pixel only if its four neighbours
    // are in the outline too. A plain 400 by 218 outline shrinks to columns 1 to 398 and rows 1 to
    // 216.
    for (const auto &step : steps) {
        CombineRgn(moved, outline, outline, RGN_COPY);
        OffsetRgn(moved, step[0], step[1]);
        CombineRgn(inner, inner, moved, RGN_AND);
    }
    for (int i = 0; i < ControlCount; ++i) {
        auto *page = dynamic_cast<TFrame *>(Controls[i]);
        if (!page)
            continue;
        // The region is in window coordinates and the page wants its own, so it is shifted back by
        // the page's position: for a page at top 50, window row 60 becomes page row 10. The cut
        // with the page's own rectangle drops what lies outside it.
        CombineRgn(moved, inner, inner, RGN_COPY);
        OffsetRgn(moved, -page->Left, -page->Top);
        HRGN own = CreateRectRgn(0, 0, page->Width, page->Height);
        CombineRgn(moved, moved, own, RGN_AND);
        DeleteObject(own);
        const std::vector<RECT> rects = ::RegionRects(moved);
        page->ApplyRegion(&rects);
    }
    DeleteObject(moved);
    DeleteObject(inner);
}

void TFormBase::ImgBackgroundMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Shift.Contains(ssLeft)) {
        m_nDownX = X;
        m_nDownY = Y;
        // A Wayland desktop moves the window itself from here.
        MoveWithPointer();
    }
}

// Moves the window by the pointer's distance from the press point. Pressed at 50 and now at 53,
// the window goes 3 to the right; the pointer is then at 50 within it again, and the next event
// adds nothing.
void TFormBase::ImgBackgroundMouseMove(TObject *Sender, TShiftState Shift, int X, int Y)
{
    // Before the first move there is no last position, so the press point serves as one.
    if (!s_drag.seen) {
        s_drag = DragState{true, m_nDownX, m_nDownY};
    }
    if (Shift.Contains(ssLeft)) {
        if (X != s_drag.x)
            Left = Left + X - m_nDownX;
        if (Y != s_drag.y)
            Top = Top + Y - m_nDownY;
        // Snapping comes after both coordinates are set, as it tests the window's whole new
        // rectangle.
        SnapToMainForm(this, kSnapDistance);
    }
    s_drag.x = X;
    s_drag.y = Y;
}

// Turns from one page to another. The current page can refuse by returning false from OnLeavePage,
// and then nothing has changed. With no next page the current one is only asked, and
// m_pCurrentPage stays as it was.
bool TFormBase::ShowPage(TFrameBase *current, TFrameBase *next)
{
    if (current && !current->OnLeavePage(0))
        return false;
    if (next) {
        // The page is entered before the focus is placed, so that FocusOnPage can respect a focus
        // the page set itself.
        next->OnEnterPage(0);
        // Pages stay shown, stacked in one place; the current one is in front.
        // A window that hid its pages until an action chose one shows it here.
        next->Visible = true;
        RaisePage(next);
        m_pCurrentPage = next;
        FocusOnPage(next);
    }
    return true;
}

void TFormBase::FocusOnPage(TFrameBase *page)
{
    if (!Visible)
        return;
    // On the tab row the focus stays, so that the arrows go on along it;
    // where the page put it as it was entered, too.
    TControl *focused = FocusedControl();
    const auto *tab = dynamic_cast<const TQnImage *>(focused);
    // The focus on the page control itself does not count as a choice, so the first field is still
    // selected then.
    if (focused && focused->CanFocus() &&
        ((tab && tab->ImageStyle == gsTabButton) || (page->ContainsControl(focused) && focused != page)))
        return;
    // Elsewhere the page opens on its first field (else the default button):
    // typing never goes to a page now hidden, and Tab goes on from the top
    // of the page, not from the button that turned it.
    SelectFirst(page);
}

TWinControl *TFormBase::FocusScope() const
{
    return m_pCurrentPage && m_pCurrentPage->Visible ? m_pCurrentPage : nullptr;
}

// Ctrl+Tab goes to the next tab and Ctrl+Shift+Tab to the one before, round the ends. It returns
// false, leaving the key unused, for other keys, with Alt held, or with fewer than two tabs in the
// row.
bool TFormBase::ShortCut(WORD Key, TShiftState Shift)
{
    if (Key != VK_TAB || !Shift.Contains(ssCtrl) || Shift.Contains(ssAlt))
        return false;
    std::vector<TQnImage *> row;
    for (int i = 0; i < ControlCount && row.empty(); ++i)
        if (auto *tab = dynamic_cast<TQnImage *>(Controls[i]); tab && tab->ImageStyle == gsTabButton)
            row = TabRow(tab);
    if (row.size() < 2)
        return false;
    const auto shown = std::find_if(row.begin(), row.end(),
                                    [](const TQnImage *tab) { return tab->GetImageIndex() == QNIMAGE_PRESSED; });
    const size_t n = row.size();
    // With no tab pressed, the start is chosen so that the step lands on an end: in a row of four,
    // forward starts at 3 and reaches 0, backward starts at 0 and reaches 3. Adding n before
    // taking 1 keeps the unsigned value from going below zero.
    const size_t from = shown == row.end() ? (Shift.Contains(ssShift) ? 0 : n - 1) : size_t(shown - row.begin());
    TQnImage *next = row[Shift.Contains(ssShift) ? (from + n - 1) % n : (from + 1) % n];
    // The focus on the tab row moves with it; on the page, the new page's
    // first field takes it.
    if (std::find(row.begin(), row.end(), FocusedControl()) != row.end())
        FocusByKey(next);
    next->PressByKey();
    return true;
}

void TFormBase::RaisePage(TFrameBase *page)
{
    page->BringToFront();
}

// A left or top of 0 means "leave the position alone", so this cannot move an image to either
// edge. A hidden image is not moved either.
void TFormBase::SetImagePos(TControl *image, int left, bool visible, int top)
{
    if (!image)
        return;
    image->Visible = visible;
    if (visible && left != 0 && top != 0) {
        image->Left = left;
        image->Top = top;
    }
}

// Null arguments leave that part of the skin as it is. FormCreate measures the background, so this
// has to run before it for the window to take the picture's size.
void TFormBase::SetSkinPictures(TImage *background, TQnImage *closeButton, TImage *closeNormal, TImage *closeDown)
{
    if (background)
        ImgBackground->Picture->Assign(background->Picture);
    if (closeButton) {
        closeButton->Image0 = closeNormal;
        closeButton->Image1 = closeDown;
    }
}

void TFormBase::PlacePageControl(TWinControl *page, int height)
{
    page->Parent = this;
    page->SetBounds(0, kPageTop, 400, height);
}

TFrameBase *TFormBase::NewPage(const char *name, int height)
{
    auto *page = new TFrameBase(this);
    page->Name = name;
    return PlacePage(page, height);
}

TQnImage *TFormBase::NewTabButton(const char *name, int left)
{
    return NewImageButton(this, name, left, kTabTop, 24, 26, gsTabButton);
}

// Only a window docked to the main one is adjusted; one standing free keeps its place, even partly
// off the screen.
void TFormBase::PlaceOnShow()
{
    TCustomForm *main = MainForm();
    if (!main || main == this || !IsDockedRect(main->BoundsRect, BoundsRect))
        return;
    const TRect fitted = FitDockedRect(main->BoundsRect, BoundsRect, Screen->WorkAreaRect);
    if (!(fitted == TRect(BoundsRect)))
        SetBounds(fitted.Left, fitted.Top, fitted.Width(), fitted.Height());
}

bool TFormBase::StandsAlone() const
{
    return this == MainForm() || TForm::StandsAlone();
}

void TFormBase::SetMainForm(TCustomForm *mainForm)
{
    s_pMainForm = mainForm;
}

// Gives the form that was set, else the first one on the screen named "FormMain", else null, which
// callers must expect.
TCustomForm *TFormBase::MainForm()
{
    if (s_pMainForm)
        return s_pMainForm;
    for (int i = 0; i < Screen->FormCount; ++i) {
        TCustomForm *form = Screen->Forms[i];
        if (form && form->Name() == "FormMain")
            return form;
    }
    return nullptr;
}

// Reads the colour that marks the see-through part of a background; pure red when the settings
// have none. Only the low byte of each number counts, so 256 becomes 0 and -1 becomes 255.
TColor TransparencyColorKey(const SettingsFile &settings)
{
    const int red = settings.Int("Transparency_Color_Key", "Red", 255);
    const int green = settings.Int("Transparency_Color_Key", "Green", 0);
    const int blue = settings.Int("Transparency_Color_Key", "Blue", 0);
    return RGB(red & 0xFF, green & 0xFF, blue & 0xFF);
}

// Pulls the form to the main window's edges, keeping its size, and returns 1 if a rule applied,
// even when the form was already in place. With main at 100,100 to 500,318 and distance 10, a 400
// wide form at 105,325 first goes to top 318, then, now touching, to left 100.
int SnapRectToMainRect(const TRect &main, TRect &form, int distance)
{
    const int mL = main.Left, mT = main.Top, mR = main.Right, mB = main.Bottom;
    const int width = form.Width(), height = form.Height();
    int moved = 0;
    auto moveTo = [&](int left, int top) {
        form = Bounds(left, top, width, height);
        moved = 1;
    };
    // These tests read the form through its reference, so each step sees what earlier steps moved.
    // The aligning steps below need that: they apply only to a form that already touches the main
    // window, so they must come last.
    auto overlapsHorizontally = [&] { return form.Right >= mL && form.Left <= mR; };
    auto overlapsVertically = [&] { return form.Bottom >= mT && form.Top <= mB; };
    auto touchesSide = [&] { return form.Left == mR || form.Right == mL; };
    auto touchesTopOrBottom = [&] { return form.Top == mB || form.Bottom == mT; };

    // Hanging below or sitting on top.
    if (Within(form.Top, mB, distance)) {
        if (overlapsHorizontally())
            moveTo(form.Left, mB);
    } else if (Within(form.Bottom, mT, distance) && overlapsHorizontally()) {
        moveTo(form.Left, mT - height);
    }
    // Left or right of it.
    if (Within(form.Right, mL, distance)) {
        if (overlapsVertically())
            moveTo(mL - width, form.Top);
    } else if (Within(form.Left, mR, distance) && overlapsVertically()) {
        moveTo(mR, form.Top);
    }
    // Side by side: tops or bottoms in line.
    if (Within(form.Top, mT, distance)) {
        if (touchesSide())
            moveTo(form.Left, mT);
    } else if (Within(form.Bottom, mB, distance) && touchesSide()) {
        moveTo(form.Left, mB - height);
    }
    // Stacked: left or right edges in line.
    if (Within(form.Left, mL, distance)) {
        if (touchesTopOrBottom())
            moveTo(mL, form.Top);
    } else if (Within(form.Right, mR, distance) && touchesTopOrBottom()) {
        moveTo(mR - width, form.Top);
    }
    return moved;
}

int SnapToMainForm(TCustomForm *form, int distance)
{
    TCustomForm *main = TFormBase::MainForm();
    if (!form || !main || form == main)
        return 0;
    TRect rect = form->BoundsRect;
    const int moved = SnapRectToMainRect(main->BoundsRect, rect, distance);
    if (moved)
        form->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
    return moved;
}

// Docked means one pair of facing edges is exactly equal and the spans along them meet. The
// comparisons include equality, so touching at a corner is enough.
bool IsDockedRect(const TRect &main, const TRect &form)
{
    const bool besideRows = form.Bottom >= main.Top && form.Top <= main.Bottom;
    const bool besideColumns = form.Right >= main.Left && form.Left <= main.Right;
    return ((form.Right == main.Left || form.Left == main.Right) && besideRows) ||
           ((form.Bottom == main.Top || form.Top == main.Bottom) && besideColumns);
}

namespace {

// The start of a span of `size` moved into [low, high); a span larger than the
// range starts at low.
int Clamp(int start, int size, int low, int high)
{
    return std::max(low, std::min(start, high - size));
}

} // namespace

// Brings a docked form into the area, if it can by moving it to the main window's opposite side.
// Main at 1500 to 1900 in an area ending at 1920, with a 400 wide form at 1900: the form would end
// at 2300, so it goes to 1100. If the other side has no room, the final clamp pushes it inside,
// even over the main window.
TRect FitDockedRect(const TRect &main, const TRect &form, const TRect &area)
{
    const int width = form.Width(), height = form.Height();
    int left = form.Left, top = form.Top;
    auto fitsAcross = [&](int l) { return l >= area.Left && l + width <= area.Right; };
    auto fitsDown = [&](int t) { return t >= area.Top && t + height <= area.Bottom; };
    if (!fitsAcross(left)) {
        if (form.Right == main.Left && fitsAcross(main.Right))
            left = main.Right;
        else if (form.Left == main.Right && fitsAcross(main.Left - width))
            left = main.Left - width;
    }
    if (!fitsDown(top)) {
        if (form.Top == main.Bottom && fitsDown(main.Top - height))
            top = main.Top - height;
        else if (form.Bottom == main.Top && fitsDown(main.Bottom))
            top = main.Bottom;
    }
    return Bounds(Clamp(left, width, area.Left, area.Right), Clamp(top, height, area.Top, area.Bottom), width, height);
}

// Centres the dialog on its opener, then keeps it in the area. A 300 wide dialog over a 400 wide
// opener at 100 starts at 150; a wider dialog gets a negative offset and sticks out on both sides.
TRect CentredRect(const TRect &opener, const TRect &dialog, const TRect &area)
{
    const int width = dialog.Width(), height = dialog.Height();
    const int left = opener.Left + (opener.Width() - width) / 2, top = opener.Top + (opener.Height() - height) / 2;
    return Bounds(Clamp(left, width, area.Left, area.Right), Clamp(top, height, area.Top, area.Bottom), width, height);
}

void CentreOnOpener(TCustomForm *dialog, const TCustomForm *opener)
{
    if (!dialog || !opener || opener == dialog)
        return;
    const TRect r = CentredRect(opener->BoundsRect, dialog->BoundsRect, Screen->WorkAreaRect);
    dialog->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

TLabel *NewLabel(TWinControl *owner, const char *name, int left, int top, int width, int height)
{
    auto *label = new TLabel(owner);
    label->Name = name;
    label->Parent = owner;
    label->SetBounds(left, top, width, height);
    return label;
}

TLabel *NewFixedLabel(TWinControl *owner, const char *name, int left, int top, int width, int height)
{
    TLabel *label = NewLabel(owner, name, left, top, width, height);
    label->AutoSize = false;
    return label;
}

TLabel *NewTransparentLabel(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                            int height, const String &caption)
{
    auto *label = new TLabel(owner);
    label->Name = name;
    label->Parent = parent;
    // Sizing to the text is off before the caption is set, so the text cannot change the bounds
    // given here.
    label->AutoSize = false;
    label->Transparent = true;
    label->SetBounds(left, top, width, height);
    label->Caption = caption;
    return label;
}

TEdit *NewEdit(TWinControl *owner, const char *name, int left, int top, int width)
{
    return Place<TEdit>(owner, owner, name, left, top, width, 21);
}

TButton *NewButton(TWinControl *owner, const char *name, int left, int top, int width, int height,
                   const String &caption)
{
    auto *button = Place<TButton>(owner, owner, name, left, top, width, height);
    button->Caption = caption;
    return button;
}

void SkinReportList(TListView *list, TImageList *images, std::initializer_list<String> captions)
{
    list->ShowColumnHeaders = false;
    list->Color = kSkinBackgroundColor;
    list->SmallImages = images;
    // Captions start at the second column; the first keeps its own. Captions beyond the last
    // column are dropped.
    int column = 1;
    for (const String &caption : captions) {
        if (column >= list->Columns->Count)
            break;
        list->Columns->Items[column++]->Caption = caption;
    }
}

TGroupBox *NewInfoGroup(TWinControl *owner, const char *name, int left, int top, int width, int height,
                        const String &caption)
{
    auto *group = Place<TGroupBox>(owner, owner, name, left, top, width, height);
    group->Caption = caption;
    return group;
}

// Hands both new labels back through the reference parameters. Positions are relative to the
// group, while the owner may be another component.
void NewInfoRow(TComponent *owner, TGroupBox *group, const InfoRow &row, TLabel *&caption, TLabel *&value)
{
    caption = NewTransparentLabel(owner, group, row.captionName, row.left, row.top, row.captionWidth, 16);
    caption->Caption = row.caption;
    value = NewTransparentLabel(owner, group, row.valueName, row.valueLeft, row.top, row.valueWidth, 16);
    value->ShowHint = true;
}

TListView *NewReportList(TWinControl *owner, const char *name, int left, int top, int width, int height,
                         std::initializer_list<int> columnWidths)
{
    auto *list = new TListView(owner);
    list->Name = name;
    list->Parent = owner;
    list->SetBounds(left, top, width, height);
    list->ViewStyle = vsReport;
    list->ReadOnly = true;
    list->RowSelect = true;
    for (int columnWidth : columnWidths)
        list->Columns->Add()->Width = columnWidth;
    return list;
}

// Remembers the chosen row by its text, as the row objects may not survive a refill. The selected
// row comes before the focused one; if they differ, only the selection is kept. The object must
// live across the refill, and the list must outlive it.
TKeepChosenRow::TKeepChosenRow(TListView *list, int column) : m_list(list), m_column(column)
{
    const TListItem *selected = list->Selected;
    const TListItem *focused = list->ItemFocused;
    const TListItem *chosen = selected ? selected : focused;
    if (!chosen)
        return;
    m_key = Key(chosen);
    m_selected = selected == chosen;
    m_focused = focused == chosen;
}

// Restores the choice in the refilled list. The first row with the same key gets it, so keys
// should be unique; if none matches, nothing is chosen.
TKeepChosenRow::~TKeepChosenRow()
{
    if (!m_selected && !m_focused)
        return;
    for (int i = 0; i < m_list->Items->Count; ++i) {
        TListItem *row = m_list->Items->Item[i];
        if (Key(row) != m_key)
            continue;
        if (m_selected)
            row->Selected = true;
        if (m_focused)
            m_list->ItemFocused = row;
        return;
    }
}

String TKeepChosenRow::Key(const TListItem *row) const
{
    if (m_column == 0)
        return row->Caption;
    const TStrings *sub = row->GetSubItems();
    // Sub-items start at the second column, so column 2 is sub-item 1. A row too short for the
    // column gives an empty key.
    return m_column - 1 < sub->GetCount() ? sub->GetStrings(m_column - 1) : String();
}

// The timer comes back stopped; the caller has to enable it.
TTimer *NewTimer(TComponent *owner, const char *name, unsigned interval, TNotifyEvent onTimer)
{
    auto *timer = new TTimer(owner);
    timer->Name = name;
    timer->Enabled = false;
    timer->Interval = interval;
    timer->OnTimer = std::move(onTimer);
    return timer;
}
