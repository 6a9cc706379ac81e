#pragma once
// The 802.11n dialog's page that adds an immediate block-ack session with a
// peer, as originator or as recipient.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

#include <array>
#include <vector>

class TFrameAddBlockAck : public TFrameBase {
public:
    explicit TFrameAddBlockAck(TComponent *AOwner);

    TLabel *lblTID = nullptr;
    TComboBox *cBoxTID = nullptr;
    TLabel *lblLimitBAWindowSize = nullptr;
    TEdit *editLimitBAWindowSize = nullptr;
    TLabel *lblAvailBssidList = nullptr;
    TListView *lvAvailBssidList = nullptr;
    TButton *btnOK = nullptr;
    TButton *btnCancel = nullptr;

    // 0 the adapter as originator, 1 as recipient; set by the settings page.
    UCHAR m_ucDirection = 0;
    std::vector<std::array<BYTE, 6>> m_Candidates;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void RefreshBssidList();
    void btnOKClick(TObject *Sender);
    void btnCancelClick(TObject *Sender);
};
