#pragma once
// The link-information window. Its timer is the status poller: every 2 s,
// shown or not, it queries the link and writes the main window's status, the
// three pages and the driver's copy of the local address.
#include "platform/vcl/ExtCtrls.h"
#include "sdk/QnWLAPI.h"
#include "shell/LinkInfoStatisticPage.h"
#include "shell/LinkInfoThroughputPage.h"
#include "shell/LinkInfoWirelessPage.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <array>
#include <string>

class TFormLinkInfo : public TFormBase {
public:
    struct LinkStateEntry {
        ULONG code = 0;
        std::string text;
    };
    // Counters of the statistic page, in the order of m_strCounters.
    enum { CNT_TX_OK, CNT_TX_RETRY_OK, CNT_TX_ALL_RETRY_OK, CNT_RX_OK, CNT_RX_CRC, CNT_RX_DROP, CNT_RX_DUPLICATE };

    explicit TFormLinkInfo(TComponent *AOwner);
    ~TFormLinkInfo() override;

    TQnImage *SysBtnClose = nullptr;
    TQnImage *TabBtnWireless = nullptr;
    TQnImage *TabBtnThroughput = nullptr;
    TQnImage *TabBtnStatistic = nullptr;
    TTimer *TimerLinkInfo = nullptr;
    TFrameLinkInfoStatistic *FrameLinkInfoStatistic = nullptr;
    TFrameLinkInfoThroughput *FrameLinkInfoThroughput = nullptr;
    TFrameLinkInfoWireless *FrameLinkInfoWireless = nullptr;

    // The last texts computed for the controls the tick writes.
    std::string m_strLinkState;
    std::string m_strAPStatus;
    std::string m_strAPAddress;
    std::string m_strNetworkType;
    std::string m_strAuthen;
    std::string m_strEncrypt;
    std::string m_strIPAddress;
    std::string m_strIPMask;
    std::string m_strChannel;
    std::string m_strTxRate;
    std::string m_strRxRate;
    std::string m_strTxThroughput;
    std::string m_strRxThroughput;
    std::array<std::string, 7> m_strCounters;
    // Byte counters of the previous connected tick.
    ULONG m_lTxCount = 0;
    ULONG m_lRxCount = 0;
    std::array<LinkStateEntry, 11> m_LinkStateTable;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void TabBtnWirelessMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void TabBtnThroughputMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void TabBtnStatisticMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // The status poller's tick.
    void TimerLinkInfoTimer(TObject *Sender);

    void GetLinkStateText(ULONG code, int &radioOff);
    void ShowDisconnected(bool haveStatus, bool radioOff);
    void DisplayAPStatus(std::string &status, std::string &address, const WLAN_STATUS &st);
    void DisplaySecurity(std::string &networkType, std::string &authen, std::string &encrypt, const WLAN_STATUS &st);
    void DisplayChannel(std::string &channel, const WLAN_STATUS &st);
    void DisplayCentralChannel(const WLAN_STATUS &st);
    void DisplayThroughput(bool firstTick, const WLAN_STATUS &st);
    void DisplayLinkQuality(const WLAN_STATUS *st);
    void DisplaySignalStrength(ULONG percent1, ULONG percent2, ULONG percent3, LONG rssi1, LONG rssi2, LONG rssi3);
    void UpdateAntennaRows();
    void SetLocalIPToDriver(const BYTE *address);

private:
    void SelectTab(TQnImage *tab, TFrameBase *page);
    void ShowCentralChannelRow(bool visible);
};

extern TFormLinkInfo *FormLinkInfo;
