#pragma once
// The program run in this process as QnUI runs it, with simulated Wi-Fi
// Display devices beside it in processes of their own: shared by the tour
// and the benchmark of what sessions leave in memory. A home and a world of
// their own, the program's loop, and one session's steps with its device.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class TFormWiFiDisplay;

namespace qntour {

// Runs the program's loop until done() holds or the time is up; false when
// the time was up.
bool WaitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout);

// A home of its own, with its configuration, cache, data and runtime
// folders, under `work`: what a first run of the program and of the
// simulated devices makes there (the media-sharing folder, caches, the
// store) goes with the work folder. What this process starts inherits it.
bool UseOwnHome(const std::filesystem::path &work);

// Runs the program as QnUI starts it and calls `walk` once no start-up box
// is up; `answer` runs every 50 ms meanwhile, for the modal windows on the
// way. The program ends when the walk returns.
void RunProgram(const std::function<void()> &walk, const std::function<void()> &answer);

// The scenario in use (QNSIM_SCENARIO, else the one beside the program) with
// loopback addresses of this process's own for the program, the phone and
// the television, so that a program running beside it (on 127.0.0.1:7236)
// is never in the way; the phone takes a TDLS link through the home network
// as the television does.
struct DeviceWorld {
    std::string ownAddress = "127.0.0.1";
    std::string phoneAddress = "127.0.0.1";
    std::string tvAddress = "127.0.0.1";
    std::filesystem::path scenario, phoneScenario, tvScenario;
};
// Writes the world into `folder` and has the program use it. False, with a
// line on standard error, when it cannot; `world` then keeps the scenario's
// own addresses.
bool WriteDeviceWorld(const std::filesystem::path &folder, DeviceWorld &world);
// Removes what WriteDeviceWorld wrote.
void RemoveDeviceWorld(const DeviceWorld &world);

// One session's steps: the first that failed is told to `failed` and kept.
// The session's device is killed with it when it did not end by itself.
class DeviceSession {
public:
    explicit DeviceSession(std::function<void(const std::string &)> failed) : m_failed(std::move(failed)) {}
    ~DeviceSession();
    DeviceSession(const DeviceSession &) = delete;
    DeviceSession &operator=(const DeviceSession &) = delete;

    bool Step(bool ok, const char *what);
    // The first step that failed; empty while none has.
    const std::string &Failed() const { return m_first; }

    // A program of the program's folder with its own scenario when one is
    // given; its output goes to `output` when named, else where this
    // process's goes.
    bool StartDevice(const std::string &name, const std::vector<std::string> &args,
                     const std::filesystem::path &scenario, const std::filesystem::path &output = {});
    // The device ends with the session, having played it.
    bool DeviceEnded(std::chrono::milliseconds timeout);

    // Rescans until the device is listed (the first rescan switches Wi-Fi
    // Direct on through its wizard), then links it over TDLS from its menu.
    bool LinkOverTDLS(TFormWiFiDisplay &w, const std::string &device);

private:
    std::function<void(const std::string &)> m_failed;
    std::string m_first;
    pid_t m_device = -1;
};

} // namespace qntour
