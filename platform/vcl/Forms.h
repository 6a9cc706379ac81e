#pragma once
// Forms, frames, the application object and the screen.
#include "platform/vcl/Controls.h"

#include <exception>

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject *Sender, TCloseAction &Action)>;
using TCloseQueryEvent = std::function<void(TObject *Sender, bool &CanClose)>;
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;

// A top-level window. It owns a window handle (HWND) from construction on, so window
// messages posted to Handle from any thread reach WndProc on the main thread, in order.
//
// Build the components in the constructor: no event fires there. The form's building
// ends with AfterConstruction (Application->CreateForm and NewForm call it), which runs
// Loaded on every component and then OnCreate with events live.
class TCustomForm : public TWinControl, public IMessageTarget {
public:
    explicit TCustomForm(TComponent *AOwner);
    ~TCustomForm() override;

    void AfterConstruction();
    bool Constructed() const { return FConstructed; }
    void BeforeDestruction() override;

    HWND GetHandle() const { return FHandle; }
    VCL_READONLY(TCustomForm, HWND, Handle);
    LRESULT HandleWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void SetText(const String &v) override;
    void SetVisible(bool v) override;
    void SetEnabled(bool v) override;
    void SetColor(TColor v) override;
    // The title the desktop shows for the window (task bar, window switcher):
    // the caption, else the application's title. FindWindowA goes by the
    // caption alone. A form with a title of its own elsewhere overrides it and
    // calls DesktopTitleChanged when that changes.
    virtual String DesktopTitle() const;
    void DesktopTitleChanged();
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    TBorderIcons GetBorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(const TBorderIcons &v);
    TFormStyle GetFormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle v);
    TPosition GetPosition() const { return FPosition; }
    void SetPosition(TPosition v);
    TWindowState GetWindowState() const { return FWindowState; }
    void SetWindowState(TWindowState v);
    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v) { FModalResult = v; }
    bool GetKeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool v) { FKeyPreview = v; }
    bool GetActive() const { return FActive; }
    TWinControl *GetActiveControl() const;
    void SetActiveControl(TWinControl *c);
    TCanvas *GetCanvas() const { return FCanvas.get(); }
    VCL_PROPERTY(TCustomForm, TBorderStyle, BorderStyle);
    VCL_PROPERTY(TCustomForm, TBorderIcons, BorderIcons);
    VCL_PROPERTY(TCustomForm, TFormStyle, FormStyle);
    VCL_PROPERTY(TCustomForm, TPosition, Position);
    VCL_PROPERTY(TCustomForm, TWindowState, WindowState);
    VCL_PROPERTY(TCustomForm, TModalResult, ModalResult);
    VCL_PROPERTY(TCustomForm, bool, KeyPreview);
    VCL_READONLY(TCustomForm, bool, Active);
    VCL_PROPERTY(TCustomForm, TWinControl *, ActiveControl);
    VCL_READONLY(TCustomForm, TCanvas *, Canvas);

    void Show();
    void Hide() { SetVisible(false); }
    // Asks OnCloseQuery, then OnClose decides: hide (default), free, minimise or nothing.
    // A modal form gets mrCancel instead; closing the application's main form ends it.
    void Close();
    bool CloseQuery();
    // Shows the form and runs a nested loop until ModalResult is set; the other forms
    // are disabled meanwhile and restored on every way out. Application->Terminate ends
    // it as mrCancel. Timers and posted messages keep being served.
    int ShowModal();
    bool IsModal() const { return FModal; }
    // Destroys the form once the current event is done.
    void Release();
    void BringToFront() override;
    void SetFocus() override;

    // Keys. Tab and Shift+Tab walk the tab stops that can take the focus (a
    // group of radio buttons is one stop); a window shown puts the focus on
    // ActiveControl, else as SelectFirst does in its FocusScope. Enter and Escape that the
    // focused control leaves go to DialogKey: the focused button presses
    // itself on Enter, else a Default button takes Enter and a Cancel button
    // Escape, those nearest the focus first; a dialog without a Cancel button
    // closes on Escape.
    std::vector<TControl *> TabStops() const;
    // Focuses the next or previous stop after `current` (the focused control
    // when null); false when the window has none.
    bool SelectNext(TControl *current, bool forward);
    // Where a window or a page opens with the focus: inside `within` (the
    // whole window when null) that has a field, its first stop in reading
    // order (the field, or a button read before it); else the window's
    // Default button, else its first other stop; never a Cancel button or
    // a control that says NeverFirstFocus, where Enter would throw away what
    // the window holds, nor a control that only shows (a read-only line).
    // With none of them
    // the window itself takes the focus and the result is false.
    bool SelectFirst(TWinControl *within = nullptr);
    // The part of the window that opens with the focus when it shows (the
    // page in front of a paged window); null: the whole window.
    virtual TWinControl *FocusScope() const { return nullptr; }
    // The controls of the walk after `control` (or the one holding it), in
    // tab order round the window: where its focus goes on when it goes.
    std::vector<TControl *> ControlsAfter(const TControl *control) const;
    // The focus of `gone`, which hid or was disabled while it had it, goes
    // on: back to it when it takes the focus again, else to its FocusHeir,
    // else to a stop shown in its place (the other face of a switch), else
    // to the first of `after` that is a stop and acts (no Cancel button, no
    // NeverFirstFocus control, none that only shows); else where the window
    // opens.
    void HandFocusOn(TControl *gone, const std::vector<TControl *> &after);
    // Focuses a control as the keyboard does, its focus mark drawn.
    void FocusByKey(TControl *control);
    // The window itself takes its focus, off every control, without coming
    // to the front: where a control about to go leaves it when what the
    // window draws next is not what the user had chosen.
    void FocusOnNoControl();
    // The default button's look goes where Enter presses: to the focused
    // push button, else to the window's Default buttons, none where the
    // focused control takes Enter itself. Run as the focus moves.
    void UpdateDefaultLook();
    // The control of this window that has the keyboard focus, or null (also
    // when the window itself has it).
    TControl *FocusedControl() const;
    bool DialogKey(TControl *focused, WORD key);
    // A key the window acts on wherever the focus is in it, before the
    // focused control sees it (Ctrl+Tab turning a window's pages); true when
    // it took the key.
    virtual bool ShortCut(WORD Key, TShiftState Shift) { return false; }
    // The window whose action opened this one modally: the innermost other
    // modal window, else the window active when it opened; null when none
    // was shown. Valid while this window is shown modally.
    TCustomForm *ModalOpener() const { return FModalOpener; }
    // Shown modally or with a dialog's border: Escape closes it.
    bool IsDialog() const { return FModal || FBorderStyle == bsDialog; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;

    // Binding entry points.
    void UserClose();
    void ActiveChanged(bool active);
    void PaintWith(QPainter *painter);
    void UserWindowStateChanged(TWindowState state);
    bool KeyPress(char &Key) override;
    bool KeyDown(WORD &Key, TShiftState Shift) override;
    // WM_CLOSE closes the form.
    void DefaultHandler(TMessage &Message) override;
    // Region applied with SetWindowRgn; the rectangles stay readable for tests.
    void ApplyRegion(const std::vector<RECT> *rects);
    const std::vector<RECT> &RegionRects() const
    {
        const_cast<TCustomForm *>(this)->RegionNeeded();
        return FRegionRects;
    }
    bool HasRegion() const
    {
        const_cast<TCustomForm *>(this)->RegionNeeded();
        return FHasRegion;
    }
    // Window style bits as GetWindowLongA(GWL_STYLE) reports them.
    LONG StyleBits() const { return FStyleBits; }
    void SetStyleBits(LONG bits);
    // Without a sizing border the user cannot resize the window: the desktop
    // is told its one size, and a tiling desktop floats it.
    bool FixedSize() const;
    // The window this one was shown over and that the desktop keeps it with
    // (its opener, or what it blocks as a modal one); null for a window that
    // stands alone.
    TCustomForm *ShownOver() const;
    // A window of this process that is not one of the class library's (a
    // player's X11 window, by its id) to keep this one over while it is
    // shown: opened over it, or brought over it at once when shown already.
    // Forgotten when the form hides; 0 forgets it now.
    void KeepOverNativeWindow(unsigned long window);
    unsigned long NativeWindowKeptOver() const { return FKeptOverNative; }
    // The form that owns a handle, or null.
    static TCustomForm *FromHandle(HWND hWnd);
    // From a press of the pointer's left button on the form: where the
    // desktop places windows itself (Wayland), it moves the window with the
    // pointer from here on, and true; false where the program moves it.
    bool MoveWithPointer();

protected:
    // Just before the form is shown, and when Show is called on a form that is
    // shown already (it may have been moved): where a form that keeps itself in
    // sight corrects its place.
    virtual void PlaceOnShow() {}
    // A form whose region is worked out when first needed (its widget is made or
    // the region is read) applies it here.
    virtual void RegionNeeded() {}
    // A window the desktop keeps on its own, never with the window it was
    // shown over: the application's main form, and the program's main window.
    virtual bool StandsAlone() const;
    virtual void DoCreate();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction &Action);
    virtual void DoDestroy();
    virtual void Paint();
    QWidget *CreateWidget() override;
    void WidgetCreated() override;
    void PushVisible() override;

