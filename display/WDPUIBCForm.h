#pragma once
// The input panel of a Wi-Fi Display sink session: a quarter-size stand-in
// for the source's screen. Pointer and key events on it are posted to the
// Wi-Fi Display window, which sends them to the source.
#include "platform/vcl/Forms.h"
#include "platform/win32/Window.h"

class TWDPUIBCControlPanelForm : public TForm {
public:
    // What a left click means in generic mode.
    static constexpr int kZoomIn = 0;
    static constexpr int kZoomOut = 1;
    static constexpr int kPress = 2;
    // The Shift key's virtual-key code.
    static constexpr int kVkShift = 16;

    explicit TWDPUIBCControlPanelForm(TComponent *AOwner);
    ~TWDPUIBCControlPanelForm() override;

    int m_iZoomMode = kPress;
    HWND m_hPostHandle = nullptr;
    BOOL m_bGeneric = TRUE;
    int m_iLastXLocation = 0;
    int m_iLastYLocation = 0;

    void FormMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void FormMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FormMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FormKeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
    void FormKeyUp(TObject *Sender, WORD &Key, TShiftState Shift);
    void FormMouseEnter(TObject *Sender);

private:
    bool CanPost(const char *handler) const;
    void Post(UINT msg, WPARAM wParam, LPARAM lParam) const;
};

extern TWDPUIBCControlPanelForm *WDPUIBCControlPanelForm;
