#pragma once
// The input panel of a Wi-Fi Display sink session.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TWDPUIBCControlPanelForm : public TForm {
public:
    explicit TWDPUIBCControlPanelForm(TComponent *AOwner);
    ~TWDPUIBCControlPanelForm() override;

    TPanel *PanelInput = nullptr;
};

extern TWDPUIBCControlPanelForm *WDPUIBCControlPanelForm;
