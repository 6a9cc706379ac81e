/*
 * Draws a button from its picture slots or an image list and turns mouse, key and enable events
 * into picture changes. Those changes go through SetImageIndex, which puts the disabled picture in
 * place where there is one and records the index really shown. For tab buttons that index is also
 * the state: IsGroupEntry looks in the row from TabRow for the pressed tab, and PressByKey replays
 * a mouse press so that keys and mouse take the same path. The slot pictures are borrowed and must
 * outlive the button.
 */
#include "ui/QnImage.h"

#include "platform/vcl/Forms.h"

#include <algorithm>

TQnImage::TQnImage(TComponent *AOwner) : TImage(AOwner)
{
    TabStop = true;
}

bool TQnImage::IsTabStop() const
{
    // The second half admits a tab that has just an OnMouseDown handler. It still asks GetTabStop,
    // so setting TabStop to false keeps such a tab out.
    return TImage::IsTabStop() || (GetTabStop() && ImageStyle == gsTabButton && OnMouseDown);
}

// For tabs A, B and C with B pressed, B alone answers true; with none pressed, A does. If no tab
// of the row can take the focus, the tab counts as its own entry.
bool TQnImage::IsGroupEntry() const
{
    if (ImageStyle != gsTabButton)
        return true;
    const std::vector<TQnImage *> row = TabRow(this);
    const auto chosen =
        std::find_if(row.begin(), row.end(), [](const TQnImage *t) { return t->GetImageIndex() == QNIMAGE_PRESSED; });
    if (chosen != row.end())
        return *chosen == this;
    return row.empty() || row.front() == this;
}

void TQnImage::PressByKey()
{
    if (ImageStyle != gsTabButton) {
        TImage::PressByKey();
        return;
    }
    TCustomForm *form = GetParentForm();
    // Noted before the press, because the handlers it runs can move the focus. A true value also
    // means that form is not null, which the last test relies on.
    const bool focused = form && form->FocusedControl() == this;
    const int x = Width / 2, y = Height / 2;
    MouseDown(mbLeft, TShiftState{ssLeft}, x, y);
    MouseUp(mbLeft, TShiftState{}, x, y);
    Click();
    // The focus stays on the tab row, where the keys go on along it, also
    // when the page just opened took it.
    if (focused && form->FocusedControl() != this)
        form->FocusByKey(this);
}

// Collects the siblings with the same Tag that can take the focus now, so the row can change as
// tabs are hidden or disabled. Tabs with equal Left keep their order among the parent's controls.
std::vector<TQnImage *> TabRow(const TQnImage *tab)
{
    std::vector<TQnImage *> row;
    TWinControl *parent = tab->Parent;
    if (!parent)
        return row;
    for (int i = 0; i < parent->ControlCount; ++i) {
        auto *t = dynamic_cast<TQnImage *>(parent->Controls[i]);
        if (t && t->ImageStyle == gsTabButton && t->Tag == tab->Tag && t->IsTabStop() && t->CanFocus())
            row.push_back(t);
    }
    std::stable_sort(row.begin(), row.end(), [](const TQnImage *a, const TQnImage *b) { return a->Left < b->Left; });
    return row;
}

bool TQnImage::KeyDown(WORD &Key, TShiftState Shift)
{
    if (ImageStyle == gsTabButton && (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN) &&
        !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
        const bool back = Key == VK_LEFT || Key == VK_UP;
        // Cleared before the search, so the arrow counts as used even at the end of the row or
        // when this tab is not in it.
        Key = 0;
        const std::vector<TQnImage *> row = TabRow(this);
        const auto at = std::find(row.begin(), row.end(), this);
        if (at == row.end())
            return false;
        // As a tab row does, the arrows stop at its ends.
        TQnImage *next = back ? (at == row.begin() ? nullptr : *(at - 1)) : (at + 1 == row.end() ? nullptr : *(at + 1));
        if (next) {
            if (TCustomForm *form = GetParentForm())
                form->FocusByKey(next);
            next->PressByKey();
        }
        return false;
    }
    // The base class goes first, so that FSpaceDown is tested as it stands after this key.
    const bool kept = TImage::KeyDown(Key, Shift);
    if (FSpaceDown && ImageStyle == gsPushButton && Enabled)
        SetImageIndex(QNIMAGE_PRESSED);
    return kept;
}

bool TQnImage::KeyUp(WORD &Key, TShiftState Shift)
{
    // The normal picture comes back before the base class handles the key, so a picture set during
    // that handling is not overwritten.
    if (Key == VK_SPACE && FSpaceDown && ImageStyle == gsPushButton && Enabled)
        SetImageIndex(QNIMAGE_NORMAL);
    return TImage::KeyUp(Key, Shift);
}

void TQnImage::DoExit()
{
    // Space let go elsewhere presses nothing.
    if (FSpaceDown && ImageStyle == gsPushButton && Enabled)
        SetImageIndex(QNIMAGE_NORMAL);
    TImage::DoExit();
}

TImage *TQnImage::GetImage(int index) const
{
    return index >= 0 && index < kSlotCount ? FImages[index] : nullptr;
}

// Only slot 0 changes what is shown at once; slots 1 to 7 are just stored until SetImageIndex asks
// for them. An index outside 0 to 7 is ignored.
void TQnImage::SetImage(int index, TImage *image)
{
    if (index == 0) {
        SetImage0(image);
        return;
    }
    if (index > 0 && index < kSlotCount)
        FImages[index] = image;
}

void TQnImage::SetImage0(TImage *image)
{
    FImages[0] = image;
    if (!image)
        return;
    // Assigned directly, because SetImageIndex would look to the image list while ImageSource is
    // still gsrcImageList, and with no list it would show nothing.
    Picture->Assign(image->Picture);
    Repaint();
    SetImageIndex(QNIMAGE_NORMAL);
}

