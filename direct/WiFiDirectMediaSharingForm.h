#pragma once
// The media-sharing window: the media server's friendly name and shared
// folder, and starting, restarting and stopping its service.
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

    // The folder last started.
    std::string m_strFolderPath;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void BtnSharingFolderBrowseClick(TObject *Sender);
    void BtnMediaSharingStartClick(TObject *Sender);
    void BtnMediaSharingReStartClick(TObject *Sender);
    void BtnMediaSharingCancelClick(TObject *Sender);
    void TimerCheckStatusTimer(TObject *Sender);

    // The folder shared when the setting names none that exists.
    static std::string DefaultFolder();

private:
    // The folder and name of the fields when the media server can take
    // them; otherwise false, the reason said in a message box.
    bool SettingsTaken(std::string &folder, std::string &name);
};

extern TFormWiFiDirectMediaSharing *FormWiFiDirectMediaSharing;
