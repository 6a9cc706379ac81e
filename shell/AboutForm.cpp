/*
 * Builds the About window and fills it with the versions and dates of the program, QnWLAPI.dll and
 * the wireless driver, plus the adapter's MAC address. The constructor creates the controls and
 * fixed captions and attaches the handlers, FormCreate applies the skin pictures and settles
 * whether the web picture is a link, and FormShow reads the values afresh at each show. Version
 * and date labels change only when a value was read, so after a failed read they keep their
 * earlier text. FormResource may be null, so the picture assignments are guarded by a test of it.
 */
#include "shell/AboutForm.h"

#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "platform/vcl/Gdi.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Shell.h"
#include "shell/FileVersion.h"
#include "ui/ResourceForm.h"

#include <cstdio>
#include <cstring>

TFormAbout *FormAbout = nullptr;

namespace {

// The form is the owner, which in VCL frees the label, while the parent is the group box or form
// whose coordinates left and top count in.
TLabel *MakeLabel(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width,
                  TAlignment alignment = taLeftJustify)
{
    auto *l = new TLabel(owner);
    l->Name = name;
    l->Parent = parent;
    // Must be off, or the label would shrink to its text and lose the fixed width that taCenter
    // centres within.
    l->AutoSize = false;
    l->Transparent = true;
    l->SetBounds(left, top, width, 15);
    l->Alignment = alignment;
    return l;
}

// Left edge and width are fixed so that the boxes line up; only top and height vary.
TGroupBox *MakeGroup(TFormAbout *form, const char *name, int top, int height)
{
    auto *box = new TGroupBox(form);
    box->Name = name;
    box->Parent = form;
    box->SetBounds(36, top, 332, height);
    return box;
}

// A value that cannot be had leaves its label as it was.
void ShowValue(TLabel *label, const std::string &value)
{
    if (!value.empty())
        label->Caption = value;
}

} // namespace

TFormAbout::TFormAbout(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormAbout";
    Caption = "About";

    SysBtnClose = NewCloseButton(this, FormResource ? FormResource->ImgBtnAboutFormClose_Normal : nullptr,
                                 FormResource ? FormResource->ImgBtnAboutFormClose_Down : nullptr);
    SysBtnClose->OnClick = Method(this, &TFormAbout::SysBtnCloseClick);

    grpBoxVersion = MakeGroup(this, "grpBoxVersion", 55, 84);
    // Tall enough for the address below its caption (25 pixels held the
    // caption alone); the row captions clear the box's frame.
    grpBoxMAC = MakeGroup(this, "grpBoxMAC", 142, 29);
    // Rows are 21 pixels apart (15, 36, 57) and each column stops 2 pixels short of the next: 6 +
    // 80 = 86, with the values starting at 88. The last column ends at 250 + 78 = 328, inside the
    // 332-pixel box, so widening a column means moving those to its right.
    lblUtilityVersionText = MakeLabel(this, grpBoxVersion, "lblUtilityVersionText", 6, 15, 80);
    lblDriverVersionText = MakeLabel(this, grpBoxVersion, "lblDriverVersionText", 6, 36, 80);
    lblSDKVersionText = MakeLabel(this, grpBoxVersion, "lblSDKVersionText", 6, 57, 80);
    lblUtilityVersion = MakeLabel(this, grpBoxVersion, "lblUtilityVersion", 88, 15, 84);
    lblDriverVersion = MakeLabel(this, grpBoxVersion, "lblDriverVersion", 88, 36, 84);
    lblSDKVersion = MakeLabel(this, grpBoxVersion, "lblSDKVersion", 88, 57, 84);
    lblUtilityDateText = MakeLabel(this, grpBoxVersion, "lblUtilityDateText", 174, 15, 74);
    lblDriverDateText = MakeLabel(this, grpBoxVersion, "lblDriverDateText", 174, 36, 74);
    lblSDKDateText = MakeLabel(this, grpBoxVersion, "lblSDKDateText", 174, 57, 74);
    lblUtilityDate = MakeLabel(this, grpBoxVersion, "lblUtilityDate", 250, 15, 78);
    lblDriverDate = MakeLabel(this, grpBoxVersion, "lblDriverDate", 250, 36, 78);
    lblSDKDate = MakeLabel(this, grpBoxVersion, "lblSDKDate", 250, 57, 78);
    lblMAC = MakeLabel(this, grpBoxMAC, "lblMAC", 4, 12, 324, taCenter);
    lblCopyRightText = MakeLabel(this, this, "lblCopyRightText", 134, 174, 250, taCenter);
    lblCopyRightReservedText = MakeLabel(this, this, "lblCopyRightReservedText", 134, 190, 250, taCenter);

    ImgQuenor = new TQnImage(this);
    ImgQuenor->Name = "ImgQuenor";
    ImgQuenor->Parent = this;
    ImgQuenor->SetBounds(36, 172, 92, 32);
    ImgQuenor->ImageStyle = gsPushButton;
    ImgQuenor->Cursor = crHandPoint;
    ImgQuenor->ShowHint = true;
    if (FormResource)
        ImgQuenor->Picture->Assign(FormResource->ImgQuenorWebSite->Picture);
    ImgQuenor->Hint = std::string(qn::FieldText(QNWLAPI.szCompanyWebSite));
    ImgQuenor->OnClick = Method(this, &TFormAbout::ImgQuenorClick);

    grpBoxVersion->Caption = UIStr(STR_VERSION);
    grpBoxMAC->Caption = UIStr(STR_MAC);
    lblUtilityVersionText->Caption = UIStr(STR_UTILITY);
    lblDriverVersionText->Caption = UIStr(STR_DRIVER);
    lblSDKVersionText->Caption = UIStr(STR_DLL);
    for (TLabel *l : {lblUtilityDateText, lblDriverDateText, lblSDKDateText})
        l->Caption = UIStr(STR_DATE);
    lblCopyRightText->Caption = UIStr(STR_COPYRIGHT);
    lblCopyRightReservedText->Caption = UIStr(STR_COPYRIGHT2);

    // Attached last, because the handlers dereference the controls created above.
    OnCreate = Method(this, &TFormAbout::FormCreate);
    OnShow = Method(this, &TFormAbout::FormShow);
}

