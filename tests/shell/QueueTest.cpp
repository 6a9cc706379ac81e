// The main window's connection action queue on the simulated library: how
// requests merge, when the queue holds, what a run carries out, and that a
// request queued during a running request's prompt leaves that request alone.
#include "ConnectionFixture.h"

#include "core/QnwlLib.h"
#include "core/Text.h"
#include "direct/WiFiDirectForm.h"
#include "platform/vcl/Vcl.h"
#include "shell/MainForm.h"
#include "station/PeapIdPwdForm.h"

#include <cstring>

using namespace connection;

namespace {

std::string Join(const std::vector<std::string> &items)
{
    std::string out;
    for (const std::string &i : items)
        out += (out.empty() ? "" : ",") + i;
    return out;
}

class Queue : public ConnectionWorld {
protected:
    // A request by its short name: "R" a rescan, "A".."Z" a profile of that
    // name, "G:A" a soft-token profile, "E" a profile with nothing to connect to.
    BOOL Request(const std::string &conf)
    {
        if (conf == "R")
            return FormMain->InsertRescanAction();
        WLANPROFILE p{};
        if (conf == "E")
            p = WLANPROFILE{};
        else if (conf.rfind("G:", 0) == 0)
            p = SoftTokenProfile(conf.substr(2).c_str(), "Nowhere");
        else
            p = PskProfile(conf.c_str(), "Nowhere");
        // The requester's record dies with this call.
        return FormMain->InsertAction(ACTION_PROFILE, reinterpret_cast<std::uintptr_t>(&p));
    }

    // The queue as short names, head first.
    std::string Queued() const
    {
        std::vector<std::string> names;
        for (const ActionQueue::Entry &a : FormMain->m_pActionDataList.Entries()) {
            if (a.action.nType == ACTION_RESCAN)
                names.push_back("R");
            else if (a.profile)
                names.push_back(std::string(qn::FieldText(a.profile->strProfileName)).empty()
                                    ? "E"
                                    : std::string(qn::FieldText(a.profile->strProfileName)));
            else
                names.push_back("type" + std::to_string(a.action.nType));
        }
        return Join(names);
    }

    size_t Scans() const { return Calls("QNWL_SiteSurveyScan(").size(); }

