/*
 * Builds the tabbed window that hosts the advanced pages and decides which tabs are on offer. The
 * constructor makes the pages, buttons and handlers; FormCreate then loads pictures and hints and
 * seeds the tab strip; each FormShow lays the strip out afresh from the library's capability
 * flags. A tab click goes through SelectTab, which marks the button and switches the page. Tab
 * positions live in m_aTabSlot, with m_nLastTabSlot as the index of the last slot in use, or -1
 * for an empty strip.
 */
#include "advanced/AdvancedForm.h"

#include "advanced/MFPTestForm.h"
#include "advanced/nSettingForm.h"
#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/QnwlLib.h"
#include "ui/ResourceForm.h"

TFormAdvanced *FormAdvanced = nullptr;

TFormAdvanced::TFormAdvanced(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormAdvanced";
    ClientWidth = 400;
    ClientHeight = 380;

    // The pages must exist before FormCreate runs, since InitSkinAndText calls into the
    // certificate page without a null check.
    FrameAdvancedWireless = PlacePage(new TFrameAdvancedWireless(this), 334);
    FrameAdvancedCertManagement = PlacePage(new TFrameAdvancedCertManagement(this), 334);
    FrameAdvancedCCX = PlacePage(new TFrameAdvancedCCX(this), 334);
    FrameAdvancedWMM = PlacePage(new TFrameAdvancedWMM(this), 334);
    FrameAdvancedTest = PlacePage(new TFrameAdvancedTest(this), 334);

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormAdvanced::SysBtnCloseClick);
    MarkCloseButton(SysBtnClose);

    // These left positions hold only until FormShow, which moves each offered tab to the end of
    // the strip built so far.
    TabBtnWireless = NewTabButton("TabBtnWireless", 8);
    TabBtnCertCenter = NewTabButton("TabBtnCertCenter", 34);
    TabBtnCCX = NewTabButton("TabBtnCCX", 63);
    TabBtnWMM = NewTabButton("TabBtnWMM", 93);
    TabBtnTest = NewTabButton("TabBtnTest", 123);
    TabBtnWireless->OnClick = Method(this, &TFormAdvanced::TabBtnWirelessClick);
    TabBtnCertCenter->OnClick = Method(this, &TFormAdvanced::TabBtnCertCenterClick);
    TabBtnCCX->OnClick = Method(this, &TFormAdvanced::TabBtnCCXClick);
    TabBtnWMM->OnClick = Method(this, &TFormAdvanced::TabBtnWMMClick);
    TabBtnTest->OnClick = Method(this, &TFormAdvanced::TabBtnTestClick);

    OnCreate = Method(this, &TFormAdvanced::FormCreate);
    OnShow = Method(this, &TFormAdvanced::FormShow);
}

TFormAdvanced::~TFormAdvanced()
{
    ForgetInstance(FormAdvanced, this);
}

void TFormAdvanced::FormCreate(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormAdvanced::FormCreate()\n");
    InitSkinAndText();
    TFormBase::FormCreate(Sender);
    // Slot 0's Left is the origin of the strip: the first tab added takes its position from the
    // slot, not from the button. LayoutTabButton never changes that value, so it survives the
    // reset in FormShow.
    for (TabSlot &slot : m_aTabSlot)
        slot = TabSlot{};
    m_aTabSlot[0].Left = 8; // the design left of the wireless tab
    m_nLastTabSlot = -1;
    DebugLog(3, "[QnUI] <-- TFormAdvanced::FormCreate()\n");
}

