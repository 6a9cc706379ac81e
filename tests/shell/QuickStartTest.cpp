// When the start tells the D-Bus library up front that there is no session bus.
#include "shell/QuickStart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Builds a scratch tree in which each place that could offer a bus or a launcher exists in a
// variant with it and one without, so a case picks its situation by choosing paths. The destructor
// removes the whole tree.
struct Folders {
    Folders()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/qnquickstart-XXXXXX";
        root = ::mkdtemp(pattern);
        for (const char *d : {"runtime", "runtime-bus", "bin", "bin-launcher", "bin-plain", "lib", "lib-launcher"})
            fs::create_directories(root / d);
        Touch(root / "bin-launcher/dbus-launch", 0755);
        Touch(root / "lib-launcher/dbus-launch", 0755);
        Touch(root / "bin-plain/dbus-launch", 0644); // not a program
        // The bus's socket, as a session manager leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string bus = (root / "runtime-bus/bus").string();
        // Copying at most one byte less than the field keeps a terminating zero from the zeroed
        // struct.
        bus.copy(addr.sun_path, sizeof addr.sun_path - 1);
        // Binding creates the socket's file, which stays after the descriptor is closed; nothing
        // listens on it.
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    ~Folders() { fs::remove_all(root); }
    static void Touch(const fs::path &p, mode_t mode)
    {
        // The temporary stream is closed at the end of this statement, and chmod then sets the
        // exact mode whatever the umask.
        std::ofstream(p) << "#!/bin/sh\n";
        ::chmod(p.c_str(), mode);
    }
    std::string operator/(const char *d) const { return (root / d).string(); }
    fs::path root;
};

TEST(QuickStart, TheBusIsDeclaredUnreachableOnlyWhenNothingCouldReachOrStartIt)
{
    Folders f;
    const std::string path = f / "bin";
    // The slash binds tighter than the plus, so this joins two full paths with a colon.
    const std::string pathWithLauncher = f / "bin" + ":" + f / "bin-launcher";
    const std::string pathWithPlainFile = f / "bin-plain";
    struct Case {
        const char *name;
        const char *address;
        std::string runtime;
        std::string path;
        std::string launcherFolder;
        bool unreachable;
    };
    // The first four rows each add one way to a bus to the sixth row's setting, which has none.
    const Case cases[] = {
        {"an address is set", "unix:path=/run/user/1000/bus", f / "runtime", path, f / "lib", false},
        {"the runtime folder holds the bus", nullptr, f / "runtime-bus", path, f / "lib", false},
        {"dbus-launch on the search path", "", f / "runtime", pathWithLauncher, f / "lib", false},
        {"dbus-launch in the library's folder", nullptr, f / "runtime", path, f / "lib-launcher", false},
        {"a dbus-launch that is no program", nullptr, f / "runtime", pathWithPlainFile, f / "lib", true},
        {"no bus and nothing to start one", nullptr, f / "runtime", path, f / "lib", true},
        {"no runtime folder and no search path", nullptr, "", "", f / "lib", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty runtime stands for an unset one and is passed as null, while an empty search
        // path stays an empty string.
        const std::string address = QnUnreachableSessionBus(c.address, c.runtime.empty() ? nullptr : c.runtime.c_str(),
                                                            c.path.c_str(), c.launcherFolder);
        EXPECT_EQ(!address.empty(), c.unreachable);
        if (!address.empty()) {
            // Unreachable for certain: the path goes through a file.
            const std::string socketPath = address.substr(address.find('=') + 1);
            EXPECT_FALSE(fs::exists(socketPath));
            // A character device can't hold entries, so no socket can later appear at that path.
            EXPECT_TRUE(fs::is_character_file(fs::path(socketPath).parent_path()));
        }
    }
}

} // namespace
