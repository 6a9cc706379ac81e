#include "direct/WiFiDirectSettingWPSFrame.h"

#include "core/QnwlLib.h"

TFrameWiFiDirectSettingWPS::TFrameWiFiDirectSettingWPS(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameWiFiDirectSettingWPS";
}

void TFrameWiFiDirectSettingWPS::OnEnterPage(int)
{
    BOOL persist = 0;
    if (QnCall(QNWLAPI.QNWL_QueryP2PPersistState, &persist) == QNWL_ERROR_SUCCESS)
        m_bPersistState = persist;
}

bool TFrameWiFiDirectSettingWPS::OnLeavePage(int)
{
    return true;
}
