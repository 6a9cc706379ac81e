/*
 * Hosts the access point's two pages in one window and switches between them. Tab clicks and every
 * showing set the two tab pictures and hand the wanted page to ShowPage along with m_pCurrentPage.
 * While their timers run, one handler re-reads the stored address for the configuration page and
 * the other has the client table rebuilt. The sharing worker runs on its own thread, so it reports
 * back by a posted message, which Dispatch turns into an enabled Apply button.
 */
#include "direct/ExtendedAPForm.h"

#include "core/QnwlLib.h"
#include "direct/ExtendedAPConfigFrame.h"
#include "direct/ExtendedAPMacTableFrame.h"
#include "ui/ResourceForm.h"

TFormExtendedAP *FormExtendedAP = nullptr;

TFormExtendedAP::TFormExtendedAP(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormExtendedAP";

    FrameExtendedAPConfig = PlacePage(new TFrameExtendedAPConfig(this), 172);
    FrameExtendedAPMacTable = PlacePage(new TFrameExtendedAPMacTable(this), 172);

    TabBtnConfig = NewTabButton("TabBtnConfig", 8);
    TabBtnMacTable = NewTabButton("TabBtnMacTable", 34);
    TabBtnConfig->OnClick = Method(this, &TFormExtendedAP::TabBtnConfigClick);
    TabBtnMacTable->OnClick = Method(this, &TFormExtendedAP::TabBtnMacTableClick);

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormExtendedAP::SysBtnCloseClick);
    MarkCloseButton(SysBtnClose);

    // Both tick handlers use the page pointers without testing them, so the pages are created
    // before the timers.
    TimerExtAPIPAddress =
        NewTimer(this, "TimerExtAPIPAddress", 2000, Method(this, &TFormExtendedAP::TimerExtAPIPAddressTimer));
    TimerExtAPMacTable =
        NewTimer(this, "TimerExtAPMacTable", 2000, Method(this, &TFormExtendedAP::TimerExtAPMacTableTimer));

    OnCreate = Method(this, &TFormExtendedAP::FormCreate);
    OnShow = Method(this, &TFormExtendedAP::FormShow);
}

TFormExtendedAP::~TFormExtendedAP()
{
    ForgetInstance(FormExtendedAP, this);
}

void TFormExtendedAP::FormCreate(TObject *Sender)
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgExtendedAPFormBG, SysBtnClose, r.ImgBtnExtendedAPFormClose_Normal,
                        r.ImgBtnExtendedAPFormClose_Down);
        SetImagePictures(TabBtnConfig, r.ImgBtnExtendedAPConfig_Normal, r.ImgBtnExtendedAPConfig_Down,
                         r.ImgBtnExtendedAPConfig_Disabled);
        SetImagePictures(TabBtnMacTable, r.ImgBtnExtendedAPMacTable_Normal, r.ImgBtnExtendedAPMacTable_Down,
                         r.ImgBtnExtendedAPMacTable_Disabled);
    }
    TFormBase::FormCreate(Sender);
    lblCaptionText->Caption = UIStr(STR_BtnHintExtendedAP);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    TabBtnConfig->Hint = UIStr(STR_BtnHintExtAPConfig);
    TabBtnMacTable->Hint = UIStr(STR_BtnHintExtAPMacTable);
}

// Each showing starts on the configuration page, whichever page was open when the window was
// hidden.
void TFormExtendedAP::FormShow(TObject *Sender)
{
    TabBtnConfig->ImageIndex = 1;
    TabBtnMacTable->ImageIndex = 0;
    ShowPage(m_pCurrentPage, FrameExtendedAPConfig);
}

void TFormExtendedAP::TabBtnConfigClick(TObject *Sender)
{
    TabBtnMacTable->ImageIndex = 0;
    TabBtnConfig->ImageIndex = 1;
    ShowPage(m_pCurrentPage, FrameExtendedAPConfig);
}

void TFormExtendedAP::TabBtnMacTableClick(TObject *Sender)
{
    TabBtnConfig->ImageIndex = 0;
    TabBtnMacTable->ImageIndex = 1;
    ShowPage(m_pCurrentPage, FrameExtendedAPMacTable);
}

void TFormExtendedAP::SysBtnCloseClick(TObject *Sender)
{
    Hide();
}

void TFormExtendedAP::TimerExtAPIPAddressTimer(TObject *)
{
    TFrameExtendedAPConfig *page = FrameExtendedAPConfig;
    SOFTAP_CONFIG config{};
    // When the read fails, the page keeps the address it last had, so the label does not go blank.
    if (QnCall(QNWLAPI.QNWL_ReadExtAPConfig, &config) == QNWL_ERROR_SUCCESS)
        page->m_strIPAddress = extap::IpText(config);
    page->lblIPAddress->Caption = page->m_strIPAddress;
}

void TFormExtendedAP::TimerExtAPMacTableTimer(TObject *)
{
    FrameExtendedAPMacTable->RefreshMacTable();
}

void TFormExtendedAP::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    // The worker posts this whether or not sharing came on, and the message carries no result. It
    // means only that Apply may be pressed again.
    case MSG_EXTAP_ICS_DONE: FrameExtendedAPConfig->BtnApply->Enabled = true; break;
    default: TFormBase::Dispatch(Message); break;
    }
}
