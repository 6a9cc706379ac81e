#pragma once
// One thread serving a listening Unix socket: a poll loop over non-blocking
// connections, so a slow or silent client delays nobody else. Each
// connection carries one request and one reply. Used by the broker and by
// the simulated world's control socket.
//
// - Only a peer of the same user is served; another is closed at once.
// - At most maxConnections are open; a new one beyond that closes the
//   oldest.
// - A connection that has not had its whole request within deadlineMs, or
//   whose reader then takes none of its reply for deadlineMs, is closed.
// - A request is at most maxRequest bytes: a stream connection is read no
//   further, a datagram (SOCK_SEQPACKET) record that is longer is dropped.
// - With no connection open the thread sleeps in poll until a client comes
//   or Stop() wakes it.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace qnw32 {

class SocketServer {
public:
    struct Limits {
        size_t maxConnections = 32;
        size_t maxRequest = 64 * 1024;
        int deadlineMs = 2000;
    };

    enum class Verdict {
        More,  // no whole request yet: read on
        Reply, // answer with Exchange::reply, then close
        Drop,  // close without an answer
    };

    struct Exchange {
        std::string reply;
        // Runs on the serving thread once the reply has gone out (or could
        // not go out), before the connection is closed.
        std::function<void()> after;
    };

    // Called on the serving thread with the bytes received so far on one
    // connection: for a stream, all of them; for a datagram socket, one
    // record. `ended` is true when no more will come (the peer ended its
    // side, or the request reached maxRequest). The answer must not block.
    using Handler = std::function<Verdict(std::string_view received, bool ended, Exchange &out)>;

    // Takes over the listening socket and starts serving it.
    SocketServer(int listenFd, Limits limits, Handler handler);
    // Stop().
    ~SocketServer();
    SocketServer(const SocketServer &) = delete;
    SocketServer &operator=(const SocketServer &) = delete;

    // Closes the listening socket and every connection. Waits for the
    // serving thread to end, unless called from it (a handler stopping its
    // own server), which then ends after the handler returned.
    void Stop();

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
    std::thread m_thread;
};

} // namespace qnw32
