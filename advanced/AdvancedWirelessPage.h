#pragma once
// The advanced window's wireless page.
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

class TFrameAdvancedWireless : public TFrameBase {
public:
    explicit TFrameAdvancedWireless(TComponent *AOwner);

    TCheckBox *chBox11NMode = nullptr;
};
