#pragma once
// The media-sharing window.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <string>

class TFormWiFiDirectMediaSharing : public TFormBase {
public:
    explicit TFormWiFiDirectMediaSharing(TComponent *AOwner);
    ~TFormWiFiDirectMediaSharing() override;

    TQnImage *BtnMediaSharingStart = nullptr;
    TQnImage *BtnMediaSharingReStart = nullptr;
    TQnImage *BtnMediaSharingCancel = nullptr;
    TQnImage *SysBtnClose = nullptr;
    TLabel *lblServiceStatusText = nullptr;
    TLabel *lblServiceStatus = nullptr;
    TLabel *lblServerName = nullptr;
    TEdit *editServerName = nullptr;
    TLabel *lblSharingFolder = nullptr;
    TEdit *editSharingFolder = nullptr;
    TQnImage *BtnSharingFolderBrowse = nullptr;
    TTimer *TimerCheckStatus = nullptr;

    std::string m_strFolderPath;

    void FormCreate(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
};

extern TFormWiFiDirectMediaSharing *FormWiFiDirectMediaSharing;
