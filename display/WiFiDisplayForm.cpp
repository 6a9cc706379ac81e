#include "display/WiFiDisplayForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "ui/MainWindow.h"
#include "ui/ResourceForm.h"

TFormWiFiDisplay *FormWiFiDisplay = nullptr;

namespace {

TRadioButton *NewRadio(TFormWiFiDisplay *owner, const char *name, int left)
{
    auto *radio = new TRadioButton(owner);
    radio->Name = name;
    radio->Parent = owner;
    radio->SetBounds(left, 190, 100, 17);
    return radio;
}

} // namespace

TFormWiFiDisplay::TFormWiFiDisplay(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWiFiDisplay";

    lblWindowText = lblCaptionText;

    lvWDPDeviceList = NewReportList(this, "lvWDPDeviceList", 16, 40, 368, 140, {20, 115, 105, 110});
    lvWDPDeviceList->Color = kSkinBackgroundColor;

    rBtnSource = NewRadio(this, "rBtnSource", 16);
    rBtnSink = NewRadio(this, "rBtnSink", 120);
    BtnWDPPlay = NewImageButton(this, "BtnWDPPlay", 300, 186, 24, 26, gsPushButton);
    BtnWDPPause = NewImageButton(this, "BtnWDPPause", 326, 186, 24, 26, gsPushButton);
    BtnWDPTeardown = NewImageButton(this, "BtnWDPTeardown", 352, 186, 24, 26, gsPushButton);
    BtnWDPTeardown->OnClick = Method(this, &TFormWiFiDisplay::BtnWDPTeardownClick);

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormWiFiDisplay::SysBtnCloseClick);

    OnCreate = Method(this, &TFormWiFiDisplay::FormCreate);
}

TFormWiFiDisplay::~TFormWiFiDisplay()
{
    ForgetInstance(FormWiFiDisplay, this);
}

void TFormWiFiDisplay::FormCreate(TObject *Sender)
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgSiteSurveyFormBG, SysBtnClose, r.ImgBtnSiteSurveyFormClose_Normal,
                        r.ImgBtnSiteSurveyFormClose_Down);
        SetImagePictures(BtnWDPPlay, r.ImgBtnPlay_Normal, r.ImgBtnPlay_Down, r.ImgBtnPlay_Disabled);
        SetImagePictures(BtnWDPPause, r.ImgBtnPause_Normal, r.ImgBtnPause_Down, r.ImgBtnPause_Disabled);
        SetImagePictures(BtnWDPTeardown, r.ImgBtnStop_Normal, r.ImgBtnStop_Down, r.ImgBtnStop_Disabled);
    }
    TFormBase::FormCreate(Sender);
    lblWindowText->Caption = UIStr(STR_WDP_WIFI_DISPLAY);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    ResetWDPUIStatus();
}

void TFormWiFiDisplay::SysBtnCloseClick(TObject *Sender)
{
    Close();
}

void TFormWiFiDisplay::BtnWDPTeardownClick(TObject *Sender)
{
    // No session engine runs yet: ending a session is putting the window back.
    ResetWDPUIStatus();
}

void TFormWiFiDisplay::ResetWDPUIStatus()
{
    rBtnSource->Enabled = true;
    rBtnSink->Enabled = true;
    BtnWDPPlay->Enabled = false;
    BtnWDPPause->Enabled = false;
    BtnWDPTeardown->Enabled = false;
    m_bConnected = 0;
    lvWDPDeviceList->Items->Clear();
}

void TFormWiFiDisplay::SetWDPConfigToDriver(BOOL bEnable)
{
    QnCall(QNWLAPI.QNWL_ReadWDPConfig, &m_WDPConfig);
    m_WDPConfig.ConfigMode = bEnable ? CONFIG_MODE_WDP_ENABLED : 0;
    const int result = QnCall(QNWLAPI.QNWL_WriteAndSetWDPConfig, &m_WDPConfig, 1UL);
    DebugLog(3, "[QnUI] SetWDPConfigToDriver(%d): QNWL_WriteAndSetWDPConfig = %d\n", bEnable, result);
}

void TFormWiFiDisplay::DoWDPSigmaEvent()
{
    DebugLog(3, "[QnUI] Wi-Fi Display event %u\n", m_WDPStatus.WDPStatus);
    // Hand the event to the library again for the next one.
    if (IMainWindow *main = MainWindow())
        main->SetWDPEventHandleToDriver();
}

void TFormWiFiDisplay::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case MSG_WIFIDISPLAY_EVENET: {
        m_WDPStatus = WDP_STATUS_RECORD{};
        ULONG returned = 0;
        const int result = QnCall(QNWLAPI.QNWL_OIDQueryInfo, QT_OID_WDP_STATUS, static_cast<void *>(&m_WDPStatus),
                                  static_cast<ULONG>(sizeof m_WDPStatus), &returned);
        DebugLog(3, "[QnUI] QT_OID_WDP_STATUS query = %d\n", result);
        DoWDPSigmaEvent();
        break;
    }
    default: TFormBase::Dispatch(Message); break;
    }
}
