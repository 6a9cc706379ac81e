/*
 * Implements controls and a timer whose state lives in their own fields and is passed on to Qt
 * through the vclqt bridge. Setters store the value first and then repaint, push or rearrange, so
 * the bridge reads current fields. The picture reports its changes back to its image, and the
 * radio group's item list reports edits to its group, which brings its buttons into line. The
 * timer restarts its Qt timer whenever a setting that governs it changes.
 */
#include "platform/vcl/ExtCtrls.h"

#include "platform/vcl/qt/QtBridge.h"

#include <algorithm>

// ---- TImage ----

TImage::TImage(TComponent *AOwner) : TGraphicControl(AOwner), FPicture(new TPicture)
{
    FWidth = 105;
    FHeight = 105;
    FPicture->OnChange = [this](TObject *) { PictureChanged(); };
}

QWidget *TImage::CreateWidget()
{
    return vclqt::NewImage(this);
}

TImage::~TImage()
{
    // FPicture is destroyed after this body, so the callback is cut first; otherwise a late change
    // could call into an image already partly gone.
    FPicture->OnChange = nullptr;
}

void TImage::PictureChanged()
{
    // An empty picture leaves the control at its present size instead of collapsing it to nothing.
    if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
        SetBounds(FLeft, FTop, FPicture->Width(), FPicture->Height());
    Invalidate();
}

void TImage::SetStretch(bool v)
{
    FStretch = v;
    Invalidate();
}
void TImage::SetCenter(bool v)
{
    FCenter = v;
    Invalidate();
}
void TImage::SetProportional(bool v)
{
    FProportional = v;
    Invalidate();
}

void TImage::SetTransparent(bool v)
{
    FTransparent = v;
    // Must follow the assignment, because IsTransparent() answers from FTransparent.
    PushColor();
    Invalidate();
}

void TImage::SetAutoSize(bool v)
{
    FAutoSize = v;
    // Fits the control to the current picture at once, without waiting for the next picture
    // change.
    PictureChanged();
}

TCanvas *TImage::GetCanvas() const
{
    return FPicture->GetBitmap()->Canvas;
}

