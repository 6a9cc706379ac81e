/*
 * Declares controls that hold their properties in plain fields and create their Qt widgets through
 * CreateWidget overrides, along with a timer component that has no widget. Property macros expose
 * getter and setter pairs, so assigning a property runs the setter and its repaint or push.
 * Pictures, canvases and item lists belong to their control through unique_ptr, while radio
 * buttons and the Qt timer are held as raw pointers. The item list keeps a pointer back to its
 * group to announce edits.
 */
#pragma once
// Images, panels, timers and radio groups.
#include "platform/vcl/StdCtrls.h"

// A forward declaration is enough, since only a pointer is held here; the Qt header stays out of
// this one.
class QTimer;

// Shows a picture. Subclassable: the mouse virtuals of TControl (MouseDown, MouseUp,
// MouseMove, MouseEnter, MouseLeave) run for every mouse action on it.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent *AOwner);
    ~TImage() override;
    TPicture *GetPicture() const { return FPicture.get(); }
    // Assigns into the existing FPicture instead of replacing it, so the OnChange callback set in
    // the constructor stays connected.
    void SetPicture(TPicture *p) { FPicture->Assign(p); }
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool v);
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool v);
    bool GetProportional() const { return FProportional; }
    void SetProportional(bool v);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool v);
    // Overrides the inherited setter because turning it on must also resize the control to its
    // picture.
    void SetAutoSize(bool v) override;
    // The picture's bitmap canvas (the picture becomes a bitmap).
    TCanvas *GetCanvas() const;
    VCL_PROPERTY(TImage, TPicture *, Picture);
    VCL_PROPERTY(TImage, bool, Stretch);
    VCL_PROPERTY(TImage, bool, Center);
    VCL_PROPERTY(TImage, bool, Proportional);
    VCL_PROPERTY(TImage, bool, Transparent);
    VCL_READONLY(TImage, TCanvas *, Canvas);
    // Where the picture is drawn inside the control.
    TRect DestRect() const;
    // Runs on each change FPicture reports and from SetAutoSize(). An override should call this
    // version to keep the auto-sizing and the repaint.
    virtual void PictureChanged();

protected:
    QWidget *CreateWidget() override;
    bool IsTransparent() const override { return FTransparent; }

private:
    std::unique_ptr<TPicture> FPicture;
    bool FStretch = false;
    bool FCenter = false;
    bool FProportional = false;
    bool FTransparent = false;
};

// Draws nothing of its own: the look comes from the OnPaint handler, which draws on Canvas while
// PaintWith() is running.
class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent *AOwner);
    ~TPaintBox() override;
    TCanvas *GetCanvas() const { return FCanvas.get(); }
    VCL_READONLY(TPaintBox, TCanvas *, Canvas);
    TNotifyEvent OnPaint;
    // Called with the painter to draw on. Canvas has that painter attached only until this
    // returns, so handlers should not put off their drawing.
    void PaintWith(QPainter *painter);

protected:
    QWidget *CreateWidget() override;

private:
    std::unique_ptr<TCanvas> FCanvas;
};

// Its bevel, border and alignment reach the widget together through PushText(), which does nothing
// until a widget exists. ParentBackground goes through PushColor() instead.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent *AOwner);
    TBevelCut GetBevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut v);
    TBevelCut GetBevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut v);
    int GetBevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int v);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    bool GetParentBackground() const { return FParentBackground; }
    void SetParentBackground(bool v);
    VCL_PROPERTY(TPanel, TBevelCut, BevelOuter);
    VCL_PROPERTY(TPanel, TBevelCut, BevelInner);
    VCL_PROPERTY(TPanel, int, BevelWidth);
    VCL_PROPERTY(TPanel, TBorderStyle, BorderStyle);
    VCL_PROPERTY(TPanel, TAlignment, Alignment);
    VCL_PROPERTY(TPanel, bool, ParentBackground);

protected:
    QWidget *CreateWidget() override;
    void PushText() override;

private:
    TBevelCut FBevelOuter = bvRaised;
    TBevelCut FBevelInner = bvNone;
    // At least 1 whenever set through SetBevelWidth().
    int FBevelWidth = 1;
    TBorderStyle FBorderStyle = bsNone;
    TAlignment FAlignment = taCenter;
    bool FParentBackground = true;
};

using TBevelShape = int;
// Adds only a default size of 50x50 and its own widget; it has no properties beyond the inherited
// ones.
class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent *AOwner);

protected:
    QWidget *CreateWidget() override;
};

// Ticks every Interval milliseconds while Enabled and OnTimer is assigned, whether or
// not its window is shown.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent *AOwner);
    ~TTimer() override;
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool v);
    unsigned GetInterval() const { return FInterval; }
    void SetInterval(unsigned v);
    // Also passes the name on to the Qt timer.
    void SetName(const String &value) override;
    VCL_PROPERTY(TTimer, bool, Enabled);
    VCL_PROPERTY(TTimer, unsigned, Interval);

    TNotifyEvent OnTimer;
    // True while the underlying timer runs.
    bool Running() const;
    // Binding: one tick.
    void Tick();

protected:
    // Restarts the period, so the first tick is counted from the end of loading and not from
    // construction.
    void Loaded() override;

private:
    // With these defaults a new timer starts running in its constructor, at one tick per second.
    bool FEnabled = true;
    unsigned FInterval = 1000;
    // Created in the constructor and deleted in the destructor, which nulls it first;
    // UpdateTimer() and Running() therefore check for null.
    QTimer *FTimer = nullptr;
    void UpdateTimer();
};

// Declared ahead because the item list below points back to the group that owns it.
class TRadioGroup;
class TRadioGroupStrings : public TStringList {
public:
    explicit TRadioGroupStrings(TRadioGroup *group) : FGroup(group) {}

protected:
    void Changed() override;

private:
    // Not owned. The group owns this list through FItems, so the pointer stays valid for the
    // list's whole life.
    TRadioGroup *FGroup;
};

// A group box with one radio button per item. ItemIndex from code checks that button and
// fires OnClick, as a click does.
class TRadioGroup : public TGroupBox {
public:
    explicit TRadioGroup(TComponent *AOwner);
    ~TRadioGroup() override;
    TStrings *GetItems() const { return FItems.get(); }
    void SetItems(TStrings *v) { FItems->Assign(v); }
    int GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int v);
    int GetColumns() const { return FColumns; }
    void SetColumns(int v);
    VCL_PROPERTY(TRadioGroup, TStrings *, Items);
    VCL_PROPERTY(TRadioGroup, int, ItemIndex);
    VCL_PROPERTY(TRadioGroup, int, Columns);
    // Returns null for an index outside the buttons.
    TRadioButton *Buttons(int i) const;
    // Public so that TRadioGroupStrings can call it after an edit; it drops a selection past the
    // end and rebuilds the buttons.
    void ItemsChanged();
    void Resized() override;

private:
    std::unique_ptr<TRadioGroupStrings> FItems;
    // One button per item, in item order, once RebuildButtons() has run. Each is created with the
    // group as its owner and parent, so these pointers do not own.
    std::vector<TRadioButton *> FButtons;
    // -1 means no button is checked.
    int FItemIndex = -1;
    int FColumns = 1;
    // Set while code changes check marks, so the buttons' OnClick neither moves FItemIndex nor
    // fires the group's click.
    bool FUpdating = false;
    void RebuildButtons();
    void ArrangeButtons();
};
