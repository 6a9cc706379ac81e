// The library's call-back and the main window's message rows, driven through
// the simulated library: its connection engine raises the rejected-identity,
// time-out, change-password and PAC codes, and qnsimctl raises any code; the
// credential prompts closed by an unplug or by Escape.
// Every effect checked here is the main thread's.
#include "ConnectionFixture.h"

#include "core/QnwlLib.h"
#include "core/Text.h"
#include "platform/vcl/Vcl.h"
#include "platform/win32/Window.h"
#include "shell/MainForm.h"
#include "station/InvalidIdPwdForm.h"
#include "station/PeapIdPwdForm.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileForm.h"
#include "station/SiteSurveyForm.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ScenarioBuilder.h"
#include "ui/ResourceForm.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstring>
#include <functional>

using namespace connection;

namespace {

// An 802.1X network whose server knows three users: one with a fixed
// password, one who must change it, and one on EAP-FAST.
const std::string kCorp = "[AP.Corp]\nSSID=QuenorCorp\nBSSID=00:22:33:44:55:66\nChannel=11\nSignal=-50\n"
                          "Security=WPA2\nCipher=AES\nEapServer=1\n"
                          "EapUser=PEAP,alice,right-pass-1\nEapUser=PEAP,bob,old-pass-1,change\n"
                          "EapUser=FAST,carol,fast-pass-1\n";

// Stored as the active profile, so ConnectActiveProfile picks it up. Whether the server accepts it
// depends on the EapUser lines in kCorp: alice with "wrong-pass-0" is rejected, since the server
// knows her by "right-pass-1".
std::string CorpProfile(const char *method, const char *identity, const char *password)
{
    return std::string("[Profile.Corp]\nSSID=QuenorCorp\nSecurity=WPA2\nCipher=AES\nMethod=") + method +
           "\nIdentity=" + identity + "\nPassword=" + password + "\nActive=1\n";
}

// The home network and its stored profile, the active one.
const std::string kHome =
    testsupport::ScenarioBuilder().HomeNetwork().HomeProfile().Set("Profile.Home", "Active", "1").Text();

class Callback : public ConnectionWorld {
protected:
    void TearDown() override
    {
        // The library table is global and outlives the test, so the level raised by CaptureLog is
        // put back before the world is taken down.
        QNWLAPI.nDebugMode = 0;
        ConnectionWorld::TearDown();
    }

    // Connects the active stored profile as the reconnect timer would.
    void ConnectActiveProfile()
    {
        // Set by hand so that a later 0 in this flag shows that the program gave up reconnecting.
        FormMain->m_bReConnect = 1;
        FormMain->InitCard_SetOidFromReg(FALSE, TRUE);
    }

    // Runs the main loop until the link is up and returns false when the time runs out. It looks
    // at the present state, so a link still up from an earlier connection satisfies it at once.
    bool Connected(std::chrono::milliseconds timeout = 10s)
    {
        return Pump([&] { return LinkStatus() == QnStatus_Connected; }, timeout);
    }

    // Everything the program writes to its log from here on.
    void CaptureLog()
    {
        // The level is raised before the capture begins. GoogleTest allows one stderr capture at a
        // time, so each call needs a matching CapturedLog before the next.
        QNWLAPI.nDebugMode = 5;
        ::testing::internal::CaptureStderr();
    }
    // Ends the capture and hands back what was written since CaptureLog. A second call without a
    // new capture is not allowed.
    std::string CapturedLog() { return ::testing::internal::GetCapturedStderr(); }

