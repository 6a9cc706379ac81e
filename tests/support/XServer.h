#pragma once
// An X server of the test's own (Xvfb, no TCP, no window manager), for what
// only a display shows as it is: a message box that waits for its answer,
// the keyboard's focus as the server hands it over. Ended with the object
// (asked with SIGTERM, killed after a few seconds when it has not ended),
// and with the test's process should it end first.
#include "tests/support/ChildProcess.h"

#include <memory>
#include <string>

namespace testsupport {

class XServer {
public:
    // What the server does when its last client leaves: stays as it is, or
    // starts afresh as a server started by hand does (and drops whoever
    // connects meanwhile).
    enum class LastClientLeaves { Stays, StartsAfresh };

    // `screen` as Xvfb takes it: width x height x depth.
    explicit XServer(const std::string &screen = "800x600x24", LastClientLeaves last = LastClientLeaves::Stays);
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // Empty when no server could be started (the reason in Failure()).
    const std::string &Display() const { return m_display; }
    const std::string &Failure() const { return m_failure; }

private:
    std::unique_ptr<ChildProcess> m_server;
    std::string m_display;
    std::string m_failure;
};

} // namespace testsupport
