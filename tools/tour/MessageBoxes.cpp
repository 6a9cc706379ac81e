#include "tools/tour/MessageBoxes.h"

#include "direct/WiFiDirectForm.h"
#include "platform/win32/Files.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Registry.h"
#include "shell/StoreProblems.h"
#include "ui/ProgressMsgForm.h"
#include "ui/ResourceForm.h"

#include <sys/stat.h>

#include <fstream>

namespace qntour {

namespace {

// The questions the program asks with OK and Cancel; "%s" is a device's name.
constexpr TUIStrId kQuestions[] = {
    STR_WIFIDIRECT_OFF_MSG,
    STR_DELCURRENTPROF,
    STR_MSG_WARNING_CONFIG_GO,
    STR_MSG_CONFIRM_DISCONNECT,
    STR_MSG_ERRCODE_PEER_WITHOUT_PERSISTENT_TABLE,
    STR_WPS_MSGBOX_CONFIGAP_OPEN_CONNECT,
    STR_WPS_MSGBOX_CONFIGAP_RECONFIGURE,
    STR_WPS_MSGBOX_CONFIGAP_PROF_OPEN,
    STR_WPS_MSGBOX_CONFIGAP_UNCONFIGURED_PROF_OPEN,
};

// A device's name has at most 32 characters.
constexpr size_t kLongestName = 32;

std::string LongestQuestion()
{
    const std::string device(kLongestName, 'W');
    std::string longest;
    for (TUIStrId id : kQuestions) {
        const std::string text = ReplaceEveryS(UIStr(id), device);
        if (text.size() > longest.size())
            longest = text;
    }
    return longest;
}

} // namespace

std::vector<BoxMessage> LongestMessages()
{
    // In the words the store tells it with: what is in the store's place.
    const std::string store = QnConfigDir() + "/registry";
    std::vector<BoxMessage> messages;
    for (mode_t kind : {S_IFLNK, S_IFDIR})
        messages.push_back({StoreProblemText({QnRegStoreProblem::NotRead, store, QnFileKindText(kind), {}, {}}), 0});
    messages.push_back({LongestQuestion(), 1});
    return messages;
}

bool ShortenKeyFile()
{
    const std::string key = QnConfigDir() + "/secret.key";
    {
        std::ofstream out(key, std::ios::binary | std::ios::trunc);
        out << "short";
        if (!out)
            return false;
    }
    if (::chmod(key.c_str(), 0600) != 0)
        return false;
    unsigned char made[32];
    return QnUserKey("secret.key", made, sizeof made, true);
}

void ShowLongestProgress(TFormProgressMsg &box)
{
    // Timed as every connection times it, with an eight-digit PIN, at the
    // last step it shows before it closes: the widest percentage it shows,
    // the bar filled as far as it says.
    box.m_bUseTimer = 1;
    box.m_nDuration = TFormWiFiDirect::kProgressTimeOutMs;
    box.m_strMessage = UIStr(STR_WIFIDIRECT_CONNECT_WAIT);
    box.m_strPIN = "12345670";
    box.Show();
    while (box.Visible && box.nProgressBar < TFormProgressMsg::kSteps)
        box.TimerProgressTimer(nullptr);
    // The picture holds still at that step.
    box.TimerProgress->Enabled = false;
}

} // namespace qntour