    // The tunnel prompt showing holds the queue.
    void HoldByPrompt() { FormPeapIdPwd->Show(); }
    void ReleasePrompt() { FormPeapIdPwd->Hide(); }
};

struct MergeRow {
    const char *name;
    std::vector<std::string> whileHeld; // queued while the prompt shows
    std::string queuedWhileHeld;        // the queue then
    std::vector<std::string> afterward; // queued once the prompt is gone
    std::vector<BOOL> results;          // what each of those returned
    std::string queuedAfter;            // the queue at the end
    std::string connected;              // profiles handed to the library, in order
    size_t scans;                       // rescans carried out
};

TEST_F(Queue, RequestsMergeAndHoldAsTheRulesSay)
{
    const MergeRow rows[] = {
        {"ANewRescanDropsQueuedRescansAndGoesLast", {"R", "A", "R"}, "A,R", {}, {}, "A,R", "", 0},
        {"AProfileRequestDropsAllButTheNewestQueuedOne", {"A", "B", "C"}, "C,B", {}, {}, "C,B", "", 0},
        {"ARescanOnAnEmptyQueueRunsAtOnce", {}, "", {"R"}, {TRUE}, "", "", 1},
        {"ARescanAtTheHeadHoldsUntilANewRescanReplacesIt", {"R", "A"}, "R,A", {"C", "R"}, {FALSE, TRUE}, "", "C,A", 1},
        {"AProfileAheadOfARescanRunsWithIt", {"A", "R"}, "A,R", {"R"}, {TRUE}, "", "A", 1},
        {"ASoftTokenProfileAheadOfARescanHolds", {"G:A", "R"}, "A,R", {"R"}, {FALSE}, "A,R", "", 0},
        {"AnEmptyProfileEndsTheRunAndLeavesTheRestQueued", {"E", "R"}, "E,R", {"A"}, {TRUE}, "R", "A", 0},
    };
    Start(Scenario(51));
    for (const MergeRow &row : rows) {
        SCOPED_TRACE(row.name);
        FormMain->m_pActionDataList.Clear();
        const std::vector<std::string> connectedBefore = ConnectedNames();
        const size_t scansBefore = Scans();

        HoldByPrompt();
        for (const std::string &r : row.whileHeld)
            EXPECT_FALSE(Request(r)) << r;
        EXPECT_EQ(Queued(), row.queuedWhileHeld);
        ReleasePrompt();
        for (size_t i = 0; i < row.afterward.size(); ++i)
            EXPECT_EQ(Request(row.afterward[i]), row.results[i]) << row.afterward[i];

        EXPECT_EQ(Queued(), row.queuedAfter);
        const std::vector<std::string> all = ConnectedNames();
        EXPECT_EQ(Join({all.begin() + static_cast<std::ptrdiff_t>(connectedBefore.size()), all.end()}), row.connected);
        EXPECT_EQ(Scans() - scansBefore, row.scans);
    }
}

TEST_F(Queue, WithTheRadioOffProfilesAreDroppedButSsidAndBssidJoinsGoOn)
{
    Start(Scenario(51));
    ASSERT_NE(QnCall(QNWLAPI.QNWL_SetAndWriteRadioState, FALSE), 0);
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_ReadRadioStatus), 0);
    const size_t before = ConnectedNames().size();

    WLANPROFILE p = PskProfile("Dropped", "Elsewhere");
    const BYTE bssid[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::memcpy(p.BSSID, bssid, sizeof bssid);
    EXPECT_TRUE(FormMain->InsertAction(ACTION_PROFILE, reinterpret_cast<std::uintptr_t>(&p)));
    EXPECT_TRUE(FormMain->InsertAction(ACTION_SSID, reinterpret_cast<std::uintptr_t>(&p.SSID)));
    EXPECT_TRUE(FormMain->InsertAction(ACTION_BSSID, reinterpret_cast<std::uintptr_t>(p.BSSID)));

    EXPECT_EQ(ConnectedNames().size(), before);
    const std::vector<std::string> ssid = Calls("QNWL_SetSSID(");
    ASSERT_EQ(ssid.size(), 1u);
    EXPECT_NE(ssid[0].find("Elsewhere"), std::string::npos) << ssid[0];
    const std::vector<std::string> joins = Calls("QNWL_SetBSSID(");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_NE(joins[0].find("00:11:22:33:44:55"), std::string::npos) << joins[0];
    EXPECT_TRUE(FormMain->m_pActionDataList.Entries().empty());
}

// The Wi-Fi Direct window hands over a pseudo profile that lives only during
// its call, and a credential inside a record the next driver event rewrites.
TEST_F(Queue, AHeldEntryKeepsItsOwnCopyOfTheRequestersData)
{
    Start(Scenario(51));
    ASSERT_NE(FormWiFiDirect, nullptr);
    WIFIDIRECT_STATUS &status = FormWiFiDirect->m_WiFiDirectStatus;

    HoldByPrompt();
    status = WIFIDIRECT_STATUS{};
    std::memcpy(status.PseudoAdhoc.Ssid.Ssid, "DIRECT-pseudo", 13);
    status.PseudoAdhoc.Ssid.SsidLength = 13;
    FormWiFiDirect->GenerateSeudoWiFiDirectProfile();

    status = WIFIDIRECT_STATUS{};
    WIFIDIRECT_WPS_DONE_CONTENT &content = status.WpsDone.WpsDoneContent;
    std::memcpy(content.Ssid.Ssid, "DIRECT-group", 12);
    content.Ssid.SsidLength = 12;
    const BYTE peer[6] = {0x02, 0x10, 0x20, 0x30, 0x40, 0x50};
    std::memcpy(content.PeerMac, peer, sizeof peer);
    std::memcpy(content.Key, "group-key-12345", 15);
    content.KeyLength = 15;
    FormWiFiDirect->ConnectWiFiDirectCredential();

    // The next event overwrites the record both requests came from.
    std::memset(&status, 0xEE, sizeof status);
    ReleasePrompt();
    EXPECT_TRUE(FormMain->InsertRescanAction());

    const std::vector<std::string> profiles = Calls("QNWL_SetWLANProfile(");
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_NE(profiles[0].find("ssid=\"DIRECT-pseudo\", type=7"), std::string::npos) << profiles[0];
    const std::vector<std::string> credentials = Calls("QNWL_ConnectWPSProfileWithWifiDirectWpse(");
    ASSERT_EQ(credentials.size(), 1u);
    EXPECT_NE(credentials[0].find("ssid=\"DIRECT-group\", peer=02:10:20:30:40:50"), std::string::npos)
        << credentials[0];
    EXPECT_EQ(credentials[0].find("group-key"), std::string::npos) << credentials[0];
    EXPECT_TRUE(FormMain->m_pActionDataList.Entries().empty());
}

