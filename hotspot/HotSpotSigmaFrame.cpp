/*
 * Builds a test page of radio buttons, check boxes and a MAC edit in code, and turns clicks on it
 * into driver OID set calls. The ON and OFF buttons switch the mode in the driver and enable or
 * disable the controls that depend on it; the Group1 and Group2 buttons choose which of two option
 * groups is open. Send reads the open group into m_Request, which lives as long as the frame, and
 * adds the peer address from the edit. Each driver call goes through Set, which logs the outcome
 * and returns nothing to the handlers.
 */
#include "hotspot/HotSpotSigmaFrame.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "hotspot/HotSpotControls.h"
#include "hotspot/HotSpotRecords.h"

#include <cstring>
#include <utility>

using namespace hs20ui;

TFrameHotSpotSigma::TFrameHotSpotSigma(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameHotSpotSigma";
    grpBoxSigma = NewGroup(this, this, "grpBoxSigma", 12, 4, 180, 44, "Sigma");
    rBtnSigmaOn = NewRadio(this, grpBoxSigma, "rBtnSigmaOn", 14, 18, 60, "ON");
    rBtnSigmaOff = NewRadio(this, grpBoxSigma, "rBtnSigmaOff", 90, 18, 60, "OFF");
    rBtnSigmaOff->Checked = true;
    grpBoxGroup = NewGroup(this, this, "grpBoxGroup", 200, 4, 188, 44, "");
    rBtnGroup1 = NewRadio(this, grpBoxGroup, "rBtnGroup1", 14, 18, 80, "Group1");
    rBtnGroup2 = NewRadio(this, grpBoxGroup, "rBtnGroup2", 100, 18, 80, "Group2");
    rBtnGroup1->Checked = true;

    grpBoxGroup1 = NewGroup(this, this, "grpBoxGroup1", 12, 52, 376, 138, "Group1");
    // Pairs each member with its caption; kNames below must keep the same order, since one index
    // serves both tables.
    const std::pair<TCheckBox **, const char *> boxes[] = {
        {&chBoxAnqpCapList, "ANQP_CAP_LIST"},
        {&chBoxVenueNameInfo, "VENUE_NAME_INFO"},
        {&chBoxRoamingConsList, "ROAMING_CONS_LIST"},
        {&chBoxNaiRealmList, "NAI_REALM_LIST"},
        {&chBox3gppNetworkInfo, "3GPP_NETWORK_INFO"},
        {&chBoxDomainNameList, "DOMAIN_NAME_LIST"},
        {&chBoxHsCapList, "HS_CAP_LIST"},
        {&chBoxOpFriName, "OP_FRI_NAME"},
        {&chBoxWanMetrics, "WAN_METRICS"},
        {&chBoxNaiHomeRealm, "NAI_HOME_REALM"},
        {&chBoxOpClass, "OP_CLASS"},
    };
    static const char *const kNames[] = {"chBoxAnqpCapList",  "chBoxVenueNameInfo",   "chBoxRoamingConsList",
                                         "chBoxNaiRealmList", "chBox3gppNetworkInfo", "chBoxDomainNameList",
                                         "chBoxHsCapList",    "chBoxOpFriName",       "chBoxWanMetrics",
                                         "chBoxNaiHomeRealm", "chBoxOpClass"};
    // Two columns filled row by row: even indexes go left, odd ones right, 19 pixels a row. Index
    // 3 lands at left 190, top 18 + 19 * 1 = 37.
    for (size_t i = 0; i < std::size(boxes); ++i)
        *boxes[i].first = NewCheck(this, grpBoxGroup1, kNames[i], i % 2 ? 190 : 14, 18 + 19 * static_cast<int>(i / 2),
                                   170, boxes[i].second);

    grpBoxGroup2 = NewGroup(this, this, "grpBoxGroup2", 12, 194, 376, 64, "Group2");
    rBtnDlsReq = NewRadio(this, grpBoxGroup2, "rBtnDlsReq", 14, 18, 170, "DLS_REQ");
    rBtnNeighAdv = NewRadio(this, grpBoxGroup2, "rBtnNeighAdv", 190, 18, 170, "NEIGH_ADV");
    rBtnTdlsDiscovery = NewRadio(this, grpBoxGroup2, "rBtnTdlsDiscovery", 14, 38, 170, "TDLS_DISCOVERY");
    rBtnTdlsSetup = NewRadio(this, grpBoxGroup2, "rBtnTdlsSetup", 190, 38, 170, "TDLS_SETUP");
    rBtnDlsReq->Checked = true;

    lblMac = NewCaption(this, this, "lblMac", 14, 271, 40, "MAC");
    editMac = NewTextEdit(this, this, "editMac", 56, 268, 120, 12);
    BtnSend = NewPush(this, this, "BtnSend", 186, 266, 64, "Send");
    BtnHeSSID = NewPush(this, this, "BtnHeSSID", 256, 266, 64, "HESSID");
    BtnAssoc = NewPush(this, this, "BtnAssoc", 324, 266, 64, "Assoc");

    // Handlers are attached after the default choices above are set, so building the page sends
    // nothing to the driver.
    rBtnSigmaOn->OnClick = Method(this, &TFrameHotSpotSigma::rBtnSigmaOnClick);
    rBtnSigmaOff->OnClick = Method(this, &TFrameHotSpotSigma::rBtnSigmaOffClick);
    rBtnGroup1->OnClick = Method(this, &TFrameHotSpotSigma::rBtnGroup1Click);
    rBtnGroup2->OnClick = Method(this, &TFrameHotSpotSigma::rBtnGroup2Click);
    BtnSend->OnClick = Method(this, &TFrameHotSpotSigma::BtnSendClick);
    BtnHeSSID->OnClick = Method(this, &TFrameHotSpotSigma::BtnHeSSIDClick);
    BtnAssoc->OnClick = Method(this, &TFrameHotSpotSigma::BtnAssocClick);

    // The page starts in the OFF state to match rBtnSigmaOff, without a driver call.
    for (TGroupBox *group : {grpBoxSigma, grpBoxGroup, grpBoxGroup1, grpBoxGroup2})
        EnableGroup(group, false);
}

