/*
 * Builds a page whose transparent, self-sizing picture lies over the skin colour; its default
 * hooks do nothing on entry and let every switch away go through.
 */
#include "ui/BaseFrame.h"

#include "ui/BaseForm.h"

TFrameBase::TFrameBase(TComponent *AOwner) : TFrame(AOwner)
{
    SetBounds(0, 0, 400, 172);
    TabStop = true;
    Color = kSkinBackgroundColor;

    ImgBackground = new TImage(this);
    ImgBackground->Name = "ImgBackground";
    ImgBackground->Parent = this;
    ImgBackground->SetBounds(0, 0, 400, 172);
    ImgBackground->AutoSize = true;
    ImgBackground->Transparent = true;
}

void TFrameBase::OnEnterPage(int)
{}

bool TFrameBase::OnLeavePage(int)
{
    return true;
}
