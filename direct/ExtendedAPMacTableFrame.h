#pragma once
// The extended access point's client table: the access point's BSSID and
// the stations the hosted network reports, with their authentication state.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"
#include "ui/BaseFrame.h"

#include <string>
#include <vector>

class TFormExtendedAP;

class TFrameExtendedAPMacTable : public TFrameBase {
public:
    explicit TFrameExtendedAPMacTable(TFormExtendedAP *form);

    TLabel *lblBSSIDText = nullptr;
    TLabel *lblBSSID = nullptr;
    TLabel *lblMacTableText = nullptr;
    TListView *lvMacList = nullptr;

    // A station of the last refresh.
    struct StationEntry {
        UCHAR mac[6];
        ULONG authState;
    };
    // The rows' data point into it; replaced on every refresh.
    std::vector<StationEntry> m_pStationList;
    std::string m_strBSSID;

    void OnEnterPage(int) override;
    // Stops the table's timer.
    bool OnLeavePage(int) override;
    void RefreshMacTable();
    void FillMacList();

private:
    TFormExtendedAP *m_pForm;
};
