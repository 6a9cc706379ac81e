#pragma once
// The 802.11n dialog's page that deletes a block-ack session with a peer,
// on one TID or on all of them.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseFrame.h"

#include <array>
#include <vector>

class TFrameDeleteBlockAck : public TFrameBase {
public:
    explicit TFrameDeleteBlockAck(TComponent *AOwner);

    TLabel *lblTID = nullptr;
    TComboBox *cBoxTID = nullptr;
    TLabel *lblAvailBssidList = nullptr;
    TListView *lvAvailBssidList = nullptr;
    TButton *BtnOK = nullptr;
    TButton *BtnCancel = nullptr;

    // Set by the settings page: 0 originator, 1 recipient, and which TIDs.
    UCHAR m_ucDirection = 0;
    int m_bAllTid = 0;
    int m_bOneTid = 1;
    std::vector<std::array<BYTE, 6>> m_Candidates;

    void OnEnterPage(int) override;
    bool OnLeavePage(int) override;
    void RefreshBssidList();
    void btnOKClick(TObject *Sender);
    void btnCancelClick(TObject *Sender);
};