private:
    HWND FHandle = nullptr;
    bool FConstructed = false;
    bool FModal = false;
    bool FActive = false;
    bool FPositioned = false;
    bool FKeyPreview = false;
    TBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TFormStyle FFormStyle = fsNormal;
    TPosition FPosition = poDesigned;
    TWindowState FWindowState = wsNormal;
    TModalResult FModalResult = mrNone;
    TWinControl *FActiveControl = nullptr;
    TCustomForm *FModalOpener = nullptr;
    // This window, active, hid: a window shown after it and still there
    // takes the keyboard, else its opener, else the main form (no window
    // manager need be there to hand it over).
    void GiveKeyboardBack();
    // The window in front when this one was shown.
    TCustomForm *FOpener = nullptr;
    std::shared_ptr<bool> FOpenerAlive;
    // Forms shown later have higher numbers.
    unsigned long FShowSerial = 0;
    unsigned long FKeptOverNative = 0;
    std::unique_ptr<TCanvas> FCanvas;
    std::vector<RECT> FRegionRects;
    bool FHasRegion = false;
    LONG FStyleBits = 0;
    std::shared_ptr<bool> FAlive;
    friend class TKeyPress;
    void ApplyPosition();
    void FocusOnShow();
    void PushWindowFlags();
    void CloseModal();
    void UpdateStyleFromBorder();
};

