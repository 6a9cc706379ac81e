/*
 * Shows one peer's table entry as a page of captions. The constructor builds the rows from two
 * local tables, in which each row pairs a fixed caption with the address of the member that is to
 * hold its value label. UpdateDetailInfoForm then fills those labels: flags come out of DevInfo,
 * numbers and addresses from their own fields, and support texts from ExtCapability. The window
 * never reads the driver itself, so it shows the peer as it was when the entry was taken.
 */
#include "display/WFADispDevDetailInfoForm.h"

#include "core/DebugLog.h"
#include "display/WDPTable.h"
#include "ui/ResourceForm.h"

#include <cstdio>

TFormWFADispDevDetailInfo *FormWFADispDevDetailInfo = nullptr;

namespace {

// Distance between rows in pixels: a label 16 high and a gap of 2.
constexpr int kRow = 18;

String YesNo(bool yes)
{
    return UIStr(yes ? STR_YES : STR_NO);
}

// bit is a mask, not a bit number, and the test is true if at least one of its bits is set.
String Support(UCHAR capability, UCHAR bit)
{
    return (capability & bit) ? "Support" : "Not Support";
}

} // namespace

TFormWFADispDevDetailInfo::TFormWFADispDevDetailInfo(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWFADispDevDetailInfo";

    grpBoxDevInfo = new TGroupBox(this);
    grpBoxDevInfo->Name = "grpBoxDevInfo";
    grpBoxDevInfo->Parent = this;
    // Below the title band, in line with the lists of the windows that share
    // its background.
    grpBoxDevInfo->SetBounds(16, 40, 368, 146);
    grpBoxDevInfo->Caption = "Device info subelement";

    // value points at the form's own member, so the loops can store each new label there. A new
    // row needs an entry here and a member in the class; the caption label takes the value's name
    // with "Text" added.
    struct Row {
        const char *caption;
        const char *name;
        TLabel **value;
    };
    const Row inGroup[] = {
        {"Source support coupled sink:", "lblSrcCoupSink", &lblSrcCoupSink},
        {"Sink support coupled sink:", "lblSinkCoupSink", &lblSinkCoupSink},
        {"Session available:", "lblSessionAvail", &lblSessionAvail},
        {"Support service discovery:", "lblServiceDiscovery", &lblServiceDiscovery},
        {"Prefer P2P connectivity:", "lblPreferP2P", &lblPreferP2P},
        {"Support HDCP2.0:", "lblHDCP", &lblHDCP},
        {"Support 8021AS", "lbl8021AS", &lbl8021AS},
    };
    // Tops count from the group box. Seven rows run from 18 to 126, and the last label ends at
    // 142, inside the box's height of 146; an eighth would not fit.
    int top = 18;
    for (const Row &r : inGroup) {
        NewTransparentLabel(this, grpBoxDevInfo, (std::string(r.name) + "Text").c_str(), 12, top, 200, 16, r.caption);
        *r.value = NewTransparentLabel(this, grpBoxDevInfo, r.name, 220, top, 136, 16);
        top += kRow;
    }
    const Row below[] = {
        {"Max throughput:", "lblMaxThroughput", &lblMaxThroughput},
        {"Coupled status:", "lblCoupStatus", &lblCoupStatus},
        {"Coupled sink address:", "lblCoupSinkMacAddr", &lblCoupSinkMacAddr},
        {"Session control port:", "lblSessionCtrlPort", &lblSessionCtrlPort},
        {"TDLS IP:", "lbTDLSIP", &lbTDLSIP},
        {"TDLS MAC:", "lbTDLSMAC", &lbTDLSMAC},
        {"UIBC:", "lbUIBC", &lbUIBC},
        {"I2C:", "lbI2C", &lbI2C},
        {"Preferred display mode:", "lbPreferDisplayMode", &lbPreferDisplayMode},
        {"Standby:", "lbStandby", &lbStandby},
    };
    // These labels sit on the form itself, so tops count from the window. The group box ends at 40
    // + 146 = 186, and the ten rows run from 192 to 354.
    top = 192;
    for (const Row &r : below) {
        NewTransparentLabel(this, this, (std::string(r.name) + "Text").c_str(), 28, top, 200, 16, r.caption);
        *r.value = NewTransparentLabel(this, this, r.name, 236, top, 140, 16);
        top += kRow;
    }

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormWFADispDevDetailInfo::SysBtnCloseClick);
    MarkCloseButton(SysBtnClose);
    lblCaptionText->Caption = UIStr(STR_DEV_INFO);
    // Has to follow both loops, since it writes through the label pointers they fill.
    ClearDetailInfoForm();

    OnCreate = Method(this, &TFormWFADispDevDetailInfo::FormCreate);
}