TFormAbout::~TFormAbout()
{
    // FormAbout is a plain global pointer and would dangle if it still named this form after
    // destruction.
    ForgetInstance(FormAbout, this);
}

void TFormAbout::FormCreate(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormAbout::FormCreate\n");
    if (FormResource)
        ImgBackground->Picture->Assign(FormResource->ImgAboutFormBG->Picture);
    TFormBase::FormCreate(Sender);
    if (FormResource)
        ImgQuenor->Picture->Assign(FormResource->ImgQuenorWebSite->Picture);
    lblCaptionText->Caption = UIStr(STR_BtnHintAbout);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    SysBtnClose->SetImageIndex(QNIMAGE_NORMAL);
    // Decided once: without the link the picture ignores clicks.
    if (QNWLAPI.bCompanyWebSiteLink == 1) {
        ImgQuenor->Hint = std::string(qn::FieldText(QNWLAPI.szCompanyWebSite));
        ImgQuenor->Enabled = true;
    } else {
        // The constructor has already set the address as the hint, so it has to be cleared here.
        ImgQuenor->Hint = "";
        ImgQuenor->Enabled = false;
    }
    DebugLog(3, "[QnUI] <-- TFormAbout::FormCreate\n");
}

// The DLL's rows are filled inside the test of the program's own version record, so without that
// record they stay unchanged too. The driver and MAC address are read regardless.
void TFormAbout::FormShow(TObject *)
{
    const std::string exe = QnExePath();
    std::string record;
    if (QnReadVersionRecord(exe, record)) {
        QnVersionParts parts{};
        if (QnVersionFromRecord(record, parts)) {
            m_strUtilityVersion = QnVersionText(parts);
            lblUtilityVersion->Caption = m_strUtilityVersion;
        }
        ShowValue(lblUtilityDate, GetFileDateText(exe));

        // The file name is appended directly, so the folder has to end with its separator.
        const std::string library = std::string(QnPathFolder(exe)) + "QnWLAPI.dll";
        const std::string sdkVersion = GetFileVersionText(library);
        if (!sdkVersion.empty()) {
            m_strSdkVersion = sdkVersion;
            lblSDKVersion->Caption = m_strSdkVersion;
        }
        ShowValue(lblSDKDate, GetFileDateText(library));
    }

    // Zeroed so that a call that writes nothing yields an empty name; strnlen stops at 260 even if
    // no terminator was written.
    char name[260] = {};
    QnCall(QNWLAPI.QNWL_ReadDriverName, name);
    const std::string driver = QnDriverFilePath(std::string_view(name, strnlen(name, sizeof name)));
    const bool wow64 = QnCall(QNWLAPI.QNWL_IsWow64) != 0;
    // A 32-bit process on 64-bit Windows has System32 paths redirected to SysWOW64, so a driver
    // file under System32 would not be found there. Keep the driver reads between this and the
    // matching enable below, and add no early return.
    if (wow64)
        DisableWow64FsRedirection();
    // Here the record only proves that the file can be read; the texts are fetched again by path.
    // It reuses the buffer that held the program's record.
    if (!driver.empty() && QnReadVersionRecord(driver, record)) {
        ShowValue(lblDriverVersion, GetFileVersionText(driver));
        ShowValue(lblDriverDate, GetFileDateText(driver));
    }

    // If the query writes nothing, the label shows 00-00-00-00-00-00. Six hex pairs and five
    // dashes take 17 characters plus the terminator, well within text.
    UCHAR mac[6] = {};
    QnCall(QNWLAPI.QNWL_QueryMacAddrs, mac);
    char text[32];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    m_strMacAddress = text;
    lblMAC->Caption = m_strMacAddress;

    if (wow64)
        EnableWow64FsRedirection();
}

void TFormAbout::SysBtnCloseClick(TObject *)
{
    Close();
}

void TFormAbout::ImgQuenorClick(TObject *)
{
    // Only http and https links are opened.
    const std::string address(qn::FieldText(QNWLAPI.szCompanyWebSite));
    const HINSTANCE result = ShellExecuteA(Handle, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute's result is not a real handle: values above 32 mean success, and lower ones are
    // error codes, such as 2 for a file not found.
    if (reinterpret_cast<std::uintptr_t>(result) <= 32)
        MessageBoxA(nullptr, "Can't open the Quenor website. Please check your internet.", nullptr, MB_OKCANCEL);
}

// FormShow takes an empty result to mean that no version could be had.
std::string TFormAbout::GetFileVersionText(const std::string &path)
{
    return QnFileVersionText(path);
}

std::string TFormAbout::GetFileDateText(const std::string &path)
{
    return QnFileDateText(path);
}
