/*
 * Hosts four pages in one window and moves between them, with one tab picture lit for the page in
 * front. Every tab click ends in SelectTab(), which the return paths from the add pages also reach
 * by calling the main tab's handler. The add pages come back through ReturnToTable() or
 * CancelModify(), found by way of the FormHotSpot pointer. The main page's m_bLoadingModify tells
 * the tab handlers whether a page opens for a new entry or for an existing one.
 */
#include "hotspot/HotSpotForm.h"

#include "core/Settings.h"
#include "hotspot/HotSpotAddCredentialFrame.h"
#include "hotspot/HotSpotAddProfileFrame.h"
#include "hotspot/HotSpotMainFrame.h"
#include "hotspot/HotSpotSigmaFrame.h"
#include "sdk/HS20.h"
#include "station/SiteSurveyForm.h"
#include "ui/ResourceForm.h"

#include <algorithm>

// Null while no window exists, so code outside the window tests it before use, as the entry
// templates do. The destructor gives it up.
TFormHotSpot *FormHotSpot = nullptr;

TFormHotSpot::TFormHotSpot(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormHotSpot";
    ClientWidth = 400;
    ClientHeight = 380;

    // The pages are built before the tabs and before ShowPage() below; FormCreate() and the tab
    // handlers use them without a null test.
    FrameHotSpotMain = PlacePage(new TFrameHotSpotMain(this), 334);
    FrameHotSpotAddCredential = PlacePage(new TFrameHotSpotAddCredential(this), 334);
    FrameHotSpotAddProfile = PlacePage(new TFrameHotSpotAddProfile(this), 334);
    FrameHotSpotSigma = PlacePage(new TFrameHotSpotSigma(this), 334);

    TabBtnHotSpot = NewTabButton("TabBtnHotSpot", 8);
    // Its pictures are 25 pixels wide.
    TabBtnHotSpot->Width = 25;
    TabBtnHotSpotAddCredential = NewTabButton("TabBtnHotSpotAddCredential", 36);
    TabBtnHotSpotAddProfile = NewTabButton("TabBtnHotSpotAddProfile", 63);
    TabBtnHotSpotSigma = NewTabButton("TabBtnHotSpotSigma", 90);
    TabBtnHotSpot->OnClick = Method(this, &TFormHotSpot::TabBtnHotSpotClick);
    TabBtnHotSpotAddCredential->OnClick = Method(this, &TFormHotSpot::TabBtnHotSpotAddCredentialClick);
    TabBtnHotSpotAddProfile->OnClick = Method(this, &TFormHotSpot::TabBtnHotSpotAddProfileClick);
    TabBtnHotSpotSigma->OnClick = Method(this, &TFormHotSpot::TabBtnHotSpotSigmaClick);

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormHotSpot::SysBtnCloseClick);
    MarkCloseButton(SysBtnClose);

    // The add and test pages come with Hotspot 2.0 switched on.
    TabBtnHotSpotAddCredential->Visible = false;
    TabBtnHotSpotAddProfile->Visible = false;
    TabBtnHotSpotSigma->Visible = false;
    // No page is in front yet, so there is none to leave; later switches pass m_pCurrentPage
    // instead.
    ShowPage(nullptr, FrameHotSpotMain);
    // The test page is opt-in: a missing setting reads as 0, and only the value 1 sets the flag.
    m_bShowSigma = ReadINIInt("Settings", "HS20SIGMA", 0) == 1;

    OnCreate = Method(this, &TFormHotSpot::FormCreate);
}

TFormHotSpot::~TFormHotSpot()
{
    ForgetInstance(FormHotSpot, this);
}

void TFormHotSpot::FormCreate(TObject *Sender)
{
    // Without a skin resource the pictures are skipped, but the captions and hints below are still
    // set.
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgAdvancedFormBG, SysBtnClose, r.ImgBtnAdvancedFormClose_Normal,
                        r.ImgBtnAdvancedFormClose_Down);
        SetImagePictures(TabBtnHotSpot, r.ImgBtnHotSpot_Normal, r.ImgBtnHotSpot_Down, r.ImgBtnHotSpot_Disabled);
        SetImagePictures(TabBtnHotSpotAddCredential, r.ImgBtnHotSpotAddCredential_Normal,
                         r.ImgBtnHotSpotAddCredential_Down, r.ImgBtnHotSpotAddCredential_Disabled);
        SetImagePictures(TabBtnHotSpotAddProfile, r.ImgBtnHotSpotAddProfile_Normal, r.ImgBtnHotSpotAddProfile_Down,
                         r.ImgBtnHotSpotAddProfile_Disabled);
        SetImagePictures(TabBtnHotSpotSigma, r.ImgBtnAdvancedTest_Normal, r.ImgBtnAdvancedTest_Down,
                         r.ImgBtnAdvancedTest_Disabled);
    }
    FrameHotSpotMain->InitSkin();
    TFormBase::FormCreate(Sender);
    // The window's own title; the tray's link texts are for the tray.
    lblCaptionText->Caption = UIStr(STR_HotSpot_HS20);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    TabBtnHotSpot->Hint = UIStr(STR_HotSpot_MAINHINT);
    TabBtnHotSpotAddCredential->Hint = UIStr(STR_HotSpot_CREDHINT);
    TabBtnHotSpotAddProfile->Hint = UIStr(STR_HotSpot_PROFHINT);
    // The constructor showed the main page without going through SelectTab(), so its tab has to be
    // lit here.
    TabBtnHotSpot->ImageIndex = 1;
}

