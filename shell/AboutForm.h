/*
 * Declares a form of labels, group boxes and two images, with its event handlers and two helpers
 * that turn a file path into text. The control pointers start null, so code may use them only once
 * they have been assigned.
 */
#pragma once
// The About window: versions and dates of the utility, the library and the
// driver, the adapter's address and the maker's web link.
#include "platform/vcl/StdCtrls.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <string>

class TFormAbout : public TFormBase {
public:
    explicit TFormAbout(TComponent *AOwner);
    // The base destructor is virtual, so deleting the form through a base pointer also runs this
    // one.
    ~TFormAbout() override;

    TQnImage *SysBtnClose = nullptr;
    TGroupBox *grpBoxVersion = nullptr;
    TGroupBox *grpBoxMAC = nullptr;
    TLabel *lblUtilityVersionText = nullptr;
    TLabel *lblDriverVersionText = nullptr;
    TLabel *lblSDKVersionText = nullptr;
    TLabel *lblUtilityVersion = nullptr;
    TLabel *lblDriverVersion = nullptr;
    TLabel *lblSDKVersion = nullptr;
    TLabel *lblUtilityDateText = nullptr;
    TLabel *lblDriverDateText = nullptr;
    TLabel *lblSDKDateText = nullptr;
    TLabel *lblUtilityDate = nullptr;
    TLabel *lblDriverDate = nullptr;
    TLabel *lblSDKDate = nullptr;
    TLabel *lblMAC = nullptr;
    TLabel *lblCopyRightText = nullptr;
    TLabel *lblCopyRightReservedText = nullptr;
    TQnImage *ImgQuenor = nullptr;

    // The last values shown.
    std::string m_strUtilityVersion;
    std::string m_strSdkVersion;
    std::string m_strMacAddress;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    void ImgQuenorClick(TObject *Sender);

    // Both helpers return their text by value, so the caller holds its own copy.
    std::string GetFileVersionText(const std::string &path);
    std::string GetFileDateText(const std::string &path);
};

// A raw pointer: it neither keeps the form alive nor deletes it.
extern TFormAbout *FormAbout;
