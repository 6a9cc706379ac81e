/*
 * Turns pointer and key events on a panel into messages posted to the window in m_hPostHandle. The
 * pointer button, move and key handlers first ask CanPost, so an event without a target is logged
 * and dropped. m_bGeneric chooses between two message sets: the generic one carries panel
 * positions and virtual-key codes, the HID one carries movement since the last position. That
 * position is shared state, written by FormMouseMove and reset by FormMouseEnter.
 */
#include "display/WDPUIBCForm.h"

#include "core/DebugLog.h"
#include "display/WiFiDisplayMessages.h"
#include "ui/BaseForm.h"

TWDPUIBCControlPanelForm *WDPUIBCControlPanelForm = nullptr;

TWDPUIBCControlPanelForm::TWDPUIBCControlPanelForm(TComponent *AOwner) : TForm(AOwner)
{
    Name = "WDPUIBCControlPanelForm";
    Caption = "UIBC Control Panel";
    Font->Name = "Tahoma";
    ClientWidth = 480;
    ClientHeight = 270;
    // The form gets key events before any focused control does, so its key handlers see them
    // first.
    KeyPreview = true;
    OnMouseMove = Method(this, &TWDPUIBCControlPanelForm::FormMouseMove);
    OnMouseDown = Method(this, &TWDPUIBCControlPanelForm::FormMouseDown);
    OnMouseUp = Method(this, &TWDPUIBCControlPanelForm::FormMouseUp);
    OnKeyDown = Method(this, &TWDPUIBCControlPanelForm::FormKeyDown);
    OnKeyUp = Method(this, &TWDPUIBCControlPanelForm::FormKeyUp);
    OnMouseEnter = Method(this, &TWDPUIBCControlPanelForm::FormMouseEnter);
}

TWDPUIBCControlPanelForm::~TWDPUIBCControlPanelForm()
{
    ForgetInstance(WDPUIBCControlPanelForm, this);
}

bool TWDPUIBCControlPanelForm::CanPost(const char *handler) const
{
    if (m_hPostHandle)
        return true;
    DebugLog(1, "[QnUI][WDP][%s] m_hPostHandle=NULL error\n", handler);
    return false;
}

void TWDPUIBCControlPanelForm::Post(UINT msg, WPARAM wParam, LPARAM lParam) const
{
    // Queued without waiting for the receiver, so the handlers return at once and the result of
    // the message is not known here.
    PostMessageA(m_hPostHandle, msg, wParam, lParam);
}

void TWDPUIBCControlPanelForm::FormMouseMove(TObject *, TShiftState, int X, int Y)
{
    if (!CanPost("FormMouseMove"))
        return;
    if (m_bGeneric)
        Post(MSG_UIBC_GENERIC_MOUSE_MOVE, static_cast<WPARAM>(X), static_cast<LPARAM>(Y));
    else
        Post(MSG_UIBC_HID_MOUSE_MOVE, static_cast<WPARAM>(static_cast<intptr_t>(X - m_iLastXLocation)),
             static_cast<LPARAM>(Y - m_iLastYLocation));
    // Recorded in both modes, so a switch to HID continues from the current place. A HID move from
    // (50, 20) to (47, 26) posts -3 and 6; the cast through intptr_t carries the sign into the
    // wider WPARAM.
    m_iLastXLocation = X;
    m_iLastYLocation = Y;
}

void TWDPUIBCControlPanelForm::FormMouseDown(TObject *, TMouseButton Button, TShiftState, int X, int Y)
{
    if (!CanPost("FormMouseDown"))
        return;
    // HID button messages carry no position, and a middle button posts nothing.
    if (!m_bGeneric) {
        if (Button == mbLeft)
            Post(MSG_UIBC_HID_LEFT_BUTTON, 0, 0);
        else if (Button == mbRight)
            Post(MSG_UIBC_HID_RIGHT_BUTTON, 0, 0);
        return;
    }
    if (Button != mbLeft)
        return;
    // Here one click has three meanings, each with the panel position; a mode outside the three
    // posts nothing.
    switch (m_iZoomMode) {
    case kZoomIn: Post(MSG_UIBC_ZOOM_IN, static_cast<WPARAM>(X), static_cast<LPARAM>(Y)); break;
    case kZoomOut: Post(MSG_UIBC_ZOOM_OUT, static_cast<WPARAM>(X), static_cast<LPARAM>(Y)); break;
    case kPress: Post(MSG_UIBC_GENERIC_MOUSE_DOWN, static_cast<WPARAM>(X), static_cast<LPARAM>(Y)); break;
    default: break;
    }
}

void TWDPUIBCControlPanelForm::FormMouseUp(TObject *, TMouseButton, TShiftState, int X, int Y)
{
    if (!CanPost("FormMouseUp"))
        return;
    // A HID back channel reports buttons with the pointer reports; a release
    // is a report with no button.
    if (m_bGeneric)
        Post(MSG_UIBC_GENERIC_MOUSE_UP, static_cast<WPARAM>(X), static_cast<LPARAM>(Y));
    else
        Post(MSG_UIBC_HID_MOUSE_MOVE, 0, 0);
}

void TWDPUIBCControlPanelForm::FormKeyDown(TObject *, WORD &Key, TShiftState Shift)
{
    if (!CanPost("FormKeyDown"))
        return;
    const bool shift = Shift.Contains(ssShift);
    if (m_bGeneric) {
        if (shift)
            Post(MSG_UIBC_GENERIC_KEY_DOWN, kVkShift, Key);
        else
            Post(MSG_UIBC_GENERIC_KEY_DOWN, Key, 0);
    } else if (shift) {
        // Shift travels as the flag in wParam, so the Shift key itself goes out as key 0. Shift
        // with A posts 1 and 65, A alone posts 0 and 65.
        Post(MSG_UIBC_HID_KEY, 1, Key == kVkShift ? 0 : Key);
    } else {
        Post(MSG_UIBC_HID_KEY, 0, Key);
    }
}

void TWDPUIBCControlPanelForm::FormKeyUp(TObject *, WORD &Key, TShiftState Shift)
{
    if (!CanPost("FormKeyUp"))
        return;
    // A HID release is a report with key 0 that still tells whether Shift is held; it does not
    // name the key let go.
    if (m_bGeneric)
        Post(MSG_UIBC_GENERIC_KEY_UP, Key, 0);
    else
        Post(MSG_UIBC_HID_KEY, Shift.Contains(ssShift) ? 1 : 0, 0);
}

void TWDPUIBCControlPanelForm::FormMouseEnter(TObject *)
{
    // The first HID move after entry is therefore counted from the panel's top left corner:
    // entering at (100, 40) posts 100 and 40.
    m_iLastXLocation = 0;
    m_iLastYLocation = 0;
}