class TForm : public TCustomForm {
public:
    explicit TForm(TComponent *AOwner) : TCustomForm(AOwner) {}
};

// The window in front: the one last brought there while it is shown, else
// the active one; null when none is. A dialog of the platform's own opens
// over it.
TCustomForm *FormInFront();

// A press by key of the focused push button or picture (Enter on it, Space
// let go on it) leaves the focus on it while it stays shown and enabled: what
// the press did
// elsewhere in its window (a list it refilled, a button it enabled) does not
// take the focus away, where the next key would act on something else. A
// control the press brought into view (the page it turned to, the other face
// of a switch) may take it, and so may a window that asked the user
// something meanwhile (a message about a field, which then has the focus).
// Made before the press; it looks once a focus that went is handed on.
class TKeyPress {
public:
    explicit TKeyPress(TControl *pressed);
    ~TKeyPress();
    TKeyPress(const TKeyPress &) = delete;
    TKeyPress &operator=(const TKeyPress &) = delete;

private:
    TCustomForm *FForm = nullptr;
    std::shared_ptr<bool> FAlive;
    TControl *FPressed = nullptr;
    // Compared with, never followed: the press may free them.
    std::vector<const TControl *> FShown;
    unsigned FModalRuns = 0;
};

// Creates a form and ends its building (OnCreate), as the class library's constructor does.
template <class T, class... A>
T *NewForm(A &&...args)
{
    T *form = new T(std::forward<A>(args)...);
    form->AfterConstruction();
    return form;
}

