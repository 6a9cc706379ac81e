#pragma once
// The Hotspot 2.0 window's certification test page: the driver's test mode,
// ANQP queries and TDLS/DLS actions to a peer, the HESSID and association.
#include "platform/vcl/StdCtrls.h"
#include "sdk/HS20.h"
#include "ui/BaseFrame.h"

class TFrameHotSpotSigma : public TFrameBase {
public:
    explicit TFrameHotSpotSigma(TComponent *AOwner);

    TGroupBox *grpBoxSigma = nullptr;
    TRadioButton *rBtnSigmaOn = nullptr;
    TRadioButton *rBtnSigmaOff = nullptr;
    TGroupBox *grpBoxGroup = nullptr;
    TRadioButton *rBtnGroup1 = nullptr;
    TRadioButton *rBtnGroup2 = nullptr;
    TGroupBox *grpBoxGroup1 = nullptr;
    TCheckBox *chBoxAnqpCapList = nullptr;
    TCheckBox *chBoxVenueNameInfo = nullptr;
    TCheckBox *chBoxRoamingConsList = nullptr;
    TCheckBox *chBoxNaiRealmList = nullptr;
    TCheckBox *chBox3gppNetworkInfo = nullptr;
    TCheckBox *chBoxDomainNameList = nullptr;
    TCheckBox *chBoxHsCapList = nullptr;
    TCheckBox *chBoxOpFriName = nullptr;
    TCheckBox *chBoxWanMetrics = nullptr;
    TCheckBox *chBoxNaiHomeRealm = nullptr;
    TCheckBox *chBoxOpClass = nullptr;
    TGroupBox *grpBoxGroup2 = nullptr;
    TRadioButton *rBtnDlsReq = nullptr;
    TRadioButton *rBtnNeighAdv = nullptr;
    TRadioButton *rBtnTdlsDiscovery = nullptr;
    TRadioButton *rBtnTdlsSetup = nullptr;
    TLabel *lblMac = nullptr;
    TEdit *editMac = nullptr;
    TButton *BtnSend = nullptr;
    TButton *BtnHeSSID = nullptr;
    TButton *BtnAssoc = nullptr;

    // Kept between sends: an action leaves what a query put in its other bytes.
    HS20_SIGMA_REQUEST m_Request{};

    // Enables or disables a group's controls; for grpBoxSigma only the MAC
    // edit and Send (ON and OFF stay usable).
    void EnableGroup(TGroupBox *group, bool on);

    void rBtnSigmaOnClick(TObject *Sender);
    void rBtnSigmaOffClick(TObject *Sender);
    void rBtnGroup1Click(TObject *Sender);
    void rBtnGroup2Click(TObject *Sender);
    void BtnSendClick(TObject *Sender);
    void BtnHeSSIDClick(TObject *Sender);
    void BtnAssocClick(TObject *Sender);

private:
    void Set(ULONG oid, const void *data, ULONG length);
};
