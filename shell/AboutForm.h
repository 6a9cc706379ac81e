#pragma once
// The About window: versions of the utility, the library and the driver, the
// adapter's address and the maker's web link.
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

class TFormAbout : public TFormBase {
public:
    explicit TFormAbout(TComponent *AOwner);
    ~TFormAbout() override;

    TQnImage *SysBtnClose = nullptr;

    void FormCreate(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
};

extern TFormAbout *FormAbout;
