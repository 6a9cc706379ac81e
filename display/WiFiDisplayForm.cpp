#include "display/WiFiDisplayForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "shell/MainForm.h"
#include "ui/ResourceForm.h"

TFormWiFiDisplay *FormWiFiDisplay = nullptr;

namespace {

TQnImage *NewButton(TFormWiFiDisplay *owner, const char *name, int left, int top)
{
    auto *button = new TQnImage(owner);
    button->Name = name;
    button->Parent = owner;
    button->SetBounds(left, top, 24, 26);
    button->ImageStyle = gsPushButton;
    button->ImageSource = gsrcImage;
    return button;
}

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

    lvWDPDeviceList = new TListView(this);
    lvWDPDeviceList->Name = "lvWDPDeviceList";
    lvWDPDeviceList->Parent = this;
    lvWDPDeviceList->SetBounds(16, 40, 368, 140);
    lvWDPDeviceList->ViewStyle = vsReport;
    lvWDPDeviceList->ReadOnly = true;
    lvWDPDeviceList->RowSelect = true;
    lvWDPDeviceList->Color = kSkinBackgroundColor;
    for (int width : {20, 115, 105, 110})
        lvWDPDeviceList->Columns->Add()->Width = width;

    rBtnSource = NewRadio(this, "rBtnSource", 16);
    rBtnSink = NewRadio(this, "rBtnSink", 120);
    BtnWDPPlay = NewButton(this, "BtnWDPPlay", 300, 186);
    BtnWDPPause = NewButton(this, "BtnWDPPause", 326, 186);
    BtnWDPTeardown = NewButton(this, "BtnWDPTeardown", 352, 186);
    BtnWDPTeardown->OnClick = Method(this, &TFormWiFiDisplay::BtnWDPTeardownClick);

    SysBtnClose = NewButton(this, "SysBtnClose", 370, 8);
    SysBtnClose->SetBounds(370, 8, 20, 20);
    SysBtnClose->OnClick = Method(this, &TFormWiFiDisplay::SysBtnCloseClick);

    OnCreate = Method(this, &TFormWiFiDisplay::FormCreate);
}

TFormWiFiDisplay::~TFormWiFiDisplay()
{
    if (FormWiFiDisplay == this)
        FormWiFiDisplay = nullptr;
}

void TFormWiFiDisplay::FormCreate(TObject *Sender)
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        ImgBackground->Picture->Assign(r.ImgSiteSurveyFormBG->Picture);
        SysBtnClose->Image0 = r.ImgBtnSiteSurveyFormClose_Normal;
        SysBtnClose->Image1 = r.ImgBtnSiteSurveyFormClose_Down;
        BtnWDPPlay->Image0 = r.ImgBtnPlay_Normal;
        BtnWDPPlay->Image1 = r.ImgBtnPlay_Down;
        BtnWDPPlay->Image3 = r.ImgBtnPlay_Disabled;
        BtnWDPPause->Image0 = r.ImgBtnPause_Normal;
        BtnWDPPause->Image1 = r.ImgBtnPause_Down;
        BtnWDPPause->Image3 = r.ImgBtnPause_Disabled;
        BtnWDPTeardown->Image0 = r.ImgBtnStop_Normal;
        BtnWDPTeardown->Image1 = r.ImgBtnStop_Down;
        BtnWDPTeardown->Image3 = r.ImgBtnStop_Disabled;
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
    if (FormMain)
        FormMain->SetWDPEventHandleToDriver();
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
    default:
        TFormBase::Dispatch(Message);
        break;
    }
}