// A page of controls placed on a form or another control.
class TFrame : public TWinControl {
public:
    explicit TFrame(TComponent *AOwner);

    // Shapes the frame's background: it fills only the rectangles (in the
    // frame's coordinates) and shows what lies under it elsewhere; null fills
    // all of it. The rectangles stay readable for tests.
    void ApplyRegion(const std::vector<RECT> *rects);
    const std::vector<RECT> &RegionRects() const { return FRegionRects; }
    bool HasRegion() const { return FHasRegion; }

    // A page is walked through, never stopped on.
    bool IsTabStop() const override { return false; }

protected:
    QWidget *CreateWidget() override;
    void WidgetCreated() override;

private:
    std::vector<RECT> FRegionRects;
    bool FHasRegion = false;
};
using TCustomFrame = TFrame;

using TExceptionEvent = std::function<void(TObject *Sender, const std::exception &E)>;

class TApplication : public TComponent, public IMessageTarget {
public:
    TApplication();
    ~TApplication() override;

    // Makes the Qt application (when there is none) and installs the message waker.
    void Initialize();
    // Creates a form: `Reference` is set before the form's OnCreate runs; the first form
    // created becomes MainForm. An exception from OnCreate is shown and creation goes on.
    template <class T>
    void CreateForm(T *&Reference)
    {
        Initialize();
        Reference = new T(this);
        try {
            Reference->AfterConstruction();
        } catch (...) {
            HandleException(Reference);
        }
        if (!FMainForm)
            FMainForm = Reference;
    }
    // Shows MainForm (when ShowMainForm) and runs the event loop until Terminate.
    void Run();
    void Terminate();
    bool GetTerminated() const { return FTerminated; }
    VCL_READONLY(TApplication, bool, Terminated);
    // Serves the pending events and posted messages, then returns.
    void ProcessMessages();
    // Waits for at least one event and serves it.
    void HandleMessage();
    void Minimize();
    void Restore();
    void BringToFront();
    // Destroys the forms CreateForm made (the last first, each after its OnDestroy) and
    // starts over: no main form, not terminated. Runs at exit; tests call it between cases.
    void DestroyForms();

    String GetTitle() const { return FTitle; }
    void SetTitle(const String &v);
    // The program's icon: every window without one of its own shows it.
    TIcon *GetIcon() const { return FIcon.get(); }
    void SetIcon(TIcon *icon) { FIcon->Assign(icon); }
    VCL_PROPERTY(TApplication, TIcon *, Icon);
    bool GetShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool v) { FShowMainForm = v; }
    bool GetMainFormOnTaskBar() const { return FMainFormOnTaskBar; }
    void SetMainFormOnTaskBar(bool v) { FMainFormOnTaskBar = v; }
    TCustomForm *GetMainForm() const { return FMainForm; }
    HWND GetHandle() const;
    String GetExeName() const;
    bool GetActive() const;
    VCL_PROPERTY(TApplication, String, Title);
    VCL_PROPERTY(TApplication, bool, ShowMainForm);
    VCL_PROPERTY(TApplication, bool, MainFormOnTaskBar);
    VCL_READONLY(TApplication, TCustomForm *, MainForm);
    VCL_READONLY(TApplication, HWND, Handle);
    VCL_READONLY(TApplication, String, ExeName);
    VCL_READONLY(TApplication, bool, Active);

    // Call from a catch block: OnException when assigned, else ShowException.
    void HandleException(TObject *Sender);
    // The standard error message: to standard error and an error box that does not block.
    void ShowException(const std::exception &E);
    // A modal message box (MB_* flags); returns IDOK, IDCANCEL, ...
    int MessageBox(const String &text, const String &caption, UINT flags = 0);
    LRESULT HandleWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    TExceptionEvent OnException;
    TNotifyEvent OnMinimize;
    TNotifyEvent OnRestore;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

    int ModalLevel() const { return FModalLevel; }
    void EnterModal()
    {
        ++FModalLevel;
        NoteModalRun();
    }
    void LeaveModal() { --FModalLevel; }
    // Counts the windows and boxes shown modally so far: whether one asked
    // the user something while a key was acting.
    unsigned ModalRuns() const { return FModalRuns; }
    void NoteModalRun() { ++FModalRuns; }

