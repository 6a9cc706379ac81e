#pragma once
// The portal's side of DesktopShare.h lives in a module of its own
// (libqnportal.so beside libqnwin32.so), loaded at the first ask: a program
// that never shares its screen never loads GIO and GLib's object system.
#include "DesktopShare.h"

// One portal session, on a thread of its own.
class QnPortalSession {
public:
    // Every state the session reaches (Asking first), on its thread.
    using Changed = std::function<void(const QnShareAnswer &)>;

    virtual ~QnPortalSession() = default;
    // As QnAskDesktopShare, on this session: answered once the desktop
    // answered, with a connection of its own when the screen is shared.
    virtual void Ask(QnShareAnswered answered) = 0;
    // Closes the portal's dialog or session; no answer nor change runs after
    // it returns, which it does within about a second.
    virtual void End() = 0;
    virtual bool Input(const QnDesktopInput &input, std::string &why) = 0;
};

struct QnPortalOptions {
    bool input = false;       // keyboard and pointer too, where the desktop offers them
    bool cursor = false;      // the pointer drawn into the picture
    std::string parentWindow; // the window the dialog is kept with, as the portal names it ("" none)
    QnPortalSession::Changed changed;
};

// The module's one export: a new session that starts asking at once.
#define QN_PORTAL_ENTRY "QnPortalSessionNew"
extern "C" QnPortalSession *QnPortalSessionNew(const QnPortalOptions &options);
