/*
 * Answers library call-backs from private buffers instead of the live profile, so the library's
 * thread need not touch data that the main thread edits. Share replaces the whole copy,
 * AnswerPassword and PacIdentity read it, and the Keep methods store texts for
 * PacFileAndAuthority; each does its copying under the same lock.
 */
#include "shell/CallbackAnswers.h"

#include "core/Text.h"
#include "shell/MainForm.h"

#include <algorithm>
#include <cstring>

namespace {

void Wipe(char *field, size_t size)
{
    // Writing through volatile keeps the compiler from dropping the clearing as a dead store.
    volatile char *p = field;
    for (size_t i = 0; i < size; ++i)
        p[i] = 0;
}

} // namespace

CallbackAnswers &CallbackAnswers::Instance()
{
    static auto *answers = new CallbackAnswers;
    return *answers;
}

void CallbackAnswers::Share(const WLANPROFILE *working, const char *dialogIdentity)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (working) {
        m_bBssid = working->bBssid;
        std::memcpy(m_chID, working->chID, sizeof m_chID);
        std::memcpy(m_chPassword, working->chPassword, sizeof m_chPassword);
    } else {
        m_bBssid = 0;
        Wipe(m_chID, sizeof m_chID);
        Wipe(m_chPassword, sizeof m_chPassword);
    }
    m_useDialogIdentity = dialogIdentity != nullptr;
    if (m_useDialogIdentity)
        std::memcpy(m_dialogID, dialogIdentity, sizeof m_dialogID);
    else
        Wipe(m_dialogID, sizeof m_dialogID);
}

void CallbackAnswers::AnswerPassword(char *out)
{
    if (!out)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    const std::string_view password = qn::FieldText(m_chPassword);
    // Clearing the answer first removes leftovers behind a shorter password; at most 127
    // characters are copied.
    std::memset(out, 0, QNWL_CALLBACK_OUT_SIZE);
    std::memcpy(out, password.data(), std::min(password.size(), sizeof m_chPassword - 1));
}

std::array<char, 128> CallbackAnswers::PacIdentity()
{
    std::array<char, 128> identity{};
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // If the flag is not exactly 1, the identity stays empty.
        if (m_bBssid == 1)
            std::memcpy(identity.data(), m_useDialogIdentity ? m_dialogID : m_chID, identity.size());
    }
    // The 128 raw bytes may lack a terminator, so the last one is forced to zero.
    identity.back() = '\0';
    return identity;
}

void CallbackAnswers::KeepPacFile(const char *file, char *out)
{
    // file must not be null; stopping one short of the buffer leaves room for the terminator.
    const size_t length = strnlen(file, sizeof szPacFile - 1);
    std::lock_guard<std::mutex> guard(m_lock);
    std::memset(szPacFile, 0, sizeof szPacFile);
    std::memcpy(szPacFile, file, length);
    if (out) {
        std::memset(out, 0, QNWL_CALLBACK_OUT_SIZE);
        std::memcpy(out, file, std::min<size_t>(length, QNWL_CALLBACK_OUT_SIZE - 1));
    }
}

void CallbackAnswers::KeepPacAuthority(const char *text)
{
    const size_t length = strnlen(text, QNWL_PAC_AID_SIZE);
    std::lock_guard<std::mutex> guard(m_lock);
    std::memset(szPacAID, 0, sizeof szPacAID);
    std::memcpy(szPacAID, text, std::min(length, sizeof szPacAID - 1));
}

void CallbackAnswers::PacFileAndAuthority(char (&file)[260], char (&aid)[128])
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::memcpy(file, szPacFile, sizeof file);
    std::memcpy(aid, szPacAID, sizeof aid);
}
