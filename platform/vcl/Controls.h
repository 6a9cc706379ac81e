#pragma once
// Controls: position, visibility, text, fonts, mouse and keys, parents and children.
//
// Each control owns one Qt widget, made with every other widget of its window when the
// window is first shown or a widget is first asked for (shown once it has a parent and is
// visible). State lives here; the widget mirrors it, so a window never shown costs no
// widgets. Events fire from this layer only:
// a setter changes the field, pushes it to the widget with Qt's signals blocked and then
// fires the class library's event; user input comes through the same setter.
#include "platform/vcl/Graphics.h"
#include "platform/win32/Window.h"

#include <vector>

class QWidget;
class TWinControl;
class TPopupMenu;
class TCustomForm;

// A window message in the form the class library hands to WndProc and Dispatch.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};
using TWMNoParams = TMessage;

// Notifications the class library sends to a control through its WndProc.
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 2;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 9;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
// Enter or Escape that the focused control left to its window: WParam is the key,
// LParam 1 for the focused control itself, 0 for the others asked after it. A control
// that acts on the key sets Result to 1 and the key goes no further.
constexpr UINT CM_DIALOGKEY = CM_BASE + 40;

// Mouse messages as Windows numbers them (also what a tray icon reports).
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag>;
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6, crSizeNS = -7,
                  crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
                  crHSplit = -14, crVSplit = -15, crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                  crSizeAll = -22;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
                       mrClose = 8, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14;

using TMouseEvent = std::function<void(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject *Sender, TShiftState Shift, int X, int Y)>;
using TKeyPressEvent = std::function<void(TObject *Sender, char &Key)>;
using TKeyEvent = std::function<void(TObject *Sender, WORD &Key, TShiftState Shift)>;

// Virtual key codes used with OnKeyDown.
constexpr WORD VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_LEFT = 0x25,
               VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_DELETE = 0x2E, VK_APPS = 0x5D, VK_F10 = 0x79;

class TControl : public TComponent {
public:
    explicit TControl(TComponent *AOwner);
    ~TControl() override;

    void SetName(const String &value) override;

