#pragma once
// A peer of another local account on the loopback network, which every
// account shares: a child process that takes uid and gid 65534, as a test
// running as root can, and holds one socket, so that a test sees what a
// program does with another account's connections and datagrams.
#include <chrono>
#include <string>
#include <sys/types.h>

namespace testsupport {

class OtherAccount {
public:
    static constexpr uid_t kUid = 65534;

    // Empty when such a process can be had here, else why not (a test skips
    // with it): only root may change its account.
    static std::string Unavailable();

    enum class Role {
        Connect, // from own (any port) to peer:peerPort; sends `send`; reads until the other end closes
        Listen,  // on own:ownPort; takes one connection, sends `send` to it, reads until it closes
        Hold,    // listens on own:ownPort and takes no connection
        Receive, // a UDP socket on own:ownPort that keeps what reaches it
        Send,    // a UDP socket on own:ownPort that sends `send` to peer:peerPort every 20 ms
        // Floods, until it is told to end: datagrams of `send` from own:ownPort
        // to peer:peerPort as fast as it can send them; or connections from
        // own (any port) to peer:peerPort as fast as they are made, each left
        // open until 64 newer ones stand (or the other end closes it).
        FloodDatagrams,
        FloodConnections,
    };
    struct Plan {
        Role role = Role::Connect;
        std::string own;
        int ownPort = 0;
        std::string peer;
        int peerPort = 0;
        std::string send;
    };

    // Starts it and waits until its socket stands (bound, listening, or
    // connected).
    explicit OtherAccount(const Plan &plan);
    // Ends it.
    ~OtherAccount();
    OtherAccount(const OtherAccount &) = delete;
    OtherAccount &operator=(const OtherAccount &) = delete;

    // Its socket stands; else Failure() says why.
    bool Ready() const { return m_ready; }
    const std::string &Failure() const { return m_failure; }

    // It has ended by itself: the other end closed its connection (or it
    // could not start).
    bool Ended() const;

    struct Seen {
        bool connected = false;    // Connect, Listen: a connection stood
        bool closedByPeer = false; // the other end closed it (or reset it)
        std::string received;      // what came over it, or in the datagrams
        int datagrams = 0;
        long sent = 0; // a flood's datagrams sent, or connections tried
    };
    // What it saw. A connection is read until the other end closes it, for
    // at most `wait`; datagrams are taken for `wait`. It ends then, with
    // what had arrived by then.
    Seen Finish(std::chrono::milliseconds wait);

private:
    pid_t m_pid = -1;
    int m_report = -1; // its reports
    int m_stop = -1;   // closed: it ends
    bool m_ready = false;
    std::string m_failure;
};

} // namespace testsupport
