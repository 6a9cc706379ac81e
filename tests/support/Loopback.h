#pragma once
// Loopback networks of one test process alone. The tests that bind the fixed
// Wi-Fi Display ports each bind them on an address of their own while other
// test programs run at once. An address made from the process number alone
// can be another program's, so each network is reserved.
#include <string>

namespace testsupport {

// A 127.X.Y network ("127.X.Y", without the host) that no other process
// holds, reserved until this process ends. Each call gives a new one.
std::string OwnLoopbackNetwork();

// An address in this process's own network: a new host on each call.
std::string OwnLoopbackAddress();

} // namespace testsupport
