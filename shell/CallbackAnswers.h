#pragma once
// What the library's call-back answers with at once on the library's thread:
// a copy of the working profile's credentials, and the PAC file and
// authority texts (szPacFile, szPacAID), all under one lock. The main thread
// shares a new copy after every change of the working profile's credentials.
#include "sdk/QnWLAPI.h"

#include <array>
#include <mutex>
#include <string_view>

class CallbackAnswers {
public:
    // The process's one copy; never destroyed, as the library may call back
    // while the process ends.
    static CallbackAnswers &Instance();

    // Main thread. `dialogIdentity` (128 bytes): the rejected-identity
    // dialog's identity, which the PAC look-up takes instead of the working
    // one; null when it does not. A null profile wipes the copy.
    void Share(const WLANPROFILE *working, const char *dialogIdentity);

    // The working password into the call-back's answer (QNWL_CALLBACK_OUT_SIZE bytes).
    void AnswerPassword(char *out);
    // The identity the PAC file is looked up for: none unless the working
    // profile is bound to a BSSID.
    std::array<char, 128> PacIdentity();

    // Keeps the PAC file the library found, and answers with it when `out` is given.
    void KeepPacFile(const char *file, char *out);
    // Keeps the PAC authority the library reported (at most QNWL_PAC_AID_SIZE bytes read).
    void KeepPacAuthority(const char *text);
    // The kept PAC file and authority.
    void PacFileAndAuthority(char (&file)[260], char (&aid)[128]);

private:
    std::mutex m_lock;
    BOOL m_bBssid = 0;
    char m_chID[128] = {};
    char m_chPassword[128] = {};
    bool m_useDialogIdentity = false;
    char m_dialogID[128] = {};
};
