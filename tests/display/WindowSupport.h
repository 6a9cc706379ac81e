#pragma once
// What the Wi-Fi Display window tests share: the simulated display devices
// they run, and a look at the ports the engines hold.
#include "tests/support/ScenarioBuilder.h"

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace displaytest {

// The tests' world: the home network with its profile, and a television
// (a primary sink linked over TDLS through the home network) at `mac`, this
// computer and the television both at `address`.
inline testsupport::ScenarioBuilder &WithTelevision(testsupport::ScenarioBuilder &builder, const std::string &address,
                                                    const char *mac)
{
    return builder.FastWorld()
        .HomeNetwork()
        .HomeProfile()
        .Set("WiFiDisplay", "Address", address)
        .Set("WFD.TV", "MAC", mac)
        .Set("WFD.TV", "Role", "P-Sink")
        .Set("WFD.TV", "TDLS", "1")
        .Set("WFD.TV", "BSSID", "Home")
        .Set("WFD.TV", "Address", address)
        .Set("WFD.TV", "TDLSMs", "50");
}

// The phone of the tests' world reachable over TDLS from the home network,
// at `address`, an address of its own.
inline testsupport::ScenarioBuilder &WithPhoneOverTDLS(testsupport::ScenarioBuilder &builder,
                                                       const std::string &address)
{
    return builder.Set("WFD.Phone", "TDLS", "1")
        .Set("WFD.Phone", "BSSID", "Home")
        .Set("WFD.Phone", "Address", address)
        .Set("WFD.Phone", "TDLSMs", "50");
}

// A simulated display device in a process of its own (qnwfdsink,
// qnwfdsource) with its own address and journal; it ends with its session,
// when told to (a signal), or at the latest after 90 seconds.
class PeerDevice {
public:
    // `program` is the file name in the program's folder; its own address is
    // its scenario's [WiFiDisplay] Address. `environment`: "NAME=VALUE" set,
    // and "NAME" removed, over this process's environment.
    PeerDevice(const std::filesystem::path &dir, const std::string &program, const std::string &ownAddress,
               const std::vector<std::string> &args, const std::vector<std::string> &environment = {});
    ~PeerDevice();
    PeerDevice(const PeerDevice &) = delete;
    PeerDevice &operator=(const PeerDevice &) = delete;

    bool Ended() const { return m_exit != -2; }
    // Sent while it runs: SIGTERM ends its session as its user would,
    // SIGKILL takes it away without a word.
    void Signal(int signal);
    // Its exit code once ended (0: a session played and ended; -1 killed)
    // and what it printed.
    int Exit();
    std::string Output() const;
    // It printed this line ("qnwfdsink: Playing"), running or not.
    bool Said(const std::string &line) const;
    // Its journal's lines, without their time stamps, that start with `prefix`.
    size_t JournalCount(const std::string &prefix) const;
    // Its call journal.
    const std::filesystem::path &Journal() const { return m_journalFile; }

private:
    pid_t m_pid = 0;
    std::filesystem::path m_outputFile;
    std::filesystem::path m_journalFile;
    std::thread m_reaper;
    std::atomic<int> m_exit{-2};
};

// Whether a socket of the kind (SOCK_STREAM, SOCK_DGRAM) can take the port
// on the address: nobody holds it, nor listens on it (connections the
// program closed may linger, as they do for its own servers when they start
// again).
bool PortFree(int type, const std::string &address, int port);

} // namespace displaytest
