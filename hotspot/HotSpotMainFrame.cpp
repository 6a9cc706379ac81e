#include "hotspot/HotSpotMainFrame.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "hotspot/HotSpotForm.h"
#include "platform/win32/Paths.h"
#include "ui/ResourceForm.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD kDeinitSettleMs = 1000;

// The library's hand-over file lives in the user's own folder: it carries
// the entries' passwords.
std::string HandOverFilePath()
{
    const std::string folder = QnConfigDir();
    return folder.empty() ? std::string() : folder + "/HS20.ini";
}

std::string EapTypeText(UCHAR type)
{
    switch (type) {
    case 0: return UIStr(STR_HotSpot_TTLS);
    case 1: return UIStr(STR_HotSpot_CERT);
    case 2: return UIStr(STR_HotSpot_SIM);
    case 3: return UIStr(STR_HotSpot_CREDPSK);
    default: return {};
    }
}

} // namespace

TFrameHotSpotMain::TFrameHotSpotMain(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameHotSpotMain";

    grpBoxHotSpot20 = new TGroupBox(this);
    grpBoxHotSpot20->Name = "grpBoxHotSpot20";
    grpBoxHotSpot20->Parent = this;
    grpBoxHotSpot20->SetBounds(12, 4, 376, 48);
    grpBoxHotSpot20->Caption = UIStr(STR_HotSpot_HS20);

    rBtnEnableHS20 = new TRadioButton(this);
    rBtnEnableHS20->Name = "rBtnEnableHS20";
    rBtnEnableHS20->Parent = grpBoxHotSpot20;
    rBtnEnableHS20->SetBounds(16, 20, 150, 17);
    rBtnEnableHS20->Caption = UIStr(STR_HotSpot_ENABLE);
    rBtnEnableHS20->OnClick = Method(this, &TFrameHotSpotMain::rBtnEnableHS20Click);

    rBtnDisableHS20 = new TRadioButton(this);
    rBtnDisableHS20->Name = "rBtnDisableHS20";
    rBtnDisableHS20->Parent = grpBoxHotSpot20;
    rBtnDisableHS20->SetBounds(200, 20, 150, 17);
    rBtnDisableHS20->Caption = UIStr(STR_HotSpot_DISABLE);
    rBtnDisableHS20->Checked = true;
    rBtnDisableHS20->OnClick = Method(this, &TFrameHotSpotMain::rBtnDisableHS20Click);

    grpBoxPriorityTable = new TGroupBox(this);
    grpBoxPriorityTable->Name = "grpBoxPriorityTable";
    grpBoxPriorityTable->Parent = this;
    grpBoxPriorityTable->SetBounds(12, 56, 376, 270);
    grpBoxPriorityTable->Caption = UIStr(STR_HotSpot_TABLE);

    lvConnSettingTable = new TListView(this);
    lvConnSettingTable->Name = "lvConnSettingTable";
    lvConnSettingTable->Parent = grpBoxPriorityTable;
    lvConnSettingTable->SetBounds(12, 20, 300, 200);
    lvConnSettingTable->ViewStyle = vsReport;
    lvConnSettingTable->ShowColumnHeaders = false;
    lvConnSettingTable->RowSelect = true;
    lvConnSettingTable->ReadOnly = true;
    lvConnSettingTable->Enabled = false;
    lvConnSettingTable->Columns->Add()->Width = 30;
    lvConnSettingTable->Columns->Add()->Width = 270;

    const std::string path = HandOverFilePath();
    qn::CopyToField(m_szIniPath, path);
}

