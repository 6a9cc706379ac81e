#pragma once
// The Hotspot 2.0 window's main page: switching Hotspot 2.0 on and off and
// the current Hotspot 2.0 connection.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

#include <string>

class TFrameHotSpotMain : public TFrameBase {
public:
    explicit TFrameHotSpotMain(TComponent *AOwner);

    TGroupBox *grpBoxHotSpot20 = nullptr;
    TRadioButton *rBtnEnableHS20 = nullptr;
    TRadioButton *rBtnDisableHS20 = nullptr;
    TGroupBox *grpBoxPriorityTable = nullptr;
    TListView *lvConnSettingTable = nullptr;

    // Hotspot 2.0 is on.
    bool m_bHS20Enabled = false;
    // Full path of the library's hand-over file.
    char m_szIniPath[128] = {};

    void rBtnEnableHS20Click(TObject *Sender);
    void rBtnDisableHS20Click(TObject *Sender);
    // True, with the status text in `text`, when connected through a
    // Hotspot 2.0 entry at the current BSSID; otherwise false, text unchanged.
    bool IsConnectedHS20(std::string &text);
    bool ClearConnectedInfo();
};
