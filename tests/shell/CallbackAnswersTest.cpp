// The call-back's locked copy on its own: what it answers the library with,
// for which identity it looks the PAC file up, and that a new share replaces
// the old credentials.
#include "shell/CallbackAnswers.h"
#include "core/Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The copied profile starts zeroed, so fields not named here are zero and a case differs from
// another just in the BSSID flag, the identity and the password.
WLANPROFILE Working(BOOL boundToBssid, const std::string &id, const std::string &password)
{
    WLANPROFILE p{};
    p.bBssid = boundToBssid;
    qn::CopyToField(p.chID, id);
    qn::CopyToField(p.chPassword, password);
    return p;
}

std::string Password(CallbackAnswers &answers)
{
    char out[QNWL_CALLBACK_OUT_SIZE];
    // Filled with x first, so an answer that is not written or not terminated shows up as stray
    // letters instead of passing for an empty password.
    std::memset(out, 'x', sizeof out);
    answers.AnswerPassword(out);
    return std::string(qn::FieldText(out));
}

TEST(CallbackAnswers, AnswersFromTheLastSharedCopy)
{
    char dialog[128] = {};
    qn::CopyToField(dialog, "from-dialog");
    const WLANPROFILE bound = Working(1, "alice", "secret");
    const WLANPROFILE unbound = Working(0, "bob", "hunter2");
    struct Row {
        const char *name;
        const WLANPROFILE *working;
        const char *dialogIdentity;
        std::string password;
        std::string pacIdentity;
    };
    // The third row shares the dialog's identity as well, yet expects none: the BSSID flag decides
    // before the identity does, while the password is answered either way.
    const Row rows[] = {
        {"BoundToABssidThePacIsLookedUpForTheWorkingIdentity", &bound, nullptr, "secret", "alice"},
        {"TheDialogsIdentityWinsWhenShared", &bound, dialog, "secret", "from-dialog"},
        {"NotBoundToABssidNoIdentityIsGiven", &unbound, dialog, "hunter2", ""},
        {"WithoutAWorkingProfileNothingIsLeft", nullptr, nullptr, "", ""},
    };
    // One object serves all rows in turn, so the order matters: the last row shares a null profile
    // right after "hunter2" and must find that password gone.
    CallbackAnswers answers;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        answers.Share(row.working, row.dialogIdentity);
        EXPECT_EQ(Password(answers), row.password);
        EXPECT_EQ(std::string(answers.PacIdentity().data()), row.pacIdentity);
    }
}

TEST(CallbackAnswers, AFullFieldIsAnsweredTerminated)
{
    WLANPROFILE p{};
    // Both fields are filled to their last byte with no terminator, the longest content a profile
    // can carry.
    std::memset(p.chPassword, 'p', sizeof p.chPassword);
    std::memset(p.chID, 'i', sizeof p.chID);
    p.bBssid = 1;
    CallbackAnswers answers;
    answers.Share(&p, nullptr);
    // One character less than the field is expected, because the last byte of the answer has to
    // hold the terminator.
    EXPECT_EQ(Password(answers), std::string(sizeof p.chPassword - 1, 'p'));
    EXPECT_EQ(std::string(answers.PacIdentity().data()), std::string(sizeof p.chID - 1, 'i'));
}

} // namespace