// While the tunnel prompt of the running request is open, timers and messages
// keep queueing. Those requests wait behind it; the running one is neither
// replaced nor removed in their place, and runs once.
class RunningPrompt : public Queue, public ::testing::WithParamInterface<bool> {};

TEST_P(RunningPrompt, RequestsQueuedDuringThePromptWaitBehindTheRunningOne)
{
    const bool answered = GetParam();
    Start(Scenario(21));
    // B waits behind the soft-token profile H until a rescan moves the queue.
    HoldByPrompt();
    ASSERT_FALSE(Request("B"));
    ASSERT_FALSE(Request("G:H"));
    ReleasePrompt();
    ASSERT_EQ(Queued(), "H,B");

    std::string queuedDuringPrompt, workingDuringPrompt;
    BOOL nestedResult = TRUE;
    DialogAnswerer answer(FormPeapIdPwd, [&](int showing) {
        if (showing > 1) {
            FormPeapIdPwd->ModalResult = mrCancel;
            return;
        }
        nestedResult = Request("C");
        queuedDuringPrompt = Queued();
        workingDuringPrompt = std::string(qn::FieldText(FormMain->m_pProfData->strProfileName));
        if (answered) {
            FormPeapIdPwd->editTunnelID->Text = "token-user";
            FormPeapIdPwd->editTunnelPassword->Text = "123456";
            FormPeapIdPwd->BtnOK->Click();
        } else {
            FormPeapIdPwd->ModalResult = mrCancel;
        }
    });
    EXPECT_TRUE(FormMain->InsertRescanAction());

    EXPECT_EQ(answer.Showings(), 1);
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(queuedDuringPrompt, "H,C,B,R");
    EXPECT_EQ(workingDuringPrompt, "H");
    if (answered) {
        EXPECT_EQ(Join(ConnectedNames()), "H,C,B");
        const std::vector<std::string> h1 = Calls("QNWL_SetWLANProfile({name=\"H\",");
        ASSERT_EQ(h1.size(), 1u);
        EXPECT_NE(h1[0].find("id=\"token-user\""), std::string::npos) << h1[0];
        EXPECT_EQ(Queued(), "");
    } else {
        // The cancelled request goes and the run stops; the rest waits.
        EXPECT_EQ(Join(ConnectedNames()), "");
        EXPECT_EQ(Queued(), "C,B,R");
    }
}

// The identity was just given in the rejected-identity dialog, so the next
// soft-token connection does not ask again; the one after that does.
TEST_F(Queue, AfterAReportedFailureTheNextSoftTokenConnectionSkipsThePromptOnce)
{
    Start(Scenario(21));
    DialogAnswerer answer(FormPeapIdPwd, [](int) { FormPeapIdPwd->ModalResult = mrCancel; });
    FormMain->m_nInvalidIdPwdReason = 1;

    EXPECT_TRUE(Request("G:First"));
    EXPECT_EQ(answer.Showings(), 0);
    EXPECT_EQ(FormMain->m_nInvalidIdPwdReason, 3);
    EXPECT_TRUE(Request("G:Second"));
    EXPECT_EQ(answer.Showings(), 1);
    EXPECT_EQ(Join(ConnectedNames()), "First");
}

INSTANTIATE_TEST_SUITE_P(Prompt, RunningPrompt, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Answered" : "Cancelled"; });

} // namespace
