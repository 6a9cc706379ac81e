#pragma once
// A desktop portal of a test's own on a session bus of the test's own: it
// offers a monitor's screen, and keyboard and pointer, goes through a
// session's requests as the desktop's portal does, and answers the last one,
// Start, as a user who cancels the dialog. It keeps the parent window each
// Start named, so that a test sees which window the dialog would be kept
// with.
#include <memory>
#include <string>
#include <vector>

namespace displaytest {

class FakePortal {
public:
    // Serves on the bus at `address` from a thread of its own once Ready().
    explicit FakePortal(const std::string &address);
    ~FakePortal();
    FakePortal(const FakePortal &) = delete;
    FakePortal &operator=(const FakePortal &) = delete;

    bool Ready() const;
    std::string Failure() const;
    // Each Start's interface and parent window ("ScreenCast x11:1a00003").
    std::vector<std::string> Starts() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace displaytest