void TQnImage::SetImageList(TImageList *list)
{
    FImageList = list;
    SetImageIndex(QNIMAGE_NORMAL);
}

void TQnImage::SetImageIndex(int index)
{
    // A disabled button or tab keeps its disabled picture whatever state a
    // window asks for: it must not look as if it acted.
    if (!Enabled && ImageSource == gsrcImage && GetImage(QNIMAGE_DISABLED))
        index = QNIMAGE_DISABLED;
    if (ImageSource == gsrcImage) {
        TImage *slot = GetImage(index);
        if (!slot)
            return;
        Picture->Assign(slot->Picture);
    } else {
        if (!FImageList)
            return;
        TBitmap bitmap;
        if (!FImageList->GetBitmap(index, &bitmap))
            return;
        Picture->Assign(&bitmap);
    }
    Repaint();
    // Reached only once a picture was shown: a request for an empty slot or a missing list entry
    // keeps the old index along with the old picture.
    FImageIndex = index;
}

void TQnImage::Loaded()
{
    TImage::Loaded();
    if (ImageSource == gsrcImage && GetImage(FImageIndex)) {
        Picture->Assign(GetImage(FImageIndex)->Picture);
        Repaint();
    }
}

void TQnImage::SetEnabled(bool enabled)
{
    // The base class goes first, because SetImageIndex reads Enabled: with the old value still in
    // place, a button being enabled would get its disabled picture again.
    TImage::SetEnabled(enabled);
    if (enabled)
        SetImageIndex(MouseOverEffect && m_bMouseInside ? QNIMAGE_PRESSED : QNIMAGE_NORMAL);
    else
        SetImageIndex(QNIMAGE_DISABLED);
    Repaint();
}

void TQnImage::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TImage::MouseDown(Button, Shift, X, Y);
    switch (ImageStyle) {
    case gsPushButton:
        if (Enabled)
            SetImageIndex(QNIMAGE_PRESSED);
        break;
    case gsTabButton: {
        SetImageIndex(QNIMAGE_PRESSED);
        // Tabs of one group share a Tag and sit on one parent; only tabs whose
        // parent has a parent of its own release their siblings here.
        TWinControl *parent = Parent;
        TWinControl *grandparent = parent ? parent->Parent() : nullptr;
        if (!grandparent)
            break;
        // The siblings are sought among the components the grandparent owns, so a tab has to be
        // created with that owner to be released here.
        for (int i = 0; i < grandparent->ComponentCount; ++i) {
            auto *tab = dynamic_cast<TQnImage *>(grandparent->Components[i]);
            if (tab && tab != this && tab->ImageStyle == gsTabButton && tab->Tag == Tag)
                tab->SetImageIndex(QNIMAGE_NORMAL);
        }
        break;
    }
    case gsButton: break;
    }
}

void TQnImage::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TImage::MouseUp(Button, Shift, X, Y);
    // Only a push button springs back; a tab keeps its pressed picture, which marks it as the
    // chosen one.
    if (ImageStyle == gsPushButton && Enabled)
        SetImageIndex(QNIMAGE_NORMAL);
}

void TQnImage::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case CM_DIALOGKEY: PressOnDialogKey(Message, IsTabStop(), Default, Cancel); return;
    case CM_MOUSEENTER:
        // Tracked for a disabled button too, so that SetEnabled can tell whether the pointer is
        // over it when it is enabled again.
        m_bMouseInside = true;
        if (!Enabled)
            return;
        if (MouseOverEffect)
            SetImageIndex(QNIMAGE_MOUSEOVER);
        if (OnMouseEnter && EventsLive())
            OnMouseEnter(this);
        return;
    case CM_MOUSELEAVE:
        m_bMouseInside = false;
        if (!Enabled)
            return;
        if (MouseOverEffect)
            SetImageIndex(QNIMAGE_NORMAL);
        if (OnMouseLeave && EventsLive())
            OnMouseLeave(this);
        return;
    default: TImage::Dispatch(Message);
    }
}

// The owner is also the parent, so the button is both freed with it and shown in it. ImageSource
// is set here, before the caller fills slots, so that SetImageIndex draws from them.
TQnImage *NewImageButton(TWinControl *owner, const char *name, int left, int top, int width, int height,
                         TQnImageStyle style)
{
    auto *button = new TQnImage(owner);
    button->Name = name;
    button->Parent = owner;
    button->SetBounds(left, top, width, height);
    button->ImageStyle = style;
    button->ImageSource = gsrcImage;
    return button;
}

TQnImage *NewCloseButton(TWinControl *owner, TImage *normal, TImage *down)
{
    // In a window 400 wide, 375 plus the width of 15 ends at 390, leaving 10 to the right edge.
    TQnImage *button = NewImageButton(owner, "SysBtnClose", 375, 8, 15, 15, gsPushButton);
    button->ShowHint = true;
    MarkCloseButton(button);
    button->Image0 = normal;
    button->Image1 = down;
    return button;
}

void MarkCloseButton(TQnImage *button)
{
    button->Cancel = true;
    button->TabStop = false;
}

// Filling slot 0 shows the normal picture while the disabled slot may still be empty, which is why
// a disabled button is drawn again at the end. Pictures left out clear their slots.
void SetImagePictures(TQnImage *button, TImage *normal, TImage *down, TImage *disabled, TImage *over)
{
    button->Image0 = normal;
    button->Image1 = down;
    button->Image2 = over;
    button->Image3 = disabled;
    // A button disabled before its pictures came shows the disabled one.
    if (!button->Enabled)
        button->SetImageIndex(QNIMAGE_DISABLED);
}
