/*
 * The dialog holds three pages, created once in the constructor, and shows one at a time;
 * ShowDialogPage passes the current-page pointer to ShowPage for every switch. The pages reach the
 * dialog through the global pointer, so a button on one page can bring up another. The free
 * functions at the end supply peer addresses for block-ack sessions, and MacTextToBytes and
 * BlockAckMacText convert between an address's text and its six bytes.
 */
#include "advanced/nSettingForm.h"

#include "advanced/AddBlockAckPage.h"
#include "advanced/DeleteBlockAckPage.h"
#include "advanced/nSettingPage.h"
#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/QnwlLib.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

TForm80211nSetting *Form80211nSetting = nullptr;

TForm80211nSetting::TForm80211nSetting(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "Form80211nSetting";
    Caption = "802.11n Setting";
    ClientWidth = 400;
    ClientHeight = 380;

    Frame80211nSetting = PlacePage(new TFrame80211nSetting(this), 334);
    FrameAddBlockAck = PlacePage(new TFrameAddBlockAck(this), 334);
    FrameDeleteBlockAck = PlacePage(new TFrameDeleteBlockAck(this), 334);

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TForm80211nSetting::SysBtnCloseClick);
    MarkCloseButton(SysBtnClose);

    OnCreate = Method(this, &TForm80211nSetting::FormCreate);
    OnShow = Method(this, &TForm80211nSetting::FormShow);
}

TForm80211nSetting::~TForm80211nSetting()
{
    // The settings page tests this global for null before it switches pages, so the pointer must
    // not outlive the form.
    ForgetInstance(Form80211nSetting, this);
}

void TForm80211nSetting::FormCreate(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TForm80211nSetting::FormCreate()\n");
    if (FormResource) {
        SetSkinPictures(FormResource->ImgAdvancedFormBG, SysBtnClose, FormResource->ImgBtnAdvancedFormClose_Normal,
                        FormResource->ImgBtnAdvancedFormClose_Down);
    }
    TFormBase::FormCreate(Sender);
    lblCaptionText->Caption = "802.11n Setting";
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    DebugLog(3, "[QnUI] <-- TForm80211nSetting::FormCreate()\n");
}

void TForm80211nSetting::FormShow(TObject *Sender)
{
    // Each showing starts on the settings page, even if the dialog was last closed on the add or
    // delete page.
    ShowDialogPage(Frame80211nSetting);
}

void TForm80211nSetting::SysBtnCloseClick(TObject *Sender)
{
    Close();
}

void TForm80211nSetting::ShowDialogPage(TFrameBase *page)
{
    ShowPage(m_pCurrentPage, page);
}

void TForm80211nSetting::MacTextToBytes(std::string_view text, BYTE *mac)
{
    std::string digits;
    for (char c : text)
        if (c != '-')
            digits += c;
    // Cleared first, so that bytes a short text does not reach read as zero.
    std::memset(mac, 0, 6);
    if (digits.size() > 12)
        digits.resize(12);
    HexTextToBytes(digits.c_str(), mac, 6);
}

// The connected address serves only to order the list: an access point missing from the driver's
// table is not added.
std::vector<std::array<BYTE, 6>> BlockAckCandidates()
{
    std::array<BYTE, 6> connected{};
    WLAN_STATUS status{};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}});
    if (status.status == QnStatus_Connected && QnCall(QNWLAPI.QNWL_ReadRadioStatus) != 0)
        std::copy(std::begin(status.apBssid), std::end(status.apBssid), connected.begin());

    std::vector<std::array<BYTE, 6>> peers;
    BA_PEER_LIST list{};
    ULONG returned = 0;
    const ULONG oid = QnOidForWinOS(QNWLAPI.nWinOS, QT_OID_802_11_BA_PEER_LIST_XP, QT_OID_802_11_BA_PEER_LIST);
    const int result =
        QnCall(QNWLAPI.QNWL_OIDQueryInfo, oid, static_cast<void *>(&list), ULONG{sizeof list}, &returned);
    // Only the low byte of the answer tells success: 0x100 counts as a failure, 0x101 does not. On
    // failure the list stays empty.
    if ((result & 0xFF) != 0) {
        // The driver's count is bounded by the array's room before it is used as an index limit.
        const ULONG count = std::min<ULONG>(list.Count, std::size(list.Peer));
        for (ULONG i = 0; i < count; ++i) {
            std::array<BYTE, 6> mac{};
            std::copy(std::begin(list.Peer[i].PeerMac), std::end(list.Peer[i].PeerMac), mac.begin());
            if (std::any_of(mac.begin(), mac.end(), [](BYTE b) { return b != 0; }))
                peers.push_back(mac);
        }
    }
    const bool hasConnected = std::any_of(connected.begin(), connected.end(), [](BYTE b) { return b != 0; });
    const auto at = hasConnected ? std::find(peers.begin(), peers.end(), connected) : peers.end();
    // Moves one entry to the front and keeps the order of the rest: A B C D with C connected
    // becomes C A B D.
    if (at != peers.end())
        std::rotate(peers.begin(), at, at + 1);
    return peers;
}

std::string BlockAckMacText(const BYTE *mac)
{
    // Twelve digits, five dashes and the terminating zero make 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}