void TFormAdvanced::InitSkinAndText()
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgAdvancedFormBG, SysBtnClose, r.ImgBtnAdvancedFormClose_Normal,
                        r.ImgBtnAdvancedFormClose_Down);
        SetImagePictures(TabBtnWireless, r.ImgBtnAdvancedWireless_Normal, r.ImgBtnAdvancedWireless_Down,
                         r.ImgBtnAdvancedWireless_Disabled);
        SetImagePictures(TabBtnCertCenter, r.ImgBtnAdvancedCertCenter_Normal, r.ImgBtnAdvancedCertCenter_Down,
                         r.ImgBtnAdvancedCertCenter_Disabled);
        SetImagePictures(TabBtnCCX, r.ImgBtnAdvancedCCX_Normal, r.ImgBtnAdvancedCCX_Down, r.ImgBtnAdvancedCCX_Disabled);
        SetImagePictures(TabBtnWMM, r.ImgBtnAdvancedWMM_Normal, r.ImgBtnAdvancedWMM_Down, r.ImgBtnAdvancedWMM_Disabled);
        SetImagePictures(TabBtnTest, r.ImgBtnAdvancedTest_Normal, r.ImgBtnAdvancedTest_Down,
                         r.ImgBtnAdvancedTest_Disabled);
    }
    FrameAdvancedCertManagement->InitSkin();
    // The caption and hints are set even without a resource form; the button pictures above depend
    // on it.
    lblCaptionText->Caption = UIStr(STR_BtnHintAdvanced);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    TabBtnWireless->Hint = UIStr(STR_BtnHintAdvanced);
    TabBtnWMM->Hint = UIStr(STR_BtnHintWMM);
    TabBtnCCX->Hint = UIStr(STR_BtnHintCCX);
    TabBtnCertCenter->Hint = UIStr(STR_BtnHntCertCenter);
    TabBtnTest->Hint = UIStr(STR_BtnHintTest);
}

void TFormAdvanced::FormShow(TObject *Sender)
{
    // The tab of the page it opens on shows chosen: Ctrl+Tab goes on from it.
    for (TQnImage *tab : {TabBtnWireless, TabBtnCCX, TabBtnWMM, TabBtnTest})
        tab->ImageIndex = 0;
    TabBtnCertCenter->ImageIndex = 1;

    // The wireless tab keeps its slot at the left end but is never shown.
    TabBtnWireless->Visible = false;
    // Without this reset a second show would append to the tabs of the first and could run out of
    // slots.
    m_nLastTabSlot = -1;
    // The hidden tab still pushes the others right: with a width of 26, the next one would start
    // at 8 + 26 = 34.
    LayoutTabButton(true, TabBtnWireless, TAB_WIRELESS);

    // Offered tabs are packed in call order, so an unsupported feature leaves no gap: without CCX,
    // the WMM tab follows the certificate tab directly. A tab that finds the strip full is hidden,
    // as it has no position of its own.
    const auto offer = [this](TQnImage *tab, bool offered, int key) {
        if (offered) {
            tab->Visible = true;
            if (!LayoutTabButton(true, tab, key))
                tab->Visible = false;
        } else {
            tab->Visible = false;
            LayoutTabButton(false, tab, key);
        }
    };
    // The certificate tab needs both WAPI support and a suitable adapter type. The flags are
    // compared with 1, so another non-zero value does not count as support.
    offer(TabBtnCertCenter, QNWLAPI.bSupportWAPI == 1 && IsAdapterTypeAtLeast4() != 0, TAB_CERT);
    offer(TabBtnCCX, QNWLAPI.bSupportCCX == 1, TAB_CCX);
    offer(TabBtnWMM, QNWLAPI.bSupportWMM == 1, TAB_WMM);
    offer(TabBtnTest, QNWLAPI.bShowTestDialog == 1, TAB_TEST);

    // The window always opens on the certificate page.
    ShowPage(nullptr, FrameAdvancedCertManagement);
}

void TFormAdvanced::SelectTab(TQnImage *tab, TFrameBase *page)
{
    // Going over all the buttons leaves exactly one marked, whichever was marked before.
    for (TQnImage *t : {TabBtnWireless, TabBtnCertCenter, TabBtnCCX, TabBtnWMM, TabBtnTest})
        t->ImageIndex = t == tab ? 1 : 0;
    ShowPage(m_pCurrentPage, page);
}

void TFormAdvanced::TabBtnWirelessClick(TObject *Sender)
{
    SelectTab(TabBtnWireless, FrameAdvancedWireless);
}

