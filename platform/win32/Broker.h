#pragma once
// The per-user broker: window look-up and posting between the user's
// processes.
//
// Each process that has a titled window listens on a Unix socket of its own
// in the user's private runtime folder (QnRuntimeDir("qnwin32/broker"),
// mode 0700, sockets 0600) and answers look-ups by title and posts to its
// windows; FindWindowA and PostMessageA of Window.h use it for windows of
// other processes. A connection from a process of another user is refused
// (peer credentials are checked on both ends). Messages from other processes
// land in the receiving process's queue and are delivered on its main thread.
// Sockets of processes that died are removed when found.
#include "Types.h"

#include <sys/types.h>

// Posts to the top-level window with exactly that title, in this process or
// another process of the user. FALSE when there is none or it is gone;
// GetLastError() is then ERROR_TIMEOUT when a process of the user did not
// answer in time, so the window may be there after all.
// (qnsimctl post TITLE MESSAGE WPARAM LPARAM uses this.)
bool BrokerPostByTitle(const char *title, UINT msg, WPARAM wParam, LPARAM lParam);

// Starts (or, when its socket went away or the runtime folder changed,
// restarts) answering other processes. Window.cpp calls it when a window
// gets a title; it is safe to call any time.
bool BrokerEnsureListening();

// Whether a peer with these credentials may talk to this process: only a
// process of the same user.
bool BrokerPeerAllowed(uid_t peerUid, uid_t selfUid);