void TFormHotSpot::TabBtnHotSpotClick(TObject *Sender)
{
    SelectTab(TabBtnHotSpot, FrameHotSpotMain);
}

void TFormHotSpot::TabBtnHotSpotAddCredentialClick(TObject *Sender)
{
    // An entry being loaded for modification keeps its own name; only a new one gets a generated
    // default. The name is written before the page comes to the front.
    if (!FrameHotSpotMain->m_bLoadingModify)
        FrameHotSpotAddCredential->editProfName->Text = MakeNewEntryName(HS20_ENTRY_CREDENTIAL);
    SelectTab(TabBtnHotSpotAddCredential, FrameHotSpotAddCredential);
}

void TFormHotSpot::TabBtnHotSpotAddProfileClick(TObject *Sender)
{
    if (!FrameHotSpotMain->m_bLoadingModify)
        FrameHotSpotAddProfile->editProfName->Text = MakeNewEntryName(HS20_ENTRY_PROFILE);
    SelectTab(TabBtnHotSpotAddProfile, FrameHotSpotAddProfile);
}

void TFormHotSpot::TabBtnHotSpotSigmaClick(TObject *Sender)
{
    SelectTab(TabBtnHotSpotSigma, FrameHotSpotSigma);
}

void TFormHotSpot::SysBtnCloseClick(TObject *Sender)
{
    Close();
}

// Matches rows by name prefix alone, whatever their entry type. With prefix "Net", the rows
// "Net2", "Net7b" and "Home9" give "Net8"; numbers freed below the highest are not reused, and
// with no matching row the result is "Net1".
std::string TFormHotSpot::MakeNewEntryName(UCHAR type) const
{
    const std::string prefix = UIStr(type == HS20_ENTRY_CREDENTIAL ? STR_HotSpot_HSPROF : STR_HotSpot_APPROF);
    unsigned highest = 0;
    for (int row = 0; row < FrameHotSpotMain->RowCount(); ++row) {
        const std::string name = FrameHotSpotMain->RowName(row);
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        unsigned long long n = 0;
        // Reading stops at the first non-digit, and a name with no digits after the prefix counts
        // as 0. The cap of 0xFFFFFFFE is applied at each digit, so the 64-bit product cannot
        // overflow and the highest + 1 below still fits an unsigned int.
        for (size_t i = prefix.size(); i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
            n = std::min<unsigned long long>(n * 10 + static_cast<unsigned>(name[i] - '0'), 0xFFFFFFFEull);
        highest = std::max(highest, static_cast<unsigned>(n));
    }
    return prefix + std::to_string(highest + 1);
}

// Runs after a failed library call as well as a successful one, so it must not assume that the
// table changed.
void TFormHotSpot::ReturnToTable(bool endModify)
{
    if (endModify)
        ShowEntryTabs();
    // The new entry may bring a network into reach.
    if (FormSiteSurvey && FormSiteSurvey->BtnSiteSurveyRescan->Enabled)
        FormSiteSurvey->BtnSiteSurveyRescanClick(this);
    TabBtnHotSpotClick(this);
    if (endModify)
        FrameHotSpotMain->ReturnFromModify();
}

// Takes the same way back as a submitted change but without the rescan, since no entry was
// altered.
void TFormHotSpot::CancelModify()
{
    ShowEntryTabs();
    TabBtnHotSpotClick(this);
    FrameHotSpotMain->ReturnFromModify();
}

// Leaves the test page's tab as it is, because that one does not belong to editing entries.
void TFormHotSpot::ShowEntryTabs()
{
    TabBtnHotSpot->Visible = true;
    TabBtnHotSpotAddProfile->Visible = true;
    TabBtnHotSpotAddCredential->Visible = true;
}

void TFormHotSpot::SelectTab(TQnImage *tab, TFrameBase *page)
{
    // Sets all four tabs on each switch, so the one lit before goes out without having to be
    // remembered.
    for (TQnImage *t : {TabBtnHotSpot, TabBtnHotSpotAddCredential, TabBtnHotSpotAddProfile, TabBtnHotSpotSigma})
        t->ImageIndex = t == tab ? 1 : 0;
    ShowPage(m_pCurrentPage, page);
}
