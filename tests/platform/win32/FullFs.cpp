// Runs a program with a folder on a file system of its own that is full:
// a small tmpfs mounted over the folder in a mount namespace of the
// program's own, so nothing of it is seen outside and it goes with the
// program. Needs the right to make a mount namespace (root).
//
//   qnw32_fullfs FOLDER SEED -- PROGRAM [ARGUMENTS...]
//
// What SEED holds is copied into the new file system first, then a file
// fills it to the last page. Prints "full" and runs PROGRAM in its place;
// when the file system cannot be made, prints "unavailable: WHY" and ends
// with status 77.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace {

int Unavailable(const std::string &why)
{
    std::printf("unavailable: %s\n", why.c_str());
    std::fflush(stdout);
    return 77;
}

// Writes until the file system has no page left.
bool Fill(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const char zeros[4096] = {};
    for (size_t chunk : {sizeof zeros, size_t{1}}) {
        for (;;) {
            const ssize_t n = ::write(fd, zeros, chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
        }
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: qnw32_fullfs FOLDER SEED -- PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const std::string folder = argv[1], seed = argv[2];
    if (::unshare(CLONE_NEWNS) != 0)
        return Unavailable(std::string("no mount namespace of its own (") + std::strerror(errno) + ")");
    // Nothing mounted here reaches the namespace it came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Unavailable(std::string("mounts cannot be made private (") + std::strerror(errno) + ")");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (::mount("qnfull", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") != 0)
        return Unavailable(std::string("no tmpfs (") + std::strerror(errno) + ")");
    std::filesystem::copy(seed, folder, std::filesystem::copy_options::recursive, ec);
    if (ec)
        return Unavailable("the seed cannot be copied (" + ec.message() + ")");
    if (!Fill(folder + "/fill"))
        return Unavailable("the file system does not fill up");
    std::printf("full\n");
    std::fflush(stdout);
    ::execv(argv[4], argv + 4);
    std::fprintf(stderr, "qnw32_fullfs: %s: %s\n", argv[4], std::strerror(errno));
    return 127;
}
