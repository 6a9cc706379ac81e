#pragma once
#include <functional>
// What the class layer asks of the Qt binding. Only vcl types and forward-declared
// Qt types appear here; the definitions live in platform/vcl/qt/.
#include "platform/vcl/Vcl.h"

class QWidget;
class QTimer;

namespace vclqt {

// Application and loop.
void EnsureApplication();
void InstallWaker();
void ExecLoop();
void QuitLoop();
void ProcessEvents();
void WaitAndProcessEvents();
void PostWake();
// Runs fn on the main thread once the events queued now are handled; at
// once where no application exists.
void RunWhenIdle(std::function<void()> fn);
void ShowErrorBox(const String &text, const String &caption);
int ModalMessageBox(const String &text, const String &caption, TMsgDlgType type, TMsgDlgButtons buttons);
TRect ScreenRect();
TRect WorkAreaRect();
TPoint CursorPos();
void SetCursorPos(const TPoint &p);
void SetOverrideCursor(TCursor cursor);
bool ApplicationActive();
TCustomForm *ActiveForm();
bool IsHeadless();

// Controls.
void SetWidgetParent(TControl *control, TWinControl *parent);
void PushBounds(TControl *control);
void PushVisible(TControl *control);
void PushEnabled(TControl *control);
void PushFont(TControl *control);
void PushColor(TControl *control, bool transparent);
void PushHint(TControl *control);
void PushCursor(TControl *control);
void PushName(TControl *control);
void DestroyWidget(QWidget *widget);
// The widget stops calling into its control: from here on the control is
// being torn down, and hiding its children must not reach it.
void DetachWidget(QWidget *widget);
void RaiseWidget(TControl *control);
void LowerWidget(TControl *control);
void RepaintWidget(TControl *control, bool now);
TPoint MapToGlobal(const TControl *control, const TPoint &p);
TPoint MapFromGlobal(const TControl *control, const TPoint &p);
// Whether the user's last input was a key (not a mouse button): a focus
// given meanwhile shows its mark at once, as one moved by Tab. A test
// starting afresh sets it back.
void NoteInputByKey(bool byKey);
bool InputByKey();
// Focuses the control's widget; by a key (Tab), the window then draws focus marks.
void FocusWidget(TControl *control, bool byKey);
// The control is about to hide or be disabled: when its window's focus is on
// it or inside it, the window holds the focus until the control is back
// (FocusReturning) before the user's next key or click, else until it is
// handed on (TCustomForm::HandFocusOn) by SettleFocus.
void FocusLeaving(TControl *control);
void FocusReturning(TControl *control);
// Hands on every focus that left its control and has not come back: at the
// end of each key and click, and once the events queued meanwhile have run.
void SettleFocus();
bool WidgetHasFocus(const TControl *control);
// The control whose widget has the form's focus (also while the form is not active).
TControl *FocusedControl(const TCustomForm *form);
// Lets a graphic control that is a tab stop take the focus.
void PushTabStop(TControl *control);
bool WidgetShowing(const TControl *control);

// Forms and frames.
QWidget *NewFormWidget(TCustomForm *form);
QWidget *NewFrameWidget(TFrame *frame);
void PushFormFlags(TCustomForm *form);
void PushFormTitle(TCustomForm *form);
void PushApplicationIcon(const TIcon *icon);
void ShowFormWidget(TCustomForm *form, bool show);
void ActivateForm(TCustomForm *form);
void PushWindowState(TCustomForm *form);
// Shapes the window to the rectangles; where the platform cannot shape a
// window, its outside is drawn see-through instead.
void ApplyMask(TCustomForm *form, const std::vector<RECT> *rects);
// The window is kept with the one it is shown over (ShownOver, or the
// native window it is kept over), so the desktop places and stacks it with
// that one. Before it shows; on one shown, for a native window to keep it
// over, which it is brought over at once.
void PushShownOver(TCustomForm *form);
// The desktop moves the form's window with the pointer (see
// TCustomForm::MoveWithPointer).
bool MoveWithPointer(TCustomForm *form);
// A shaped frame fills only its region; the rest shows what lies under it.
void PushFrameRegion(TFrame *frame);
void DeferAfterConstruction(TCustomForm *form, std::shared_ptr<bool> alive);
void DeferRelease(TCustomForm *form, std::shared_ptr<bool> alive);
void SetWidgetEnabledOnly(TCustomForm *form, bool enabled);
bool WidgetEnabled(const TCustomForm *form);

// Standard controls.
QWidget *NewLabel(TLabel *label);
void PushLabel(TLabel *label);
TPoint LabelTextSize(const TLabel *label);
QWidget *NewButton(TButton *button);
void PushButton(TButton *button);
QWidget *NewEdit(TEdit *edit);
void PushEdit(TEdit *edit);
int EditSelStart(const TEdit *edit);
int EditSelLength(const TEdit *edit);
void EditSetSel(TEdit *edit, int start, int length);
void ShowFieldBalloon(TWinControl *field, const String &text);
String FieldBalloonText(const TWinControl *field);
QWidget *NewMemo(TMemo *memo);
void PushMemo(TMemo *memo);
QWidget *NewCheckBox(TCheckBox *box);
void PushCheckBox(TCheckBox *box);
QWidget *NewRadioButton(TRadioButton *button);
void PushRadioButton(TRadioButton *button);
QWidget *NewComboBox(TComboBox *combo);
void PushComboItems(TComboBox *combo);
void PushComboIndex(TComboBox *combo);
void PushComboOptions(TComboBox *combo);
bool ComboDroppedDown(const TComboBox *combo);
QWidget *NewGroupBox(TGroupBox *box);
void PushGroupBox(TGroupBox *box);
QWidget *NewListBox(TListBox *list);
void PushListBox(TListBox *list);

// Images, panels, timers.
QWidget *NewImage(TImage *image);
QWidget *NewPaintBox(TPaintBox *box);
QWidget *NewPanel(TPanel *panel);
void PushPanel(TPanel *panel);
QWidget *NewBevel(TBevel *bevel);
QTimer *NewTimer(TTimer *timer);
void StartTimer(QTimer *timer, unsigned interval);
void StopTimer(QTimer *timer);
bool TimerActive(const QTimer *timer);
void DeleteTimer(QTimer *timer);
void PushTimerName(QTimer *timer, const String &name);

// List views, track bars, progress bars.
QWidget *NewListView(TListView *view);
void ListViewPushAll(TListView *view);
void ListViewPushItem(TListView *view, TListItem *item);
void ListViewPushSelection(TListView *view, TListItem *item);
void ListViewPushOrder(TListView *view);
void ListViewPushColumns(TListView *view);
void ListViewPushOptions(TListView *view);
void ListViewMakeVisible(TListView *view, TListItem *item);
TListItem *ListViewItemAt(const TListView *view, int x, int y);
TListItem *ListViewTopItem(const TListView *view);
TRect ListViewItemRect(const TListView *view, TListItem *item);
QWidget *NewTrackBar(TTrackBar *bar);
void PushTrackBar(TTrackBar *bar);
QWidget *NewProgressBar(TProgressBar *bar);
void PushProgressBar(TProgressBar *bar);

// Menus and dialogs.
TMenuItem *ExecPopupMenu(TPopupMenu *menu, int x, int y);
// Closes the menu's window while ExecPopupMenu shows it (the menu is going);
// nothing is chosen then.
void ClosePopupMenu(TPopupMenu *menu);
bool ExecFileDialog(TOpenDialog *dialog);

// Pictures.
bool DecodeWithQt(const uint8_t *data, size_t size, const char *format, TPixelBuffer &out);
// The size of the (first) picture from its header.
bool SizeWithQt(const uint8_t *data, size_t size, const char *format, int &width, int &height);
bool EncodeWithQt(const TPixelBuffer &pixels, const String &fileName, const char *format);
bool ReadResource(const String &path, std::vector<uint8_t> &out);
bool ResourceView(const String &path, const uint8_t *&data, size_t &size);

// Tray.
bool SystemTrayAvailable();

} // namespace vclqt
