#pragma once
// The advanced settings window and its tabs.
#include "advanced/AdvancedCCXPage.h"
#include "advanced/AdvancedCertManagementPage.h"
#include "advanced/AdvancedTestPage.h"
#include "advanced/AdvancedWMMPage.h"
#include "advanced/AdvancedWirelessPage.h"
#include "ui/BaseForm.h"
#include "ui/BaseFrame.h"
#include "ui/QnImage.h"

class TFormAdvanced : public TFormBase {
public:
    static constexpr int kTabSlots = 6;
    struct TabSlot {
        int Left = 0;
        int Width = 0;
        int Key = 0;
    };
    // Tab keys of the strip.
    enum { TAB_WIRELESS = 1, TAB_CERT = 2, TAB_CCX = 3, TAB_WMM = 4, TAB_TEST = 5 };

    explicit TFormAdvanced(TComponent *AOwner);
    ~TFormAdvanced() override;

    TQnImage *SysBtnClose = nullptr;
    TQnImage *TabBtnWireless = nullptr;
    TQnImage *TabBtnCertCenter = nullptr;
    TQnImage *TabBtnCCX = nullptr;
    TQnImage *TabBtnWMM = nullptr;
    TQnImage *TabBtnTest = nullptr;
    TFrameAdvancedWireless *FrameAdvancedWireless = nullptr;
    TFrameAdvancedCertManagement *FrameAdvancedCertManagement = nullptr;
    TFrameAdvancedCCX *FrameAdvancedCCX = nullptr;
    TFrameAdvancedWMM *FrameAdvancedWMM = nullptr;
    TFrameAdvancedTest *FrameAdvancedTest = nullptr;

    TabSlot m_aTabSlot[kTabSlots];
    int m_nLastTabSlot = -1;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void InitSkinAndText();
    void TabBtnWirelessClick(TObject *Sender);
    void TabBtnCertCenterClick(TObject *Sender);
    void TabBtnCCXClick(TObject *Sender);
    void TabBtnWMMClick(TObject *Sender);
    void TabBtnTestClick(TObject *Sender);
    // Closes the two test dialogs, then this window.
    void SysBtnCloseClick(TObject *Sender);
    // Adds a tab to the strip or removes it; false only when the strip is full.
    bool LayoutTabButton(bool bAdd, TControl *pTab, int nKey);

private:
    void SelectTab(TQnImage *tab, TFrameBase *page);
};

extern TFormAdvanced *FormAdvanced;
