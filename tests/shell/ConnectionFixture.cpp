/*
 * Builds the scenario text and profiles a connection test works with, answers modal windows from a
 * timer, and starts the program with its periodic timers switched off. A test calls Start first,
 * since the forms are reached through globals it relies on, and can then read from the recorded
 * driver calls which profiles were set. A watch running alongside cancels a credential prompt left
 * open too long, so a missing answer ends in a failure instead of a hang.
 */
#include "ConnectionFixture.h"

#include "core/QnwlLib.h"
#include "core/Records.h"
#include "core/Text.h"
#include "platform/vcl/Vcl.h"
#include "shell/LinkInfoForm.h"
#include "shell/MainForm.h"
#include "station/InvalidIdPwdForm.h"
#include "station/PeapIdPwdForm.h"
#include "station/SiteSurveyForm.h"
#include "tests/support/WaitUntil.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace connection {

std::string Scenario(int winOS, const std::string &rest, const std::string &timing)
{
    return shelltest::ScenarioText("WinOS=" + std::to_string(winOS) + "\nAdmin=1\n", "RetryMs=60000\n" + timing,
                                   "MAC=02:1A:3B:4C:5D:6E\n", rest);
}

WLANPROFILE PskProfile(const char *name, const char *ssid)
{
    WLANPROFILE p{};
    FillDefaultProfile(p);
    qn::CopyToField(p.strProfileName, name);
    // The SSID field carries its length separately and needs no terminator: "Home" gives 4. A name
    // longer than the field is cut to fit it.
    const size_t length = std::min(std::strlen(ssid), sizeof p.SSID.Ssid);
    std::memcpy(p.SSID.Ssid, ssid, length);
    p.SSID.SsidLength = static_cast<ULONG>(length);
    p.enumAuthenMode = Ndis802_11AuthModeWPA2PSK;
    p.enumEncryStatus = Ndis802_11Encryption3Enabled;
    qn::CopyToField(p.chPskKey, "queue-test-key-1");
    // Counts the characters of the key above, so the two change together.
    p.nPskKeyLen = 16;
    return p;
}

WLANPROFILE SoftTokenProfile(const char *name, const char *ssid)
{
    WLANPROFILE p = PskProfile(name, ssid);
    // Drops the pre-shared key taken over from PskProfile; the encryption set there stays.
    std::memset(p.chPskKey, 0, sizeof p.chPskKey);
    p.nPskKeyLen = 0;
    p.enumAuthenMode = Ndis802_11AuthModeWPA2;
    p.b8021X = 1;
    p.enumAuthenProtocol = QN_EAP_PEAP;
    p.enumTunnel = QN_EAP_TYPE_GTC;
    p.nPasswordMode = QN_PASSWORD_SOFT_TOKEN;
    qn::CopyToField(p.chID, "token-user");
    return p;
}

// The form is held by plain pointer and looked at on each tick, so it must outlive this object.
DialogAnswerer::DialogAnswerer(TCustomForm *form, std::function<void(int)> answer)
    : m_form(form), m_answer(std::move(answer)), m_timer(nullptr)
{
    m_timer.Interval = 10;
    m_timer.OnTimer = [this](TObject *) {
        m_ticked = true;
        if (!m_form || !m_form->Visible) {
            // A tick that finds the window hidden arms the next showing.
            m_answered = false;
            return;
        }
        if (m_answered)
            return;
        // Set before the answer runs: an answer that processes messages can let the timer tick
        // again, and that tick must not answer the same showing twice.
        m_answered = true;
        m_answer(++m_showings);
    };
    m_timer.Enabled = true;
    // A timer that has not ticked yet may stay silent in a modal loop entered
    // right away; let it tick once here.
    testsupport::WaitOptions options;
    options.poll = 2ms;
    options.between = [] { Application->ProcessMessages(); };
    if (!testsupport::WaitUntil([this] { return m_ticked; }, 30s, options))
        ADD_FAILURE() << "the timer that answers " << (m_form ? std::string(m_form->Name) : "a window")
                      << " never ticked";
}

void ConnectionWorld::Start(const std::string &scenario)
{
    ProgramTest::Start(scenario);
    // A fatal assertion in the base returns only from the base's function, so the forms may not
    // exist here.
    if (HasFatalFailure())
        return;
    // Only the test queues requests: the reconnect, rescan and scan timers
    // and the poller stay off.
    FormMain->StopMainTimers();
    FormMain->TimerScanTable->Enabled = false;
    FormMain->TimerCheckIniDebugMode->Enabled = false;
    if (FormLinkInfo)
        FormLinkInfo->TimerLinkInfo->Enabled = false;
    if (FormSiteSurvey) {
        FormSiteSurvey->TimerSiteSurvey->Enabled = false;
        FormSiteSurvey->TimerReScanOn->Enabled = false;
    }
    Watch(100ms, [this] { CloseForgottenDialogs(); });
    Settle();
}

void ConnectionWorld::CloseForgottenDialogs()
{
    TCustomForm *const prompts[2] = {FormPeapIdPwd, FormInvalidIdPwd};
    const auto now = std::chrono::steady_clock::now();
    for (int i = 0; i < 2; ++i) {
        if (!prompts[i] || !prompts[i]->Visible) {
            // Moves along while the prompt is hidden, so the 8 seconds count one unbroken showing.
            m_shownSince[i] = now;
            continue;
        }
        if (now - m_shownSince[i] > 8s) {
            ADD_FAILURE() << std::string(prompts[i]->Name) << " was left unanswered";
            prompts[i]->ModalResult = mrCancel;
            m_shownSince[i] = now;
        }
    }
}

std::vector<std::string> ConnectionWorld::ConnectedNames() const
{
    std::vector<std::string> names;
    for (const std::string &line : Calls("QNWL_SetWLANProfile(")) {
        const size_t at = line.find("{name=");
        if (at == std::string::npos)
            continue;
        const size_t end = line.find(',', at);
        // Skips the six characters of "{name="; without a comma, substr runs to the end of the
        // line.
        std::string name = line.substr(at + 6, end - at - 6);
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        names.push_back(name);
    }
    return names;
}

} // namespace connection
