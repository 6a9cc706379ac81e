/*
 * Lets the user pick one of the devices that the library reports as waiting to join.
 * FillEnrolleeList reads the table into m_Enrollees and rebuilds the list view from it in the same
 * order, so a row number is also an index into m_Enrollees. It runs when the window is shown, on
 * each timer tick and on Refresh. OK copies the chosen row's MAC address into the profile editor
 * and raises m_bEnrolleeSelected there; OK and the close button both stop the timer before the
 * window goes.
 */
#include "station/SelEnrolleeForm.h"

#include "core/DebugLog.h"
#include "core/ListRead.h"
#include "core/QnwlLib.h"
#include "platform/vcl/Gdi.h"
#include "station/ProfileEditForm.h"
#include "station/WpsCodes.h"
#include "ui/ResourceForm.h"

#include <cstdio>
#include <cstring>

TFormSelEnrollee *FormSelEnrollee = nullptr;

namespace {

std::string MacText(const UCHAR *m)
{
    // Six hex pairs and five dashes make 17 characters, 18 with the terminator, so 24 is enough.
    char text[24];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return text;
}

} // namespace

TFormSelEnrollee::TFormSelEnrollee(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormSelEnrollee";

    // Wide enough to show the last column's header whole beside the first two.
    m_lvEnrolleeList = NewReportList(this, "m_lvEnrolleeList", 12, 40, 376, 130, {150, 150, 200});
    const char *const captions[] = {"MAC address", "Device Password ID", "Model Name"};
    for (int i = 0; i < m_lvEnrolleeList->Columns->Count; ++i)
        m_lvEnrolleeList->Columns->Items[i]->Caption = captions[i];
    m_lvEnrolleeList->RowSelect = true;
    m_lvEnrolleeList->ReadOnly = true;

    BtnRefreshList = NewButton(this, "BtnRefreshList", 200, 180, 90, 25, "Refresh list");
    BtnRefreshList->OnClick = Method(this, &TFormSelEnrollee::BtnRefreshListClick);
    BtnOK = NewButton(this, "BtnOK", 300, 180, 80, 25, "OK");
    BtnOK->OnClick = Method(this, &TFormSelEnrollee::BtnOKClick);
    BtnOK->Default = true;

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormSelEnrollee::SysBtnCloseClick);
    MarkCloseButton(SysBtnClose);

    TimerSelEnrollee = NewTimer(this, "TimerSelEnrollee", 5000, Method(this, &TFormSelEnrollee::TimerSelEnrolleeTimer));

    OnCreate = Method(this, &TFormSelEnrollee::FormCreate);
    OnShow = Method(this, &TFormSelEnrollee::FormShow);
}

TFormSelEnrollee::~TFormSelEnrollee()
{
    ForgetInstance(FormSelEnrollee, this);
}

void TFormSelEnrollee::FormCreate(TObject *Sender)
{
    if (FormResource) {
        SetSkinPictures(FormResource->ImgProfileFormBG, SysBtnClose, FormResource->ImgBtnProfileFormClose_Normal,
                        FormResource->ImgBtnProfileFormClose_Down);
    }
    TFormBase::FormCreate(Sender);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    lblCaptionText->Caption = "Select Enrollee";
}

void TFormSelEnrollee::FormShow(TObject *Sender)
{
    // Filled here at once, because the timer's first tick comes only after its 5 s interval.
    FillEnrolleeList();
    TimerSelEnrollee->Enabled = true;
}

void TFormSelEnrollee::SysBtnCloseClick(TObject *Sender)
{
    TimerSelEnrollee->Enabled = false;
    Close();
}

void TFormSelEnrollee::TimerSelEnrolleeTimer(TObject *Sender)
{
    FillEnrolleeList();
}

void TFormSelEnrollee::BtnRefreshListClick(TObject *Sender)
{
    FillEnrolleeList();
}

void TFormSelEnrollee::BtnOKClick(TObject *Sender)
{
    const int row = m_lvEnrolleeList->ItemIndex;
    // ItemIndex is -1 when no row is selected, so the sign is tested before the cast to size_t.
    if (row >= 0 && static_cast<size_t>(row) < m_Enrollees.size()) {
        if (FormProfileEdit) {
            std::memcpy(FormProfileEdit->m_EnrolleeMac, m_Enrollees[static_cast<size_t>(row)].MacAddr, 6);
            FormProfileEdit->m_bEnrolleeSelected = 1;
        }
        TimerSelEnrollee->Enabled = false;
        ModalResult = mrOk;
        return;
    }
    // Leaving without a choice also ends in mrOk; m_bEnrolleeSelected, which this path does not
    // set, is what tells the two apart.
    if (MessageBoxA(Handle,
                    "No available or selected enrollee, do you want to exit this dialog? Press \"Yes\" to exit.",
                    "Warning!", MB_YESNO) != IDYES)
        return;
    TimerSelEnrollee->Enabled = false;
    ModalResult = mrOk;
}

BOOL TFormSelEnrollee::FillEnrolleeList()
{
    // A call that arrives while a fill is still running returns at once, so m_Enrollees is not
    // replaced while the loop below walks it.
    if (m_bFilling)
        return TRUE;
    m_bFilling = true;
    m_Enrollees =
        qn::ReadList<WSC_EXTREG_ENR_INFO>("QNWL_GetEnrolleeInfo", [](WSC_EXTREG_ENR_INFO *table, ULONG &count) {
            return QnCall(QNWLAPI.QNWL_GetEnrolleeInfo, table, count, &count);
        });
    m_lvEnrolleeList->Items->BeginUpdate();
    m_lvEnrolleeList->Items->Clear();
    for (const WSC_EXTREG_ENR_INFO &e : m_Enrollees) {
        TListItem *item = m_lvEnrolleeList->Items->Add();
        item->Caption = MacText(e.MacAddr);
        item->SubItems->Add(wps::DevicePasswordIdText(e.DevicePasswordId));
        // The name may fill its whole field without a terminator; strnlen stops at the field's end
        // in that case.
        const std::string model(e.ModelName, strnlen(e.ModelName, sizeof e.ModelName));
        item->SubItems->Add(model.empty() ? std::string("Unknown") : model);
    }
    m_lvEnrolleeList->Items->EndUpdate();
    m_bFilling = false;
    return TRUE;
}
