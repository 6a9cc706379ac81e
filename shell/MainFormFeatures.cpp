// Which of the main window's feature buttons, and of the other windows' tabs,
// are available to this user on this configuration.
#include "shell/MainForm.h"

#include "advanced/AdvancedForm.h"
#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "direct/ExtendedAPForm.h"
#include "station/ProfileForm.h"
#include "ui/ResourceForm.h"

namespace {
constexpr const char *kWmmNotOnAdHoc = "WMM: not available while linked to an ad hoc network";
} // namespace

void TFormMain::ShoworHideSTAButton()
{
    DebugLog(3, "[QnUI] --> TFormMain::ShoworHideSTAButton\n");
    if (m_nZeroConfig < 0)
        m_nZeroConfig = QnCall(QNWLAPI.QNWL_IsZeroConfig);
    // Windows' own configuration service owns the adapter on the XP path.
    const bool restricted = m_nZeroConfig == QNWL_ZERO_CONFIG_OWNS_ADAPTER && QNWLAPI.nWinOS < QNWL_WINOS_VISTA;
    const auto admin = [] { return QnCall(QNWLAPI.QNWL_DetectUserAdmin) != 0; };
    // Only a change repaints the button.
    const auto enable = [](TControl *button, bool enabled) {
        if (button && button->Enabled != enabled)
            button->Enabled = enabled;
    };

    enable(BtnProfile, !restricted);
    enable(BtnAdvanced, !restricted && (admin() || QnCall(QNWLAPI.QNWL_IsAllowStandardUserSetAdvance) != 0));

    WLAN_STATUS link{};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &link, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}});
    enable(FormProfile ? FormProfile->BtnProfileWPS : nullptr, !restricted && admin());

    TControl *wmm = FormAdvanced ? FormAdvanced->TabBtnWMM : nullptr;
    if (restricted || !admin())
        enable(wmm, true);
    else if (link.status != QnStatus_Connected)
        enable(wmm, true);
    else if (link.networkType == static_cast<ULONG>(Ndis802_11IBSS))
        enable(wmm, false);
    else if (link.networkType == static_cast<ULONG>(Ndis802_11Infrastructure))
        enable(wmm, true);
    // The tab says why it does not open its page.
    if (wmm)
        wmm->Hint = wmm->Enabled ? UIStr(STR_BtnHintWMM) : std::string(kWmmNotOnAdHoc);

    enable(FormAdvanced ? FormAdvanced->TabBtnCCX : nullptr, !restricted && admin());

    if (QNWLAPI.nWinOS < QNWL_WINOS_HOSTED) {
        BtnExtendedAP->Visible = false;
    } else if (m_bHideAPButton || !admin()) {
        BtnExtendedAP->Visible = false;
        // The window cannot stay open while its button is gone.
        if (FormExtendedAP)
            FormExtendedAP->SysBtnCloseClick(this);
    } else {
        BtnExtendedAP->Visible = true;
    }
    DebugLog(3, "[QnUI] <-- TFormMain::ShoworHideSTAButton\n");
}
