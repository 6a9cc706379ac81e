// Names too long for their labels are cut by characters, never inside one:
// the site survey's details, the link's status line and the main window's
// name, and the Wi-Fi Direct drawing's device labels, each with its own
// count of characters.
#include "ProgramFixture.h"

#include "common/Utf.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectTopology.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/LinkInfoForm.h"
#include "shell/LinkInfoWirelessPage.h"
#include "shell/MainForm.h"
#include "station/SiteSurveyForm.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Every byte belongs to a whole character: nothing a cut split in two.
bool WholeCharacters(const std::string &text)
{
    std::vector<char16_t> wide(text.size() + 1);
    qn::Utf8ToUtf16(text, wide.data(), wide.size());
    return qn::Utf16ToUtf8(wide.data(), -1) == text;
}

// A name and how each label shows it: the site survey's SSID (16 characters
// whole, else 15 and ".."), the status line's SSID (20, else 20 and ".."),
// a device of the Wi-Fi Direct drawing (8, else 8 and ".."). Each name fits
// the 32 bytes an SSID or a device name has; the characters of two, three
// and four bytes stand at the cut, exactly at each count and one past it.
struct Name {
    const char *text;
    const char *survey;
    const char *status;
    const char *device;
};
const Name kNames[] = {
    // The site survey's count.
    {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", "ABCDEFGH.."},
    {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNO..", "ABCDEFGHIJKLMNOPQ", "ABCDEFGH.."},
    {"Café-Zürich-Süd", "Café-Zürich-Süd", "Café-Zürich-Süd", "Café-Zür.."},
    {"éééééééééééééééé", "éééééééééééééééé", "éééééééééééééééé", "éééééééé.."},
    {"ABCDEFGHIJKLMNééé", "ABCDEFGHIJKLMNé..", "ABCDEFGHIJKLMNééé", "ABCDEFGH.."},
    {"Cafe-東京東京東京", "Cafe-東京東京東京", "Cafe-東京東京東京", "Cafe-東京東.."},
    {"ABCDEFGHIJKLMN東京", "ABCDEFGHIJKLMN東京", "ABCDEFGHIJKLMN東京", "ABCDEFGH.."},
    {"ABCDEFGHIJKLMN東京東", "ABCDEFGHIJKLMN東..", "ABCDEFGHIJKLMN東京東", "ABCDEFGH.."},
    {"ABCDEFGHIJKLMN𠮷𠮷", "ABCDEFGHIJKLMN𠮷𠮷", "ABCDEFGHIJKLMN𠮷𠮷", "ABCDEFGH.."},
    {"ABCDEFGHIJKLMN𠮷𠮷𠮷", "ABCDEFGHIJKLMN𠮷..", "ABCDEFGHIJKLMN𠮷𠮷𠮷", "ABCDEFGH.."},
    // The status line's.
    {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO..", "ABCDEFGHIJKLMNOPQRST", "ABCDEFGH.."},
    {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNO..", "ABCDEFGHIJKLMNOPQRST..", "ABCDEFGH.."},
    {"ABCDEFGHIJKLMNOPQRSé", "ABCDEFGHIJKLMNO..", "ABCDEFGHIJKLMNOPQRSé", "ABCDEFGH.."},
    {"ABCDEFGHIJKLMNOPQRSéé", "ABCDEFGHIJKLMNO..", "ABCDEFGHIJKLMNOPQRSé..", "ABCDEFGH.."},
    {"ABCDEFGHIJKLMNOPQ東京東", "ABCDEFGHIJKLMNO..", "ABCDEFGHIJKLMNOPQ東京東", "ABCDEFGH.."},
    {"ABCDEFGHIJKLMNOPQ東京東京", "ABCDEFGHIJKLMNO..", "ABCDEFGHIJKLMNOPQ東京東..", "ABCDEFGH.."},
    {"ABCDEFGHIJKLMNOPQ𠮷𠮷𠮷", "ABCDEFGHIJKLMNO..", "ABCDEFGHIJKLMNOPQ𠮷𠮷𠮷", "ABCDEFGH.."},
    {"ABCDEFGHIJKLMNOPQR𠮷𠮷𠮷", "ABCDEFGHIJKLMNO..", "ABCDEFGHIJKLMNOPQR𠮷𠮷..", "ABCDEFGH.."},
    // The device labels'.
    {"ABCDEFGH", "ABCDEFGH", "ABCDEFGH", "ABCDEFGH"},
    {"ABCDEFGHI", "ABCDEFGHI", "ABCDEFGHI", "ABCDEFGH.."},
    {"éééééééé", "éééééééé", "éééééééé", "éééééééé"},
    {"ééééééééé", "ééééééééé", "ééééééééé", "éééééééé.."},
    {"東京東京東京東京", "東京東京東京東京", "東京東京東京東京", "東京東京東京東京"},
    {"東京東京東京東京東", "東京東京東京東京東", "東京東京東京東京東", "東京東京東京東京.."},
    {"𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷", "𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷", "𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷", "𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷"},
    {"ABCDEFG𠮷", "ABCDEFG𠮷", "ABCDEFG𠮷", "ABCDEFG𠮷"},
    {"ABCDEFG𠮷𠮷", "ABCDEFG𠮷𠮷", "ABCDEFG𠮷𠮷", "ABCDEFG𠮷.."},
};

// A label made wide enough for any of the names, so that only the count of
// characters cuts them; its width again afterwards.
class Widened {
public:
    explicit Widened(TLabel *label) : m_label(label), m_width(label->Width) { label->Width = 2000; }
    ~Widened() { m_label->Width = m_width; }

private:
    TLabel *m_label;
    int m_width;
};

class LabelCut : public shelltest::ProgramTest {};

TEST_F(LabelCut, NamesAreCutByCharactersAsEachLabelCounts)
{
    // Each name an access point of the survey's world.
    std::string aps;
    for (size_t i = 0; i < std::size(kNames); ++i) {
        char bssid[32];
        std::snprintf(bssid, sizeof bssid, "02:00:00:00:05:%02X", static_cast<unsigned>(i + 1));
        aps += "[AP.N" + std::to_string(i) + "]\nSSID=" + kNames[i].text + "\nBSSID=" + bssid +
               "\nChannel=1\nSignal=-50\nSecurity=Open\n";
    }
    Start(shelltest::ScenarioText("WinOS=51\nAdmin=1\nSignalJitter=0\n", "RetryMs=200\n", "Bands=abg\n", aps));
    if (HasFatalFailure())
        return;
    TFormSiteSurvey &survey = *FormSiteSurvey;
    survey.BtnSiteSurveyRescanClick(&survey);
    ASSERT_TRUE(Pump([&] {
        return survey.lvApList->Items->Count == static_cast<int>(std::size(kNames)) && !survey.m_bRescan;
    })) << survey.lvApList->Items->Count
        << " networks listed";

    TFormWiFiDirect &direct = *FormWiFiDirect;
    TLabel *status = FormLinkInfo->FrameLinkInfoWireless->lblStatus;
    const Widened wide[] = {Widened(survey.lblSSID), Widened(status), Widened(direct.lblDevice[2]),
                            Widened(direct.lblDeviceSub[0])};
    for (const Name &n : kNames) {
        const std::string text = n.text;
        SCOPED_TRACE(text + " (" + std::to_string(qn::Utf8Length(text)) + " characters, " +
                     std::to_string(text.size()) + " bytes)");

        // The site survey's details of its row.
        int row = -1;
        for (int i = 0; i < survey.lvApList->Items->Count && row < 0; ++i)
            if (survey.lvApList->Items->Item[i]->SubItems->Strings[0] == text)
                row = i;
        ASSERT_GE(row, 0) << "not listed";
        survey.lvApList->ItemIndex = row;
        EXPECT_EQ(std::string(survey.lblSSID->Caption), n.survey) << "the site survey's SSID";
        EXPECT_EQ(std::string(survey.lblSSID->Hint), text);

        // The status line of the link to it, and the main window's name.
        WLAN_STATUS st{};
        st.ssid.SsidLength = static_cast<ULONG>(text.size());
        std::memcpy(st.ssid.Ssid, text.data(), text.size());
        const UCHAR bssid[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
        std::memcpy(st.apBssid, bssid, 6);
        std::string line, address;
        FormLinkInfo->DisplayAPStatus(line, address, st);
        EXPECT_EQ(line, std::string(n.status) + " <--> 00-11-22-33-44-55 ") << "the status line";
        // The main window's label has no count of its own: only its width cuts.
        const std::string main = FormMain->lblSSID->Caption;
        EXPECT_TRUE(WholeCharacters(main)) << main;
        EXPECT_TRUE(main == text || (main.size() > 2 && main.substr(main.size() - 2) == ".." &&
                                     text.rfind(main.substr(0, main.size() - 2), 0) == 0))
            << main;

        // A device of the Wi-Fi Direct drawing, in the middle of the ring,
        // and a member of its group beside it.
        _WIFI_DIRECT_TOPOPOGY device{};
        device.ulStringLen = static_cast<ULONG>(text.size());
        std::memcpy(device.chDeviceName, text.data(), text.size());
        device.nNumOfSubMember = 1;
        device.vecSubDeviceList.push_back(device);
        direct.m_vecTopology = {device};
        direct.m_nVecTopologySize = 1;
        direct.m_nIndexInVecForDevice0 = -2;
        direct.m_nIndexInVecForDevice2_0 = 0;
        direct.UpdateTopology();
        EXPECT_EQ(std::string(direct.lblDevice[2]->Caption), n.device) << "a device of the ring";
        EXPECT_EQ(std::string(direct.lblDeviceSub[0]->Caption), n.device) << "a member of a group";
        EXPECT_EQ(std::string(direct.ImgDevice[2]->Hint), text);
    }
}

} // namespace