void TFormAdvanced::TabBtnCertCenterClick(TObject *Sender)
{
    SelectTab(TabBtnCertCenter, FrameAdvancedCertManagement);
}

void TFormAdvanced::TabBtnCCXClick(TObject *Sender)
{
    SelectTab(TabBtnCCX, FrameAdvancedCCX);
}

void TFormAdvanced::TabBtnWMMClick(TObject *Sender)
{
    SelectTab(TabBtnWMM, FrameAdvancedWMM);
}

void TFormAdvanced::TabBtnTestClick(TObject *Sender)
{
    SelectTab(TabBtnTest, FrameAdvancedTest);
}

void TFormAdvanced::SysBtnCloseClick(TObject *Sender)
{
    // The 802.11n dialog is opened non-modally, so it can still be up when this window closes.
    // Either pointer may be null.
    if (FormMFPTest)
        FormMFPTest->SysBtnCloseClick(Sender);
    if (Form80211nSetting)
        Form80211nSetting->SysBtnCloseClick(Sender);
    Close();
}

// Keeps the used slots contiguous from 0 to m_nLastTabSlot, each starting where the one before it
// ends. Adding appends at the right end; removing closes the gap and moves the later buttons left.
// Only positions change here, so the caller must set visibility.
bool TFormAdvanced::LayoutTabButton(bool bAdd, TControl *pTab, int nKey)
{
    if (bAdd) {
        // With six slots the last index is 5; at that point an add is refused and nothing changes.
        if (m_nLastTabSlot >= kTabSlots - 1)
            return false;
        if (m_nLastTabSlot < 0) {
            m_nLastTabSlot = 0;
            pTab->Left = m_aTabSlot[0].Left;
        } else {
            const TabSlot &last = m_aTabSlot[m_nLastTabSlot];
            pTab->Left = last.Left + last.Width;
            ++m_nLastTabSlot;
        }
        TabSlot &slot = m_aTabSlot[m_nLastTabSlot];
        slot.Left = pTab->Left;
        slot.Width = pTab->Width;
        slot.Key = nKey;
        return true;
    }

    int found = -1;
    // Slots beyond m_nLastTabSlot are not searched, so entries left from an earlier show are
    // ignored. An absent key counts as success, which lets FormShow remove tabs it has not added.
    for (int i = 0; i <= m_nLastTabSlot; ++i) {
        if (m_aTabSlot[i].Key == nKey) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return true;
    // Indexed by tab key, so the order must match the TAB_ values; key 0 marks an emptied slot and
    // has no button.
    TQnImage *const tabs[] = {nullptr, TabBtnWireless, TabBtnCertCenter, TabBtnCCX, TabBtnWMM, TabBtnTest};
    // Each step pulls the next slot's width and key into this one, then works out where the next
    // slot starts. With slots at 8, 38 and 68 and widths 30, 30 and 20, removing the middle tab
    // moves the last one to 38 and leaves the freed slot's Left at 38 + 20 = 58.
    for (int j = found; j < m_nLastTabSlot; ++j) {
        m_aTabSlot[j].Width = m_aTabSlot[j + 1].Width;
        m_aTabSlot[j].Key = m_aTabSlot[j + 1].Key;
        m_aTabSlot[j + 1].Left = m_aTabSlot[j].Left + m_aTabSlot[j].Width;
        const int key = m_aTabSlot[j].Key;
        if (key >= TAB_WIRELESS && key <= TAB_TEST)
            tabs[key]->Left = m_aTabSlot[j].Left;
    }
    // The slot's Left stays: it is where the next added tab goes.
    m_aTabSlot[m_nLastTabSlot].Width = 0;
    m_aTabSlot[m_nLastTabSlot].Key = 0;
    // The index does not return to -1 here. Once the sole tab is gone, slot 0 has zero width, so
    // the next add uses slot 1 at the same Left.
    if (m_nLastTabSlot > 0)
        --m_nLastTabSlot;
    return true;
}