TFormWFADispDevDetailInfo::~TFormWFADispDevDetailInfo()
{
    ForgetInstance(FormWFADispDevDetailInfo, this);
}

void TFormWFADispDevDetailInfo::FormCreate(TObject *Sender)
{
    if (FormResource) {
        SetSkinPictures(FormResource->ImgSiteSurveyFormBG, SysBtnClose, FormResource->ImgBtnSiteSurveyFormClose_Normal,
                        FormResource->ImgBtnSiteSurveyFormClose_Down);
    }
    // Runs after the pictures are set, because the base method cuts the window's outline from the
    // background.
    TFormBase::FormCreate(Sender);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
}

void TFormWFADispDevDetailInfo::ClearDetailInfoForm()
{
    for (TLabel *l : {lblSrcCoupSink, lblSinkCoupSink, lblSessionAvail, lblServiceDiscovery, lblPreferP2P, lblHDCP,
                      lbl8021AS, lblMaxThroughput, lblCoupStatus, lblCoupSinkMacAddr, lblSessionCtrlPort, lbTDLSIP})
        l->Caption = "";
}

void TFormWFADispDevDetailInfo::UpdateDetailInfoForm(WDP_TABLE_ENTRY entry)
{
    DebugLog(3, "[QnUI][WDP] device details of %s\n", wdp::MacText(entry.MacAddr).c_str());
    ClearDetailInfoForm();
    const DWORD info = entry.DevInfo;
    lblSrcCoupSink->Caption = YesNo(QnGetBits(info, WDP_DEVINFO_CoupledSinkBySource) != 0);
    lblSinkCoupSink->Caption = YesNo(QnGetBits(info, WDP_DEVINFO_CoupledSinkBySink) != 0);
    // Here just the value 1 reads as available; another nonzero value gives No, unlike the flags
    // around it.
    lblSessionAvail->Caption = YesNo(QnGetBits(info, WDP_DEVINFO_SessionAvailable) == 1);
    lblServiceDiscovery->Caption = YesNo(QnGetBits(info, WDP_DEVINFO_ServiceDiscovery) != 0);
    // The field tells whether TDLS is preferred, so the answer is turned round: 0 means P2P and
    // shows Yes.
    lblPreferP2P->Caption = YesNo(QnGetBits(info, WDP_DEVINFO_PreferredTDLS) == 0);
    lblHDCP->Caption = YesNo(QnGetBits(info, WDP_DEVINFO_ContentProtection) != 0);
    lbl8021AS->Caption = YesNo(QnGetBits(info, WDP_DEVINFO_TimeSync) != 0);
    lblMaxThroughput->Caption = std::to_string(entry.MaxThroughput) + " Mbps";
    static const char *const coupling[] = {"Not Coupled", "Coupled", "Teardown Coupling"};
    // Status 0 to 2 picks a text from the array. A larger value would read past its end, so it is
    // shown as a number instead: 3 gives "Unknown (3)".
    lblCoupStatus->Caption = entry.CoupledSinkStatus < 3 ? coupling[entry.CoupledSinkStatus]
                                                         : "Unknown (" + std::to_string(entry.CoupledSinkStatus) + ")";
    lblCoupSinkMacAddr->Caption = wdp::MacText(entry.CoupledSinkMac);
    lblSessionCtrlPort->Caption = std::to_string(entry.SessionCtrlPort);
    lbTDLSIP->Caption = wdp::IPText(entry.TDLSIP);
    // Written in lower case, while the coupled sink's address above uses MacText's default upper
    // case.
    lbTDLSMAC->Caption = wdp::MacText(entry.TDLSMac, ':', false);
    // This row and the next three each test one mask of the same capability field.
    lbUIBC->Caption = Support(entry.ExtCapability, WDP_CAP_UIBC);
    lbI2C->Caption = Support(entry.ExtCapability, WDP_CAP_I2C);
    lbPreferDisplayMode->Caption = Support(entry.ExtCapability, WDP_CAP_PREFERRED_DISPLAY);
    lbStandby->Caption = Support(entry.ExtCapability, WDP_CAP_STANDBY);
}

void TFormWFADispDevDetailInfo::SysBtnCloseClick(TObject *Sender)
{
    Close();
}