void TFrameHotSpotSigma::EnableGroup(TGroupBox *group, bool on)
{
    // ON and OFF are children of this group, so disabling it whole would leave no way to switch
    // the mode on. BtnHeSSID and BtnAssoc are not in the list and keep their state in either mode.
    if (group == grpBoxSigma) {
        for (TControl *c : std::initializer_list<TControl *>{lblMac, editMac, BtnSend})
            c->Enabled = on;
        return;
    }
    group->Enabled = on;
    // The children get their own flag as well, because BtnSendClick tests Enabled on the radio
    // buttons and not on their group.
    for (int i = 0; i < group->ControlCount; ++i)
        group->GetControls(i)->Enabled = on;
}

void TFrameHotSpotSigma::rBtnSigmaOnClick(TObject *Sender)
{
    EnableGroup(grpBoxGroup, true);
    // Only Enabled changes when the mode is switched, so the group chosen before is still checked
    // and is the one opened again.
    if (rBtnGroup1->Checked) {
        EnableGroup(grpBoxGroup1, true);
        EnableGroup(grpBoxGroup2, false);
    } else if (rBtnGroup2->Checked) {
        EnableGroup(grpBoxGroup1, false);
        EnableGroup(grpBoxGroup2, true);
    }
    EnableGroup(grpBoxSigma, true);
    const UCHAR on = 1;
    Set(QT_OID_HS20_SIGMA_ENABLE, &on, 1);
}