    TWinControl *GetParent() const { return FParent; }
    virtual void SetParent(TWinControl *parent);
    int GetLeft() const { return FLeft; }
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    int GetTop() const { return FTop; }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    int GetWidth() const { return FWidth; }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    int GetHeight() const { return FHeight; }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
    virtual int GetClientWidth() const { return FWidth; }
    virtual void SetClientWidth(int v) { SetWidth(v); }
    virtual int GetClientHeight() const { return FHeight; }
    virtual void SetClientHeight(int v) { SetHeight(v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect GetBoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect &r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    TRect GetClientRect() const { return Rect(0, 0, GetClientWidth(), GetClientHeight()); }
    bool GetVisible() const { return FVisible; }
    virtual void SetVisible(bool v);
    bool GetEnabled() const { return FEnabled; }
    virtual void SetEnabled(bool v);
    String GetCaption() const { return FText; }
    void SetCaption(const String &v) { SetText(v); }
    virtual String GetText() const { return FText; }
    virtual void SetText(const String &v);
    String GetHint() const { return FHint; }
    void SetHint(const String &v);
    bool GetShowHint() const { return FShowHint; }
    void SetShowHint(bool v);
    bool GetParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool v);
    TColor GetColor() const { return FColor; }
    virtual void SetColor(TColor v);
    bool GetParentColor() const { return FParentColor; }
    void SetParentColor(bool v);
    TFont *GetFont() const { return FFont.get(); }
    void SetFont(TFont *f) { FFont->Assign(f); }
    bool GetParentFont() const { return FParentFont; }
    void SetParentFont(bool v);
    TAlign GetAlign() const { return FAlign; }
    void SetAlign(TAlign v);
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor v);
    TPopupMenu *GetPopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu *m);
    bool GetAutoSize() const { return FAutoSize; }
    virtual void SetAutoSize(bool v);
    // Tab walks the controls whose TabStop is set, parent by parent in TabOrder;
    // siblings without a TabOrder of their own go in reading order (rows from the
    // top, each from the left).
    bool GetTabStop() const { return FTabStop; }
    void SetTabStop(bool v);
    int GetTabOrder() const { return FTabOrder; }
    void SetTabOrder(int v) { FTabOrder = v; }

    VCL_PROPERTY(TControl, TWinControl *, Parent);
    VCL_PROPERTY(TControl, int, Left);
    VCL_PROPERTY(TControl, int, Top);
    VCL_PROPERTY(TControl, int, Width);
    VCL_PROPERTY(TControl, int, Height);
    VCL_PROPERTY(TControl, int, ClientWidth);
    VCL_PROPERTY(TControl, int, ClientHeight);
    VCL_PROPERTY(TControl, TRect, BoundsRect);
    VCL_READONLY(TControl, TRect, ClientRect);
    VCL_PROPERTY(TControl, bool, Visible);
    VCL_PROPERTY(TControl, bool, Enabled);
    VCL_PROPERTY(TControl, String, Caption);
    VCL_PROPERTY(TControl, String, Text);
    VCL_PROPERTY(TControl, String, Hint);
    VCL_PROPERTY(TControl, bool, ShowHint);
    VCL_PROPERTY(TControl, bool, ParentShowHint);
    VCL_PROPERTY(TControl, TColor, Color);
    VCL_PROPERTY(TControl, bool, ParentColor);
    VCL_PROPERTY(TControl, TFont *, Font);
    VCL_PROPERTY(TControl, bool, ParentFont);
    VCL_PROPERTY(TControl, TAlign, Align);
    VCL_PROPERTY(TControl, TCursor, Cursor);
    VCL_PROPERTY(TControl, TPopupMenu *, PopupMenu);
    VCL_PROPERTY(TControl, bool, AutoSize);
    VCL_PROPERTY(TControl, bool, TabStop);
    VCL_PROPERTY(TControl, int, TabOrder);

    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    virtual void BringToFront();
    virtual void SendToBack();
    void Invalidate();
    void Repaint();
    void Refresh() { Repaint(); }
    void Update() { Repaint(); }
    TPoint ClientToScreen(const TPoint &p) const;
    TPoint ScreenToClient(const TPoint &p) const;
    // True when this control and every parent are visible and the top window is shown.
    bool Showing() const;
    TCustomForm *GetParentForm() const;

    // Keyboard focus. Window controls take it; a graphic control (a picture)
    // when its TabStop is set and a click, a double click or its pop-up menu
    // does something: Space (on its release) and Enter then press it.
    virtual bool IsTabStop() const { return FTabStop && (OnClick || OnDblClick || FPopupMenu); }
    // Of a group that is one Tab stop (radio buttons, a row of tabs), Tab
    // stops on this one: the group's chosen one, else its first.
    virtual bool IsGroupEntry() const { return true; }
    // A control that only shows (a read-only line, a progress bar): never
    // where a window or page opens with the focus.
    virtual bool IsInert() const { return false; }
    // Enter on this control, focused, acts on it (a button, a picture that
    // acts, a list row's double click), not on the window's Default button.
    virtual bool TakesEnter() const;
    // What Enter and Space do on the focused control: what a double click
    // does where one acts (a picture that answers only a double click), else
    // what a click does.
    virtual void PressByKey();
    // Windows say which button is which: Enter presses a Default button,
    // Escape a Cancel button, and no window opens with the focus on a Cancel
    // button, where Enter would take its way.
    virtual bool IsDefaultButton() const { return false; }
    virtual bool IsCancelButton() const { return false; }
    // A control whose press ends or throws away what the user has (turns the
    // radio or a feature off, cuts a link or connects elsewhere, drops
    // connections, deletes, resets, cancels a running exchange, draws a new
    // PIN over the one shown) says so: no window or page opens with the
    // focus on it, and the focus of a control that went or acted is never
    // handed to it, where Enter would press it unasked.
    bool GetNeverFirstFocus() const { return FNeverFirstFocus; }
    void SetNeverFirstFocus(bool v) { FNeverFirstFocus = v; }
    VCL_PROPERTY(TControl, bool, NeverFirstFocus);
    // A press keeps the focus where it was. A control that hides or is
    // disabled while it has the focus (a drawing redrawn under a button)
    // takes it back as it shows again before the user's next key or click;
    // one gone for good hands it to its FocusHeir, a control of its kind
    // (the other of two buttons that turn a drawing each way), else to the
    // control shown in its place (the other face of a switch drawn as two
    // pictures), else its window hands it on in reading order
    // (TCustomForm::HandFocusOn).
    TControl *GetFocusHeir() const { return FFocusHeir; }
    void SetFocusHeir(TControl *heir);
    VCL_PROPERTY(TControl, TControl *, FocusHeir);
    // The Menu key and Shift+F10: the control's pop-up menu opens at its
    // focused part, as a right-click opens it at the pointer. False when the
    // control has no menu that opens by itself.
    bool PopupByKey();
    // Where a menu opened by key opens, in the control's coordinates: its
    // middle, or its focused item.
    virtual TPoint KeyPopupPoint() const;
    // This control and every parent are visible and enabled.
    bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();
    // Keys the control keeps for itself that would otherwise act on its window
    // (Enter in a multi-line edit).
    virtual bool WantsKey(WORD Key) const { return false; }
    // Key input (binding): returns false when the key was dropped.
    virtual bool KeyPress(char &Key) { return Key != 0; }
    virtual bool KeyDown(WORD &Key, TShiftState Shift);
    virtual bool KeyUp(WORD &Key, TShiftState Shift);
    virtual void DoEnter();
    virtual void DoExit();

    // Messages: Perform hands one straight to WndProc; WndProc passes it to Dispatch,
    // which a class overrides with one switch over its own message numbers and passes
    // the rest to the inherited Dispatch. Handlers registered by number run before
    // DefaultHandler.
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual void WndProc(TMessage &Message);
    virtual void Dispatch(TMessage &Message);
    virtual void DefaultHandler(TMessage &Message);
    void SetMessageHandler(UINT msg, std::function<void(TMessage &)> handler);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;
    // The control took or lost the keyboard focus (a picture too, when it takes it).
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // The widget, made with the widgets of the whole window when first asked for; used
    // by tests and tools that look at what is shown.
    QWidget *Widget() const;
    // The widget if it has been made: what the pushes of state go to.
    QWidget *ExistingWidget() const { return FWidget; }
    // Events are live once the owners have finished building.
    bool EventsLive() const { return !IsLoading() && !ComponentState().Contains(csDestroying); }

    // Input entry points (the binding calls these for the user's actions).
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseEnter();
    virtual void MouseLeave();
    void UserBoundsChanged(int left, int top, int width, int height);
    // The font, colour and hint the control shows after the parent rules.
    TFont *EffectiveFont() const;
    TColor EffectiveColor() const;
    bool EffectiveShowHint() const;
    virtual void ParentChanged() {}
    virtual void FontChanged();
    virtual void ColorChanged();
    virtual void HintChanged();
    virtual void Resized() {}

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void Loaded() override;
    // Makes this control's widget; every class with a face overrides it.
    virtual QWidget *CreateWidget() { return nullptr; }
    // Pushes the class's own state to a widget just made (bounds, font, colour,
    // text and the rest of TControl's are pushed already).
    virtual void WidgetCreated() {}
    // Makes the widgets of this control and its children that are missing; the
    // parent's widget exists.
    void RealizeWidgets();
    virtual void PushText();
    virtual void PushVisible();
    void PushBounds();
    void PushFont();
    void PushColor();
    virtual bool IsTransparent() const { return false; }
    // Answers a CM_DIALOGKEY as a button does: Enter presses it when it has the
    // focus and `focusPresses`, or when it is its window's default button
    // (`isDefault`); Escape when it is the cancel button (`isCancel`). True when
    // it was pressed: the key goes no further.
    bool PressOnDialogKey(TMessage &Message, bool focusPresses, bool isDefault, bool isCancel);
    // Default colour of this kind of control when ParentColor is off.
    TColor FColor = clBtnFace;
    String FText;
    bool FAutoSize = false;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    // Space is held down on this focused graphic control.
    bool FSpaceDown = false;