TRect TImage::DestRect() const
{
    int pw = FPicture->Width(), ph = FPicture->Height();
    int cw = FWidth, ch = FHeight;
    if (pw <= 0 || ph <= 0)
        return Rect(0, 0, 0, 0);
    int w = pw, h = ph;
    // Proportional alone only shrinks a picture that is too large; together with Stretch it also
    // enlarges a small one.
    if (FStretch || (FProportional && (pw > cw || ph > ch))) {
        if (FProportional) {
            // Compares the aspect ratios by cross-multiplying in 64 bits, which avoids both
            // rounding and int overflow. A 200x100 picture in a 105x105 control gives 10500 <
            // 21000, so the width limits: w is 105 and h is 100 * 105 / 200 = 52.
            if (int64_t(cw) * ph < int64_t(ch) * pw) {
                w = cw;
                h = static_cast<int>(int64_t(ph) * cw / pw);
            } else {
                h = ch;
                w = static_cast<int>(int64_t(pw) * ch / ph);
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    int x = 0, y = 0;
    if (FCenter) {
        // The offset goes negative when an unscaled picture is larger than the control: 205 wide
        // in 105 gives -50, cutting both sides equally.
        x = (cw - w) / 2;
        y = (ch - h) / 2;
    }
    return Bounds(x, y, w, h);
}

// ---- TPaintBox ----

TPaintBox::TPaintBox(TComponent *AOwner) : TGraphicControl(AOwner), FCanvas(new TCanvas)
{
    FWidth = 105;
    FHeight = 105;
}

QWidget *TPaintBox::CreateWidget()
{
    return vclqt::NewPaintBox(this);
}

TPaintBox::~TPaintBox() = default;

void TPaintBox::PaintWith(QPainter *painter)
{
    // The painter is borrowed for this call: the canvas gets it before the handler draws and lets
    // go of it afterwards.
    FCanvas->AttachPainter(painter);
    if (OnPaint && EventsLive())
        OnPaint(this);
    FCanvas->AttachPainter(nullptr);
}

// ---- TPanel ----

TPanel::TPanel(TComponent *AOwner) : TWinControl(AOwner)
{
    FWidth = 185;
    FHeight = 41;
}

QWidget *TPanel::CreateWidget()
{
    return vclqt::NewPanel(this);
}

void TPanel::PushText()
{
    // Before the widget exists there is nothing to update; the fields keep the values. The bevel,
    // border and alignment setters come through here too.
    if (ExistingWidget())
        vclqt::PushPanel(this);
}

void TPanel::SetBevelOuter(TBevelCut v)
{
    FBevelOuter = v;
    PushText();
}
void TPanel::SetBevelInner(TBevelCut v)
{
    FBevelInner = v;
    PushText();
}
void TPanel::SetBevelWidth(int v)
{
    // Zero and negative widths become 1.
    FBevelWidth = std::max(1, v);
    PushText();
}
void TPanel::SetBorderStyle(TBorderStyle v)
{
    FBorderStyle = v;
    PushText();
}
void TPanel::SetAlignment(TAlignment v)
{
    FAlignment = v;
    PushText();
}
void TPanel::SetParentBackground(bool v)
{
    FParentBackground = v;
    PushColor();
}

TBevel::TBevel(TComponent *AOwner) : TGraphicControl(AOwner)
{
    FWidth = 50;
    FHeight = 50;
}

QWidget *TBevel::CreateWidget()
{
    return vclqt::NewBevel(this);
}

// ---- TTimer ----

TTimer::TTimer(TComponent *AOwner) : TComponent(AOwner)
{
    // Qt timers need the application object, so it is made sure of before the timer is created.
    vclqt::EnsureApplication();
    FTimer = vclqt::NewTimer(this);
    UpdateTimer();
}

TTimer::~TTimer()
{
    QTimer *t = FTimer;
    // Cleared before the deletion so that UpdateTimer() and Running() see no timer from here on.
    FTimer = nullptr;
    vclqt::DeleteTimer(t);
}

void TTimer::SetName(const String &value)
{
    TComponent::SetName(value);
    vclqt::PushTimerName(FTimer, value);
}

void TTimer::SetEnabled(bool v)
{
    // Setting the same value again must not restart the period already under way.
    if (v == FEnabled)
        return;
    FEnabled = v;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned v)
{
    if (v == FInterval)
        return;
    FInterval = v;
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    if (!FTimer)
        return;
    // Stopping first makes a change begin a fresh full period. An interval of 0 leaves the timer
    // stopped even while enabled.
    vclqt::StopTimer(FTimer);
    if (FEnabled && FInterval > 0)
        vclqt::StartTimer(FTimer, FInterval);
}

bool TTimer::Running() const
{
    return FTimer && vclqt::TimerActive(FTimer);
}

void TTimer::Loaded()
{
    UpdateTimer();
}

void TTimer::Tick()
{
    // The Qt timer runs with or without a handler; ticks that arrive during loading are dropped.
    if (OnTimer && !IsLoading())
        OnTimer(this);
}

// ---- TRadioGroup ----

void TRadioGroupStrings::Changed()
{
    TStringList::Changed();
    // Edits made while an update is open do not rebuild the buttons one by one.
    if (UpdateCount() == 0)
        FGroup->ItemsChanged();
}

TRadioGroup::TRadioGroup(TComponent *AOwner) : TGroupBox(AOwner), FItems(new TRadioGroupStrings(this))
{}

TRadioGroup::~TRadioGroup() = default;

TRadioButton *TRadioGroup::Buttons(int i) const
{
    return i >= 0 && i < static_cast<int>(FButtons.size()) ? FButtons[i] : nullptr;
}

void TRadioGroup::ItemsChanged()
{
    // The selection is kept by position, not by text. With index 3, cutting the list to three
    // items clears it.
    if (FItemIndex >= FItems->GetCount())
        FItemIndex = -1;
    RebuildButtons();
}

void TRadioGroup::RebuildButtons()
{
    // Setting the check marks below can raise the buttons' OnClick, which must not pass for a
    // user's choice.
    FUpdating = true;
    // Existing buttons are reused; only the surplus at the end is freed or the shortage added.
    while (static_cast<int>(FButtons.size()) > FItems->GetCount()) {
        FButtons.back()->Free();
        FButtons.pop_back();
    }
    while (static_cast<int>(FButtons.size()) < FItems->GetCount()) {
        auto *b = new TRadioButton(this);
        b->SetParent(this);
        b->OnClick = [this, b](TObject *) {
            if (FUpdating)
                return;
            // The index is looked up at the time of the click from the button's place in FButtons.
            auto it = std::find(FButtons.begin(), FButtons.end(), b);
            FItemIndex = static_cast<int>(it - FButtons.begin());
            Click();
        };
        FButtons.push_back(b);
    }
    for (size_t i = 0; i < FButtons.size(); ++i) {
        FButtons[i]->SetCaption(FItems->Get(static_cast<int>(i)));
        FButtons[i]->SetChecked(static_cast<int>(i) == FItemIndex);
    }
    FUpdating = false;
    ArrangeButtons();
}

void TRadioGroup::ArrangeButtons()
{
    if (FButtons.empty())
        return;
    int cols = std::max(1, FColumns);
    // Rounds up, and items fill downwards before moving right. Five buttons in two columns give 3
    // rows, so button 4 lands in column 1, row 1.
    int rows = (static_cast<int>(FButtons.size()) + cols - 1) / cols;
    int top = 16, height = std::max(0, FHeight - top - 4);
    int colWidth = std::max(1, (FWidth - 16) / cols);
    for (size_t i = 0; i < FButtons.size(); ++i) {
        int c = static_cast<int>(i) / rows, r = static_cast<int>(i) % rows;
        // Multiplying before dividing keeps rounding from adding up: with a height of 85 and 3
        // rows, the tops are 16, 44 and 72.
        FButtons[i]->SetBounds(8 + c * colWidth, top + r * height / rows, colWidth - 4, std::max(17, height / rows));
    }
}

void TRadioGroup::Resized()
{
    TGroupBox::Resized();
    ArrangeButtons();
}

void TRadioGroup::SetItemIndex(int v)
{
    // Anything out of range means no selection. Choosing the current index again returns below
    // without a click.
    if (v < -1 || v >= FItems->GetCount())
        v = -1;
    if (v == FItemIndex)
        return;
    FItemIndex = v;
    if (v < 0) {
        // Clearing the selection is silent: the guard keeps the group's OnClick from running,
        // unlike choosing a button.
        FUpdating = true;
        for (auto *b : FButtons)
            b->SetChecked(false);
        FUpdating = false;
        return;
    }
    // As a click on the button: the group's OnClick runs.
    FButtons[v]->SetChecked(true);
    if (IsLoading())
        return;
}

void TRadioGroup::SetColumns(int v)
{
    // Keeps the divisor in ArrangeButtons() positive: 0 becomes 1, and 20 becomes 16.
    FColumns = std::clamp(v, 1, 16);
    ArrangeButtons();
}