    static std::string Caption(const TLabel *l) { return std::string(l->Caption); }
};

TEST_F(Callback, ARejectedIdentityAsksAtOnceAndTheNewCredentialsConnectWithoutReachingTheLog)
{
    Start(Scenario(51, kCorp + CorpProfile("PEAP", "alice", "wrong-pass-0")));
    int reason = -1;
    std::string message;
    bool asksIdentity = false;
    size_t disconnects = 0;
    // The state is copied while the dialog is open, because OK starts a new connection that may
    // change it. The checks come after the connection has finished.
    DialogAnswerer answer(FormInvalidIdPwd, [&](int) {
        reason = FormMain->m_nInvalidIdPwdReason;
        message = Caption(FormInvalidIdPwd->lblMessage);
        asksIdentity = FormInvalidIdPwd->editTunnelID->Visible && FormInvalidIdPwd->editTunnelPassword->Visible;
        // Counted at the moment the dialog shows, so the check below proves that the disconnect
        // came before the question and not as part of the new connection.
        disconnects = Calls("QNWL_Disconnect(").size();
        FormInvalidIdPwd->editTunnelID->Text = "alice";
        FormInvalidIdPwd->editTunnelPassword->Text = "right-pass-1";
        FormInvalidIdPwd->BtnOK->Click();
    });
    CaptureLog();
    ConnectActiveProfile();
    const bool connected = Connected();
    // The capture is ended before the first ASSERT, which would otherwise leave the test with
    // stderr still redirected.
    const std::string log = CapturedLog();

    ASSERT_TRUE(connected);
    EXPECT_EQ(answer.Showings(), 1);
    EXPECT_EQ(reason, 1);
    EXPECT_EQ(message, UIStr(STR_INVALID_IDPW));
    EXPECT_TRUE(asksIdentity);
    EXPECT_GE(disconnects, 1u);
    // The rejected identity is not retried: the queue's request, then the dialog's.
    EXPECT_EQ(ConnectedNames().size(), 2u);
    // Still 1 because the dialog was answered with OK; closing it without an answer leaves 0, as
    // the time-out test shows.
    EXPECT_EQ(FormMain->m_bReConnect, 1);
    EXPECT_EQ(FormMain->m_nIdentityRetryCount, 0);
    // Finding the code's own line also proves that the log was really captured; on an empty log
    // the search for secrets below would pass without testing anything.
    EXPECT_NE(log.find("[QnUI][qsCallBackFunc] >>QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED<<"), std::string::npos);
    for (const char *secret : {"wrong-pass-0", "right-pass-1"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// The profile connected either is the one active at start-up, or one the
// user activates in the profile list later (with none active at start-up).
struct TimeOutCase {
    const char *name;
    // Chooses the path to the first send: true goes through the reconnect path, false through the
    // profile list's Activate button. The time-outs must be handled alike on both.
    bool activeAtStart;
};
QN_CASE_PRINTS_ITS_NAME(TimeOutCase)

const TimeOutCase kTimeOutCases[] = {
    {"TheStartUpProfile", true},
    {"AProfileActivatedInTheList", false},
};

class CallbackTimeOut : public Callback, public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(CallbackTimeOut, TimeOutsAreAnsweredByThreeResendsOfThatProfileAndTheFourthIsReported)
{
    const bool atStart = GetParam().activeAtStart;
    // The profile itself is the same in both cases, just its Active flag differs. EapTimeoutMs=60
    // keeps the test short, as four time-outs then add about 240 ms of waiting.
    Start(Scenario(51,
                   "[AP.Corp]\nSSID=QuenorCorp\nBSSID=00:22:33:44:55:66\nChannel=11\nSignal=-50\n"
                   "Security=WPA2\nCipher=AES\nEapServer=0\n"
                   "[Profile.Corp]\nSSID=QuenorCorp\nSecurity=WPA2\nCipher=AES\nMethod=PEAP\n"
                   "Identity=alice\nPassword=right-pass-1\nActive=" +
                       std::string(atStart ? "1" : "0") + "\n",
                   "EapTimeoutMs=60\n"));
    // The record of connections grows through the whole test, so what was there before the profile
    // is asked for is left out of the count.
    const size_t before = ConnectedNames().size();
    size_t sendsBeforeDialog = 0;
    int reason = -1;
    std::string message;
    bool asksNothing = false;
    DialogAnswerer answer(FormInvalidIdPwd, [&](int) {
        // Taken inside the handler, so that it counts what was sent up to the report and nothing
        // that might follow it.
        sendsBeforeDialog = ConnectedNames().size() - before;
        reason = FormMain->m_nInvalidIdPwdReason;
        message = Caption(FormInvalidIdPwd->lblMessage);
        asksNothing = !FormInvalidIdPwd->editTunnelID->Visible && !FormInvalidIdPwd->editTunnelPassword->Visible;
        // Closed without OK: nothing reconnects.
        FormInvalidIdPwd->ModalResult = mrCancel;
    });
    if (atStart) {
        ConnectActiveProfile();
    } else {
        // The list has to be filled before a row can be selected. The scenario stores a single
        // profile, so index 0 is Corp, and the button's handler then works on the selected row.
        FormProfile->RefreshProfileList();
        ASSERT_EQ(FormProfile->lvProfileList->Items->Count, 1);
        FormProfile->lvProfileList->ItemIndex = 0;
        FormProfile->BtnProfileActivateClick(nullptr);
    }
    // The result is kept and asserted further down, so the names of the profiles sent are still
    // compared when the dialog does not come.
    const bool reported = Pump([&] { return answer.Showings() > 0; });
    const std::vector<std::string> all = ConnectedNames();
    const std::vector<std::string> sent(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    // Every send, the first and the three re-sends, is the profile asked for.
    EXPECT_EQ(sent, std::vector<std::string>(sent.size(), "Corp"));
    ASSERT_TRUE(reported) << sent.size() << " sends";
    // One first send and three re-sends make four. The name check above takes its expected length
    // from the sends themselves, so the number has to be checked here.
    EXPECT_EQ(sendsBeforeDialog, 4u);
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(message, UIStr(STR_PEAP_TIMEOUT));
    EXPECT_TRUE(asksNothing);
    // The count of re-sends starts afresh after the report, so a later connection gets its three
    // tries again.
    EXPECT_EQ(FormMain->m_nIdentityRetryCount, 0);
    EXPECT_EQ(FormMain->m_bReConnect, 0);
}

INSTANTIATE_TEST_SUITE_P(Profiles, CallbackTimeOut, ::testing::ValuesIn(kTimeOutCases), testsupport::CaseName{});

TEST_F(Callback, AChangePasswordRequestIsAnsweredWithTheStoredPasswordThenTheNewOneIsAskedFor)
{
    // Bob's entry on the server carries the "change" mark, so his right password leads to a
    // request for a new one. The time-out of 8000 ms leaves room for the prompt to be answered
    // before the exchange expires.
    Start(Scenario(51, kCorp + CorpProfile("PEAP", "bob", "old-pass-1"), "EapTimeoutMs=8000\n"));
    // Starts as "unset" so that the empty password expected below can come just from the prompt
    // itself, not from a handler that did not run.
    std::string proposedIdentity, proposedPassword = "unset";
    DialogAnswerer answer(FormPeapIdPwd, [&](int) {
        // Read before anything is typed: the prompt proposes the identity but must not offer the
        // old password.
        proposedIdentity = FormPeapIdPwd->m_strIdentity;
        proposedPassword = FormPeapIdPwd->m_strPassword;
        FormPeapIdPwd->editTunnelPassword->Text = "new-pass-2";
        FormPeapIdPwd->BtnOK->Click();
    });
    CaptureLog();
    ConnectActiveProfile();
    const bool connected = Connected();
    const std::string log = CapturedLog();

    // The library compares the answer with the password it knows; a wrong
    // one would have been rejected instead of leading to the prompt.
    ASSERT_TRUE(connected);
    EXPECT_EQ(answer.Showings(), 1);
    EXPECT_EQ(proposedIdentity, "bob");
    EXPECT_EQ(proposedPassword, "");
    // The new password has also replaced the old one in the working profile, where a later
    // connection would take it from.
    EXPECT_EQ(qn::FieldText(FormMain->m_pProfData->chPassword), "new-pass-2");
    EXPECT_EQ(FormMain->m_bReConnect, 1);
    const std::vector<std::string> writes = Calls("QNWL_WriteIDnPasswd(");
    // An ASSERT, as the next line reads the second entry. That entry is the answer with the new
    // password, recorded with an empty identity and the password masked.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1], "QNWL_WriteIDnPasswd(\"\", ********)");
    // Neither password may appear in the program's log or in the record of library calls, which
    // are two separate places to leak it.
    for (const char *secret : {"old-pass-1", "new-pass-2"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        for (const std::string &w : writes)
            EXPECT_EQ(w.find(secret), std::string::npos) << w;
    }
}

TEST_F(Callback, APacIsSavedOnProvisioningAndHandedBackOnTheNextConnection)
{
    Start(Scenario(51, kCorp + CorpProfile("FAST", "carol", "fast-pass-1")));
    ConnectActiveProfile();
    ASSERT_TRUE(Connected());
    // Waited for, since the link can be up before the main thread has handled the code that saves
    // the PAC.
    ASSERT_TRUE(Pump([&] { return Calls("QNWL_FastPacSave(").size() == 1; }));
    EXPECT_EQ(qn::FieldText(szPacAID), "QuenorAS-Corp");

    QnCall(QNWLAPI.QNWL_Disconnect);
    // The link must be seen to go down first; otherwise the next Connected would be satisfied by
    // the old connection and the PAC would not be asked for again.
    ASSERT_TRUE(Pump([&] { return LinkStatus() != QnStatus_Connected; }));
    ConnectActiveProfile();
    ASSERT_TRUE(Connected());

    // One load for two connections: the first had no PAC to load and was given one, the second
    // used it.
    EXPECT_EQ(Calls("QNWL_FastPacLoad(").size(), 1u);
    // The file name is the authority's identity saved above with ".pac" added, which ties the
    // lookup to the PAC that was provisioned.
    EXPECT_EQ(qn::FieldText(szPacFile), "QuenorAS-Corp.pac");
    // A wrong answer would have had the PAC thrown away and provisioned again.
    EXPECT_EQ(Calls("QNWL_FastPacSave(").size(), 1u);
}

// Codes raised with qnsimctl while the home network is connected. Each is
// followed by a diagnostic-profile code whose effect (the active profile
// applied again) shows that everything raised before it has been handled.
TEST_F(Callback, RaisedCodesReachTheMainThreadInTheOrderRaised)
{
    // `code` holds the arguments given to qnsimctl after "callback". Either function may be null,
    // and the loop tests for that before calling.
    struct Row {
        const char *name;
        std::vector<std::string> code;
        std::function<void()> before;
        std::function<void()> check;
    };
    Start(Scenario(51, kHome));
    ConnectActiveProfile();
    ASSERT_TRUE(Connected());
    const BYTE home[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

    // Shared by all rows and not reset between them, so the rows depend on their order: the dialog
    // shows once in the rejected-identity row, and the row after it checks that the number is
    // still 1.
    int invalidShown = 0, reasonShown = -1;
    DialogAnswerer invalid(FormInvalidIdPwd, [&](int showing) {
        invalidShown = showing;
        reasonShown = FormMain->m_nInvalidIdPwdReason;
        FormInvalidIdPwd->ModalResult = mrCancel;
    });
    // Worked out when a row is checked, since the text depends on the editor's WPS mode at that
    // time as well as on the code.
    auto extText = [](int code) { return ExtRegWpsStatusText(code, FormProfileEdit->m_nWPSMode); };

    // Two rows raise a code above 255 to show that the higher bits are dropped: 466 is 256 + 210
    // and must give the text for 210, and 272 is 256 + 16 and must act as code 16.
    const Row rows[] = {
        {"ExternalRegistrarProgressReachesTheProfileEditor",
         {"203"},
         [] { FormProfileEdit->m_strExtRegStatus = "none"; },
         [&] { EXPECT_EQ(FormProfileEdit->m_strExtRegStatus, extText(203)); }},
        {"OnlyTheLowByteSelectsTheCode",
         {"466"},
         [] { FormProfileEdit->m_strExtRegStatus = "none"; },
         [&] { EXPECT_EQ(FormProfileEdit->m_strExtRegStatus, extText(210)); }},
        {"UnlistedWpsCodesReachNobody",
         {"220"},
         [] { FormProfileEdit->m_strExtRegStatus = "none"; },
         [] { EXPECT_EQ(FormProfileEdit->m_strExtRegStatus, "none"); }},
        {"MediaConnectTellsTheEditorTheNetworksBssid",
         {"29"},
         [&] {
             // The last row's diagnostic code connected the network again.
             EXPECT_TRUE(Connected());
             // Overwritten with a value that no byte of the expected BSSID has, so a match cannot
             // be left over from the first connection.
             std::memset(FormProfileEdit->m_ConnectedBssid, 0xFF, 6);
         },
         [&] { EXPECT_EQ(std::memcmp(FormProfileEdit->m_ConnectedBssid, home, 6), 0); }},
        {"ARejectedIdentityAsksByTheLowByte",
         {"272"},
         [] {
             // Starts at 3 so that the 1 seen by the dialog must have been set by the code raised
             // here.
             FormMain->m_nInvalidIdPwdReason = 3;
             FormMain->m_bReConnect = 1;
         },
         [&] {
             EXPECT_EQ(invalidShown, 1);
             EXPECT_EQ(reasonShown, 1);
             EXPECT_EQ(FormMain->m_bReConnect, 0);
         }},
        {"AProfileBoundToABssidIsLeftAlone",
         {"16"},
         [] {
             // The same code 16 as in the row before, but with the profile bound to a BSSID: the
             // reason must stay at 3 and no second dialog may open.
             FormMain->m_nInvalidIdPwdReason = 3;
             FormMain->m_pProfData->bBssid = 1;
         },
         [&] {
             EXPECT_EQ(invalidShown, 1);
             EXPECT_EQ(FormMain->m_nInvalidIdPwdReason, 3);
             // Undone here because the working profile is shared with the rows that follow.
             FormMain->m_pProfData->bBssid = 0;
         }},
        {"AZeroDiagnosticFlagAppliesNothing", {"25"}, nullptr, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.before)
            row.before();
        // Counted after `before`, which may itself wait for a connection still under way from the
        // last row; counted earlier, that one would be taken for this row's.
        const size_t applied = ConnectedNames().size();
        std::vector<std::string> args{"callback"};
        args.insert(args.end(), row.code.begin(), row.code.end());
        ASSERT_EQ(SimCtl(args), 0);
        // The marker: code 25 with the flag 1 applies the active profile. Codes are handled in the
        // order raised, so once its connection is recorded the row's own code has been dealt with.
        ASSERT_EQ(SimCtl({"callback", "25", "1"}), 0);
        ASSERT_TRUE(Pump([&] { return ConnectedNames().size() > applied; }));
        // Exactly one more, the marker's. This is the whole check of the last row, where code 25
        // without the flag would otherwise have added a second.
        EXPECT_EQ(ConnectedNames().size(), applied + 1);
        if (row.check)
            row.check();
    }
}

// The credential prompts give way when their adapter goes or the user
// presses Escape: they close, and what was typed in them reaches nobody.

// A soft-token profile asks for its one-time password before it connects,
// on the path where the program runs the authentication.
const int kPromptingPath = 21;

// Delivered straight to the edit's widget and handled before the call returns, so it does not
// depend on which window has the focus. Qt does not take over an event given to sendEvent, so it
// can live on the stack.
void PressEscape(TEdit *edit)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(edit->Widget(), &key);
}

TEST_F(Callback, PromptsOpenWhenTheAdapterIsUnpluggedCloseWithItAndSendNothing)
{
    Start(Scenario(kPromptingPath, kCorp));
    // The action carries just the address of this profile, so it has to live until the action has
    // been dealt with.
    WLANPROFILE token = SoftTokenProfile("Token", "QuenorCorp");
    std::string caption;
    // The rejected-identity dialog opens over the one-time prompt, as the
    // rejection of an earlier connection brings it.
    DialogAnswerer oneTime(FormPeapIdPwd, [&](int) {
        caption = FormPeapIdPwd->Caption;
        FormPeapIdPwd->editTunnelPassword->Text = "123456";
        // The message carries no reason in its parameters, so the reason is put in the form before
        // posting. Posting lets this handler return first, and the prompt's own loop then picks
        // the message up.
        FormMain->m_nInvalidIdPwdReason = TFormMain::INVALID_ID_REJECTED;
        PostMessageA(FormMain->Handle, TFormMain::MSG_IDENTITY_REJECTED, 0, 0);
    });
    size_t mark = 0;
    DialogAnswerer rejected(FormInvalidIdPwd, [&](int) {
        FormInvalidIdPwd->editTunnelID->Text = "alice";
        FormInvalidIdPwd->editTunnelPassword->Text = "right-pass-1";
        // Set after the typing and just before the unplug, so that the calls made while the
        // prompts opened are left out and whatever an accepted prompt would send is counted.
        mark = Mark();
        // The world unplugs on its own thread; the prompts' loops hear of it.
        loopDuringSimCtl = false;
        EXPECT_EQ(SimCtl({"unplug"}), 0);
        // Put back for the later plug, which is to run with the main loop going as usual.
        loopDuringSimCtl = true;
    });
    FormMain->InsertAction(ACTION_PROFILE, reinterpret_cast<std::uintptr_t>(&token));

    // Checked with no pumping in between: both prompts have run and closed inside InsertAction,
    // one nested in the other.
    ASSERT_EQ(oneTime.Showings(), 1);
    ASSERT_EQ(rejected.Showings(), 1);
    EXPECT_EQ(caption, UIStr(STR_PEAP_ONE_TIME));
    EXPECT_EQ(FormMain->m_bPreStatusDeviceExist, 0);
    EXPECT_FALSE(FormPeapIdPwd->Visible);
    EXPECT_FALSE(FormInvalidIdPwd->Visible);
    EXPECT_TRUE(Calls("QNWL_SetWLANProfile(", mark).empty());
    EXPECT_TRUE(Calls("QNWL_WriteIDnPasswd(", mark).empty());

    // Plugged back, they stay closed.
    ASSERT_EQ(SimCtl({"plug"}), 0);
    // The program must have noticed the adapter first; without this wait the checks below would
    // pass before it had any chance to open a prompt again.
    ASSERT_TRUE(Pump([] { return FormMain->m_bPreStatusDeviceExist == 1; }));
    EXPECT_FALSE(FormPeapIdPwd->Visible);
    EXPECT_FALSE(FormInvalidIdPwd->Visible);
    // The counts also catch a prompt that opened and closed again during the wait, which Visible
    // alone would miss.
    EXPECT_EQ(oneTime.Showings(), 1);
    EXPECT_EQ(rejected.Showings(), 1);
}

// Functions instead of pointers to the forms, so that the global form pointers are read while the
// test runs and not when the cases are put together.
struct EscapeCase {
    const char *name;
    TForm *(*prompt)();
    TEdit *(*identity)();
    TEdit *(*password)();
};
QN_CASE_PRINTS_ITS_NAME(EscapeCase)

class CallbackEscape : public Callback, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(CallbackEscape, EscapeClosesThePromptAndNothingTypedIsSent)
{
    const EscapeCase &c = GetParam();
    Start(Scenario(kPromptingPath, kCorp));
    WLANPROFILE token = SoftTokenProfile("Token", "QuenorCorp");
    // Both fields are filled with credentials the server would accept, so that if Escape were
    // taken for OK there would be something to send.
    DialogAnswerer escape(c.prompt(), [&](int) {
        c.identity()->Text = "alice";
        c.password()->Text = "right-pass-1";
        PressEscape(c.password());
    });
    // Cleared so that the check below can tell: answering a prompt with OK leaves this flag at 1,
    // as the tests above show.
    FormMain->m_bReConnect = 0;
    const size_t mark = Mark();
    // Each prompt is brought up its own way: the one-time prompt by queueing a soft-token profile,
    // the rejection dialog by its reason and a posted message.
    if (c.prompt() == FormPeapIdPwd) {
        FormMain->InsertAction(ACTION_PROFILE, reinterpret_cast<std::uintptr_t>(&token));
    } else {
        FormMain->m_nInvalidIdPwdReason = TFormMain::INVALID_ID_REJECTED;
        ASSERT_TRUE(PostMessageA(FormMain->Handle, TFormMain::MSG_IDENTITY_REJECTED, 0, 0));
    }
    // Waits for both the showing and the closing. The dialog being invisible is not enough by
    // itself, as it is so before it opens too.
    ASSERT_TRUE(Pump([&] { return escape.Showings() == 1 && !c.prompt()->Visible; }));
    EXPECT_EQ(FormMain->m_bReConnect, 0) << "nothing answered";
    EXPECT_TRUE(Calls("QNWL_SetWLANProfile(", mark).empty());
    EXPECT_TRUE(Calls("QNWL_WriteIDnPasswd(", mark).empty());
}

// The forms' lambdas spell out TForm * because a lambda returning a pointer to the derived form
// would not convert to the function pointer in the case.
INSTANTIATE_TEST_SUITE_P(Prompts, CallbackEscape,
                         ::testing::Values(EscapeCase{"TheOneTimePrompt", []() -> TForm * { return FormPeapIdPwd; },
                                                      [] { return FormPeapIdPwd->editTunnelID; },
                                                      [] { return FormPeapIdPwd->editTunnelPassword; }},
                                           EscapeCase{"TheRejectedIdentityDialog",
                                                      []() -> TForm * { return FormInvalidIdPwd; },
                                                      [] { return FormInvalidIdPwd->editTunnelID; },
                                                      [] { return FormInvalidIdPwd->editTunnelPassword; }}),
                         testsupport::CaseName{});

// Messages posted to the main window, as the library and other programs do.
TEST_F(Callback, MessageRowsReachTheirHandlers)
{
    // `done` is polled by Pump until it holds, so it may look at state but must not change it. The
    // loop calls `before` without testing it, so each row has to supply one.
    struct Row {
        const char *name;
        UINT msg;
        WPARAM wParam;
        std::function<void()> before;
        std::function<bool()> done;
    };
    Start(Scenario(51, kHome));
    ConnectActiveProfile();
    ASSERT_TRUE(Connected());
    // The last row compares with this address after the prepared profile has replaced the home
    // one, which works because both join the same network.
    const BYTE home[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    // The survey's prepared connection joins the home network too.
    WLANPROFILE prepared = PskProfile("Prepared", testsupport::kHomeSsid);
    // Its address is stored in the survey's action, so the profile must outlive the rows. The key
    // length counts the characters without the terminator.
    qn::CopyToField(prepared.chPskKey, testsupport::kHomeKey);
    prepared.nPskKeyLen = static_cast<LONG>(std::strlen(testsupport::kHomeKey));
    DialogAnswerer prompt(FormPeapIdPwd, [](int) { FormPeapIdPwd->ModalResult = mrCancel; });
    // Written by the `before` of the re-send row and read by its `done`, both of which hold it by
    // reference.
    size_t applied = 0;

    // The rows run in order on one program and build on each other: the window disabled by one row
    // is enabled by the next, and the re-send row expects the profile that the connect request
    // made the working one. Each `before` first sets the opposite of what its row waits for.
    const Row rows[] = {
        {"ScanFailEndsTheSurveysRescan", TFormMain::MSG_SCAN_FAIL, 0, [] { FormSiteSurvey->m_bRescan = 1; },
         [] { return FormSiteSurvey->m_bRescan == 0; }},
        {"InterfaceArrivalStartsTheReconnectTimer", TFormMain::MSG_INTERFACE_ARRIVAL, 0,
         [] { FormMain->TimerReconnect->Enabled = false; },
         [] { return FormMain->TimerReconnect->Enabled && FormMain->TimerReconnect->Interval == 4000u; }},
        {"UiEnableZeroDisablesTheWindow", TFormMain::MSG_UI_ENABLE, 0, [] { FormMain->Enabled = true; },
         [] { return !FormMain->Enabled; }},
        {"UiEnableOtherwiseEnablesAndShowsIt", TFormMain::MSG_UI_ENABLE, 2, [] { FormMain->Hide(); },
         [] { return FormMain->Enabled && FormMain->Visible; }},
        {"ConnectRequestQueuesTheSurveysPreparedConnection", TFormMain::MSG_CONNECT_REQUEST, 0,
         [&] {
             // All three flags start at the opposite of their expected values, so the row cannot
             // be satisfied by what the first connection left behind.
             FormMain->m_bReConnect = 0;
             FormProfile->m_bConnectRequest = 0;
             FormProfile->m_bActiveProfile = 1;
             FormSiteSurvey->m_ConnectAction.nType = ACTION_PROFILE;
             FormSiteSurvey->m_ConnectAction.ulData = reinterpret_cast<std::uintptr_t>(&prepared);
         },
         [&] {
             // Polled before the connection is made as well, hence the test for an empty list
             // ahead of back().
             const std::vector<std::string> names = ConnectedNames();
             return FormMain->m_bReConnect == 1 && FormProfile->m_bConnectRequest == 1 &&
                    FormProfile->m_bActiveProfile == 0 && !names.empty() && names.back() == "Prepared" &&
                    !Calls("QNWL_WriteRegValue(\"CurProfile\"").empty();
         }},
        {"DisableConfigStaClearsTheEditorsFlag", TFormMain::MSG_DISABLE_CONFIG_STA, 0,
         [] { FormProfileEdit->m_bEnableConfigSTA = 1; }, [] { return FormProfileEdit->m_bEnableConfigSTA == 0; }},
        {"ChangePasswordRequestOpensThePrompt", TFormMain::MSG_CHANGE_PASSWORD_REQUEST, 0,
         [] { FormMain->m_bReConnect = 1; }, [&] { return prompt.Showings() == 1 && FormMain->m_bReConnect == 0; }},
        {"IdentityRejectedWithoutAReasonResendsTheWorkingProfile", TFormMain::MSG_IDENTITY_REJECTED, 0,
         [&] {
             // With 3 no dialog is expected but one silent re-send: the retry count goes from 0 to
             // 1 and a single "Prepared" is added to the connections.
             FormMain->m_nInvalidIdPwdReason = 3;
             FormMain->m_nIdentityRetryCount = 0;
             applied = ConnectedNames().size();
         },
         [&] {
             const std::vector<std::string> names = ConnectedNames();
             return FormMain->m_nIdentityRetryCount == 1 && names.size() == applied + 1 && names.back() == "Prepared";
         }},
        {"MediaConnectTellsTheEditorTheBssid", TFormMain::MSG_MEDIA_CONNECT, 0,
         [] { std::memset(FormProfileEdit->m_ConnectedBssid, 0, 6); },
         [&] { return std::memcmp(FormProfileEdit->m_ConnectedBssid, home, 6) == 0; }},
    };
    // A failed post ends the test, but a row whose effect does not come is just reported and the
    // others still run. A later row that builds on it may then fail too.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.before();
        ASSERT_TRUE(PostMessageA(FormMain->Handle, row.msg, row.wParam, 0));
        EXPECT_TRUE(Pump(row.done));
    }
}

} // namespace
