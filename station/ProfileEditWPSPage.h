#pragma once
// The WPS pages of the profile editor that the main window reaches.
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

class TFrameProfileEditWPS : public TFrameBase {
public:
    explicit TFrameProfileEditWPS(TComponent *AOwner);
};

class TFrameProfileEditWPSConnect : public TFrameBase {
public:
    explicit TFrameProfileEditWPSConnect(TComponent *AOwner);

    TButton *BtnPBC = nullptr;
    TButton *BtnPIN = nullptr;
    TButton *BtnFinish = nullptr;
    TEdit *editWPSStatus = nullptr;
};
