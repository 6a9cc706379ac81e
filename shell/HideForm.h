#pragma once
// The empty form created first, so the application takes it as its main form.
// It is never shown; the visible main window is TFormMain.
#include "platform/vcl/Forms.h"

class TFormHide : public TForm {
public:
    explicit TFormHide(TComponent *AOwner);
};

extern TFormHide *FormHide;