void TFrameHotSpotMain::rBtnEnableHS20Click(TObject *Sender)
{
    if (m_bHS20Enabled)
        return;
    grpBoxHotSpot20->Enabled = false;
    DebugLog(3, "[QnUI] --> rBtnEnableHS20Click success \n");
    QNWLAPI.LoadHS20("HS20.dll");
    if (FormHotSpot) {
        FormHotSpot->TabBtnHotSpotAddProfile->Visible = true;
        FormHotSpot->TabBtnHotSpotAddCredential->Visible = true;
        if (FormHotSpot->m_bShowSigma)
            FormHotSpot->TabBtnHotSpotSigma->Visible = true;
    }

    HS20_ADAPTER_ID id{};
    char guid[256] = {};
    QnCall(QNWLAPI.QNWL_ReadNetCfgInstanceID, guid);
    const std::string_view text = qn::FieldText(guid);
    id.Length = static_cast<UCHAR>(text.size());
    for (size_t i = 0; i < text.size() && i < std::size(id.Guid); ++i)
        id.Guid[i] = static_cast<unsigned char>(text[i]);

    if (QnCall(QNWLAPI.HS20_Init, id) == 1) {
        DebugLog(3, "[QnUI] --> TFrameHotSpotQNWLAPI.HS20_Init() success \n");
        m_bHS20Enabled = true;
        lvConnSettingTable->Enabled = true;
    } else {
        DebugLog(3, "[QnUI] --> TFrameHotSpotQNWLAPI.HS20_Init() failed \n");
    }
    grpBoxHotSpot20->Enabled = true;
}

void TFrameHotSpotMain::rBtnDisableHS20Click(TObject *Sender)
{
    grpBoxHotSpot20->Enabled = false;
    if (FormHotSpot) {
        FormHotSpot->TabBtnHotSpotAddProfile->Visible = false;
        FormHotSpot->TabBtnHotSpotAddCredential->Visible = false;
        if (FormHotSpot->m_bShowSigma)
            FormHotSpot->TabBtnHotSpotSigma->Visible = false;
    }
    lvConnSettingTable->Items->Clear();
    lvConnSettingTable->Enabled = false;

    if (m_bHS20Enabled) {
        const std::string_view path = qn::FieldText(m_szIniPath);
        HS20_INI_PATH iniPath{};
        if (!path.empty() && path.size() < sizeof(iniPath.Path)) {
            std::remove(m_szIniPath);
            iniPath.Length = static_cast<UCHAR>(path.size());
            std::memcpy(iniPath.Path, path.data(), path.size());
            QnCall(QNWLAPI.HS20_Write_IniFile, iniPath);
        } else {
            DebugLog(1, "[QnUI] --> TFrameHotSpotMain: no place for HS20.ini; entries not kept\n");
        }
        if (QnCall(QNWLAPI.HS20_Deinit) == 1) {
            qn::WaitMs(kDeinitSettleMs);
            DebugLog(3, "[QnUI] --> TFrameHotSpotMain: QNWLAPI.HS20_Deinit() succeed\n");
            m_bHS20Enabled = false;
            QNWLAPI.ReleaseHS20();
        } else {
            DebugLog(3, "[QnUI] --> TFrameHotSpotMain: QNWLAPI.HS20_Deinit() fail\n");
        }
    }
    grpBoxHotSpot20->Enabled = true;
}

bool TFrameHotSpotMain::IsConnectedHS20(std::string &text)
{
    if (!m_bHS20Enabled || !FormHotSpot)
        return false;
    HS20_CONNECTED_PARAMETERS params{};
    QnCall(QNWLAPI.HS20_Get_Connected_Parameters, &params);
    bool same = true;
    for (int i = 0; i < 6; ++i) {
        if (params.Bssid[i] != FormHotSpot->bssid[i]) {
            DebugLog(3, "[QnUI] <-- TFormLinkInfo::bssid[%d]=not equal\n", i);
            same = false;
            break;
        }
        DebugLog(3, "[QnUI] <-- TFormLinkInfo::bssid[%d]=equal\n", i);
    }
    if (params.bConnected != 1 || !same)
        return false;
    text = UIStr(STR_HotSpot_AP) + ": " + std::string(qn::FieldText(params.Name)) + " " + UIStr(STR_HotSpot_CONNECTED) +
           ", " + UIStr(STR_HotSpot_EAP) + "-" + EapTypeText(params.ucEapType);
    return true;
}

bool TFrameHotSpotMain::ClearConnectedInfo()
{
    return QnCall(QNWLAPI.HS20_Del_Connected_Parameters) != 0;
}
