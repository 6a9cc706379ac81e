/*
 * Shows the access point's BSSID and its stations, rebuilt from one driver query at a time.
 * Entering the page refreshes at once and starts the form's timer, whose ticks call
 * RefreshMacTable again until the page is left. RefreshMacTable copies the stations into
 * m_pStationList, and FillMacList then builds the rows from that copy.
 */
#include "direct/ExtendedAPMacTableFrame.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "direct/ExtendedAPForm.h"
#include "ui/BaseForm.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Six pairs of digits, five dashes and the terminator take exactly 18 bytes.
std::string MacText(const UCHAR *mac)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

} // namespace

TFrameExtendedAPMacTable::TFrameExtendedAPMacTable(TFormExtendedAP *form) : TFrameBase(form), m_pForm(form)
{
    Name = "FrameExtendedAPMacTable";

    lblBSSIDText = NewTransparentLabel(this, this, "lblBSSIDText", 10, 8, 110, 15, UIStr(STR_BSSID));
    lblBSSID = NewTransparentLabel(this, this, "lblBSSID", 125, 8, 200, 15);
    lblMacTableText =
        NewTransparentLabel(this, this, "lblMacTableText", 10, 30, 300, 15, UIStr(STR_BtnHintExtAPMacTable));
    // Clear of the window's bottom edge.
    lvMacList = NewReportList(this, "lvMacList", 10, 48, 380, 108, {180, 140});
    lvMacList->ShowColumnHeaders = false;
    lvMacList->Color = kSkinBackgroundColor;
    lvMacList->Columns->Items[0]->Caption = UIStr(STR_MAC_ADDRESS);
    lvMacList->Columns->Items[1]->Caption = UIStr(STR_AUTHENTICATION);
}

void TFrameExtendedAPMacTable::OnEnterPage(int)
{
    // The rows go before the stations, since each row's Data points at an entry of m_pStationList.
    lvMacList->Items->Clear();
    m_pStationList.clear();
    RefreshMacTable();
    if (m_pForm && m_pForm->TimerExtAPMacTable)
        m_pForm->TimerExtAPMacTable->Enabled = true;
}

bool TFrameExtendedAPMacTable::OnLeavePage(int)
{
    if (m_pForm && m_pForm->TimerExtAPMacTable)
        m_pForm->TimerExtAPMacTable->Enabled = false;
    return true;
}

void TFrameExtendedAPMacTable::RefreshMacTable()
{
    m_pStationList.clear();
    HOSTED_NETWORK_STATUS status{};
    if (QnCall(QNWLAPI.QNWL_HostedNetworkQueryStatus, &status) != QNWL_ERROR_SUCCESS) {
        DebugLog(3, "[QnUI] RefreshMacTable: QNWL_HostedNetworkQueryStatus failed\n");
        // Drops anything a failed query may have written, so the page shows a zero BSSID and no
        // stations.
        status = HOSTED_NETWORK_STATUS{};
    }
    static constexpr UCHAR kNoBssid[6] = {};
    // Only state 1 shows the reported BSSID; in any other state the label reads 00-00-00-00-00-00.
    m_strBSSID = MacText(status.State == 1 ? status.Bssid : kNoBssid);
    lblBSSID->Caption = m_strBSSID;
    // The buffer holds no more entries than this, whatever the count says.
    const ULONG peers = std::min(status.PeerCount, HOSTED_NETWORK_MAX_PEERS);
    for (ULONG i = 0; i < peers; ++i) {
        StationEntry entry{};
        std::memcpy(entry.mac, status.Peer[i].PeerMac, sizeof entry.mac);
        entry.authState = status.Peer[i].AuthState;
        m_pStationList.push_back(entry);
    }
    FillMacList();
}

void TFrameExtendedAPMacTable::FillMacList()
{
    // Refilled at every tick: the station chosen stays chosen, by its address.
    const TKeepChosenRow keep(lvMacList, 0);
    lvMacList->Items->BeginUpdate();
    lvMacList->Items->Clear();
    for (StationEntry &entry : m_pStationList) {
        TListItem *row = lvMacList->Items->Add();
        row->Caption = MacText(entry.mac);
        row->SubItems->Add(entry.authState == 1 ? "Authenticated" : "Invalid");
        // The pointer holds because the vector is complete by now. Taken while stations were still
        // being appended, it could be left dangling when the vector grew.
        row->Data = &entry;
    }
    lvMacList->Items->EndUpdate();
}
