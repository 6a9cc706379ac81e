// Posts a window message to a window of another process by its title and
// waits until that process ends; prints the milliseconds from the post.
//   bench_exit TITLE MSG PID
#include "platform/win32/Win32.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_exit TITLE MSG PID\n");
        return 2;
    }
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, std::atoi(argv[3]), 0));
    if (pidfd < 0) {
        std::fprintf(stderr, "bench_exit: no process %s\n", argv[3]);
        return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    if (!BrokerPostByTitle(argv[1], static_cast<UINT>(std::strtoul(argv[2], nullptr, 10)), 0, 0)) {
        std::fprintf(stderr, "bench_exit: no window \"%s\"\n", argv[1]);
        return 1;
    }
    struct pollfd p {
        pidfd, POLLIN, 0
    };
    if (::poll(&p, 1, 60000) != 1) {
        std::fprintf(stderr, "bench_exit: the process did not end\n");
        return 1;
    }
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    return 0;
}
