#pragma once
// The 802.11n setting dialog: the settings page with the block-ack tables,
// and the pages that add and delete a block-ack session.
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class TFrame80211nSetting;
class TFrameAddBlockAck;
class TFrameDeleteBlockAck;

class TForm80211nSetting : public TFormBase {
public:
    explicit TForm80211nSetting(TComponent *AOwner);
    ~TForm80211nSetting() override;

    TQnImage *SysBtnClose = nullptr;
    TFrame80211nSetting *Frame80211nSetting = nullptr;
    TFrameAddBlockAck *FrameAddBlockAck = nullptr;
    TFrameDeleteBlockAck *FrameDeleteBlockAck = nullptr;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void SysBtnCloseClick(TObject *Sender);
    // Switches to a page of the dialog.
    void ShowDialogPage(TFrameBase *page);

    // "00-0C-43-..." to six bytes: every '-' dropped, the output zeroed, then
    // the first twelve hexadecimal digits converted.
    static void MacTextToBytes(std::string_view text, BYTE *mac);
};

extern TForm80211nSetting *Form80211nSetting;

// The peers a block-ack session may be added with or deleted for: the
// driver's block-ack peer table, the connected access point first when it is
// among them; all-zero addresses are left out, repeated ones stay.
std::vector<std::array<BYTE, 6>> BlockAckCandidates();
// "%02X-%02X-%02X-%02X-%02X-%02X"
std::string BlockAckMacText(const BYTE *mac);