void TFrameHotSpotSigma::rBtnSigmaOffClick(TObject *Sender)
{
    for (TGroupBox *group : {grpBoxSigma, grpBoxGroup, grpBoxGroup1, grpBoxGroup2})
        EnableGroup(group, false);
    const UCHAR off = 0;
    Set(QT_OID_HS20_SIGMA_ENABLE, &off, 1);
}

void TFrameHotSpotSigma::rBtnGroup1Click(TObject *Sender)
{
    EnableGroup(grpBoxGroup1, true);
    EnableGroup(grpBoxGroup2, false);
}

void TFrameHotSpotSigma::rBtnGroup2Click(TObject *Sender)
{
    EnableGroup(grpBoxGroup1, false);
    EnableGroup(grpBoxGroup2, true);
}

void TFrameHotSpotSigma::BtnSendClick(TObject *Sender)
{
    // A query: Value is a mask of the checked boxes, so ANQP_CAP_LIST with HS_CAP_LIST gives
    // 0x00010001.
    if (rBtnGroup1->Enabled && rBtnGroup1->Checked) {
        const std::pair<TCheckBox *, ULONG> bits[] = {
            {chBoxAnqpCapList, 0x00000001},  {chBoxVenueNameInfo, 0x00000002},   {chBoxRoamingConsList, 0x00000008},
            {chBoxNaiRealmList, 0x00000020}, {chBox3gppNetworkInfo, 0x00000040}, {chBoxDomainNameList, 0x00000080},
            {chBoxHsCapList, 0x00010000},    {chBoxOpFriName, 0x00020000},       {chBoxWanMetrics, 0x00040000},
            {chBoxNaiHomeRealm, 0x00100000}, {chBoxOpClass, 0x00200000},
        };
        // Bits are ORed in below, so Value must start at zero or boxes cleared since the last send
        // would still count.
        m_Request = {};
        m_Request.Kind = 0;
        for (const auto &[box, bit] : bits)
            if (box->Checked)
                m_Request.Value |= bit;
    } else if (rBtnGroup2->Enabled && rBtnGroup2->Checked) {
        const std::pair<TRadioButton *, ULONG> actions[] = {
            {rBtnTdlsDiscovery, 0}, {rBtnTdlsSetup, 1}, {rBtnDlsReq, 2}, {rBtnNeighAdv, 3}};
        // An action: Value is a single code that replaces the old one, so no clearing is needed
        // for it.
        m_Request.Kind = 1;
        for (const auto &[button, code] : actions) {
            if (button->Checked) {
                m_Request.Value = code;
                break;
            }
        }
    }
    // Digits are taken by position without separators: "0a1b" gives 0a 1b 00 00 00 00, and a colon
    // would count as a zero digit.
    hs20::MacFromText(editMac->GetText(), m_Request.PeerMac);
    Set(QT_OID_HS20_SIGMA_REQUEST, &m_Request, sizeof m_Request);
}

void TFrameHotSpotSigma::BtnHeSSIDClick(TObject *Sender)
{
    // Uses the same edit as the peer address; an empty edit sends six zero bytes.
    UCHAR hessid[6] = {};
    hs20::MacFromText(editMac->GetText(), hessid);
    Set(QT_OID_HS20_SIGMA_HESSID, hessid, sizeof hessid);
}

void TFrameHotSpotSigma::BtnAssocClick(TObject *Sender)
{
    Set(QT_OID_HS20_SIGMA_ASSOCIATE, nullptr, 0);
}

void TFrameHotSpotSigma::Set(ULONG oid, const void *data, ULONG length)
{
    // A result of 1 counts as success. A failure is only logged, so the page keeps the state the
    // click gave it.
    if (QnCall(QNWLAPI.QNWL_OIDSetInfo, oid, data, length) == 1)
        DebugLog(3, "[QnUI] --> OID %x SET success", static_cast<unsigned>(oid));
    else
        DebugLog(3, "[QnUI] --> OID %x SET fail", static_cast<unsigned>(oid));
}
