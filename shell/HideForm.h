#pragma once
// The empty form created first, so the application takes it as its main form.
// It is never shown; the visible main window is TFormMain.
#include "platform/vcl/Forms.h"

class TFormHide : public TForm {
public:
    explicit TFormHide(TComponent *AOwner);

protected:
    // It carries the configuration title too, so a second instance's wake-up
    // may find it first; the wake-up is meant for the main window.
    void Dispatch(TMessage &Message) override;
};

extern TFormHide *FormHide;