private:
    String FTitle;
    std::unique_ptr<TIcon> FIcon;
    bool FTerminated = false;
    bool FShowMainForm = true;
    bool FMainFormOnTaskBar = false;
    bool FRunning = false;
    bool FMinimized = false;
    int FModalLevel = 0;
    unsigned FModalRuns = 0;
    TCustomForm *FMainForm = nullptr;
    mutable HWND FHandle = nullptr;
    void WakeLoop();
};
extern TApplication *const Application;

class TScreen : public TComponent {
public:
    TScreen() : TComponent(nullptr) {}
    int GetWidth() const;
    int GetHeight() const;
    TRect GetWorkAreaRect() const;
    TRect GetDesktopRect() const;
    int GetWorkAreaLeft() const { return GetWorkAreaRect().Left; }
    int GetWorkAreaTop() const { return GetWorkAreaRect().Top; }
    int GetWorkAreaWidth() const { return GetWorkAreaRect().Width(); }
    int GetWorkAreaHeight() const { return GetWorkAreaRect().Height(); }
    int GetDesktopLeft() const { return GetDesktopRect().Left; }
    int GetDesktopTop() const { return GetDesktopRect().Top; }
    int GetDesktopWidth() const { return GetDesktopRect().Width(); }
    int GetDesktopHeight() const { return GetDesktopRect().Height(); }
    int GetPixelsPerInch() const { return 96; }
    int GetFormCount() const;
    TCustomForm *GetForms(int i) const;
    TCustomForm *GetActiveForm() const;
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor c);
    VCL_READONLY(TScreen, int, Width);
    VCL_READONLY(TScreen, int, Height);
    VCL_READONLY(TScreen, TRect, WorkAreaRect);
    VCL_READONLY(TScreen, TRect, DesktopRect);
    VCL_READONLY(TScreen, int, WorkAreaLeft);
    VCL_READONLY(TScreen, int, WorkAreaTop);
    VCL_READONLY(TScreen, int, WorkAreaWidth);
    VCL_READONLY(TScreen, int, WorkAreaHeight);
    VCL_READONLY(TScreen, int, DesktopLeft);
    VCL_READONLY(TScreen, int, DesktopTop);
    VCL_READONLY(TScreen, int, DesktopWidth);
    VCL_READONLY(TScreen, int, DesktopHeight);
    VCL_READONLY(TScreen, int, PixelsPerInch);
    VCL_READONLY(TScreen, int, FormCount);
    VCL_INDEXED_READONLY(TScreen, int, TCustomForm *, Forms);
    VCL_READONLY(TScreen, TCustomForm *, ActiveForm);
    VCL_PROPERTY(TScreen, TCursor, Cursor);

private:
    TCursor FCursor = crDefault;
};
extern TScreen *const Screen;

// Message box flags and answers (MessageBox and MessageBoxA).
constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
               MB_RETRYCANCEL = 0x5, MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10,
               MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40,
               MB_ICONINFORMATION = 0x40, MB_DEFBUTTON2 = 0x100, MB_TOPMOST = 0x40000, MB_SETFOREGROUND = 0x10000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;