private:
    TWinControl *FParent = nullptr;
    QWidget *FWidget = nullptr;
    bool FVisible = true;
    bool FEnabled = true;
    String FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    bool FParentColor = false;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    TAlign FAlign = alNone;
    TCursor FCursor = crDefault;
    TPopupMenu *FPopupMenu = nullptr;
    bool FTabStop = false;
    bool FNeverFirstFocus = false;
    TControl *FFocusHeir = nullptr;
    int FTabOrder = -1;
    std::vector<std::pair<UINT, std::function<void(TMessage &)>>> FMessageHandlers;
    bool FInFontChange = false;
    friend class TWinControl;
};

// A control that can hold others and take the keyboard focus.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent *AOwner);
    ~TWinControl() override;

    int GetControlCount() const { return static_cast<int>(FControls.size()); }
    TControl *GetControls(int i) const;
    VCL_READONLY(TWinControl, int, ControlCount);
    VCL_INDEXED_READONLY(TWinControl, int, TControl *, Controls);
    bool IsTabStop() const override { return GetTabStop(); }
    bool ContainsControl(TControl *control) const;
    // Lays out the children that have an Align.
    void AlignControls();
    void InsertControl(TControl *control);
    void RemoveControl(TControl *control);
    // Moves a child to the top (end) or the bottom of the stacking order.
    void MoveControl(TControl *control, bool toEnd);
    // The widget children are placed in (the control's own widget unless a class says otherwise).
    virtual QWidget *ClientWidget() const { return Widget(); }

    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;

    // The focused control whose double-click acts on its item (a list's row)
    // does the same on Enter.
    void Dispatch(TMessage &Message) override;
    bool KeyPress(char &Key) override;
    bool KeyDown(WORD &Key, TShiftState Shift) override;
    bool KeyUp(WORD &Key, TShiftState Shift) override;
    // The controls Tab walks, containers before what they hold: the visible ones
    // not hidden behind a page or panel stacked over them, in tab order.
    void GetTabOrderList(std::vector<TControl *> &list) const;
    // The children in tab order.
    std::vector<TControl *> TabOrderedChildren() const;
    void FontChanged() override;
    void ColorChanged() override;
    void HintChanged() override;
    void Resized() override;

private:
    std::vector<TControl *> FControls;
    bool FAligning = false;
    friend class TControl;
};

using TGraphicControl = TControl;

// The pointer.
class TMouse {
public:
    TPoint GetCursorPos() const;
    void SetCursorPos(const TPoint &p);
    VCL_PROPERTY(TMouse, TPoint, CursorPos);
};
extern TMouse *const Mouse;

// Top control of a chain of parents as a form, or null.
TCustomForm *GetParentForm(const TControl *control);

// Reading order: rows from the top, each from the left. A control joins the
// row when its middle lies above the bottom of every control in it, so one
// tall control beside a column does not make the column one row.
void SortByReadingOrder(std::vector<TControl *> &controls);
