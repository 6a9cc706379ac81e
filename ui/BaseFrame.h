#pragma once
// The base of every page that a skinned window switches between.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TFrameBase : public TFrame {
public:
    explicit TFrameBase(TComponent *AOwner);

    // The page comes to the front; callers pass 0.
    virtual void OnEnterPage(int);
    // Asked before another page replaces this one: false keeps this page.
    virtual bool OnLeavePage(int);

    TImage *ImgBackground = nullptr;
};
