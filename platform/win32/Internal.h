#pragma once
// Helpers shared by the units of this library; not part of its interface.
#include "Types.h"
#include "common/Utf.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct stat;

namespace qnw32 {

// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd &&o) noexcept : m_fd(o.Release()) {}
    Fd &operator=(Fd &&o) noexcept;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { Reset(); }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

// Makes sure path is a folder of this user, not a link, open to nobody else
// (mode 0700); creates it with that mode when create is set and it is missing.
// When not, `why` (if given) says what is wrong with it, naming it.
bool EnsurePrivateDir(const std::string &path, bool create, std::string *why = nullptr);

// Makes QnConfigDir() check and make the folder again at its next call
// (after the folder was found gone).
void ForgetConfigDir();

// Opens a regular file to read, without blocking: anything else in its
// place is not opened. Invalid with errno and `reason` in words on failure;
// `st` is what the opened file is.
Fd OpenToRead(const std::string &path, bool followLinks, struct stat &st, std::string &reason);
// Reads the whole regular file from its start, at most maxSize bytes (EFBIG
// past that).
bool ReadAll(int fd, std::string &out, size_t maxSize);

// The names Files.cpp gives a file's temporary files (".NAME.qn-tmp-XXXXXX") and
// kept damaged copies ("NAME.damaged", "NAME.damaged.N").
bool IsTemporaryNameOf(std::string_view name, std::string_view base);
bool IsKeptNameOf(std::string_view name, std::string_view base);

// Keeps the damaged file `base` of `dir`, open as `fd` (`st` its state), under
// the first kept name no file has (mode 0600): the file itself under a
// second name when nothing else names it and it is ours, else a copy (of
// `data` when the whole file was read). A kept name that names this very
// file already is the answer. Returns the kept path, or empty with `failure`
// in words. Links met among the kept names go to `linksMet`.
std::string KeepDamagedCopy(const std::string &dir, const std::string &base, int fd, const struct stat &st,
                            const std::string *data, std::string &failure, std::vector<std::string> *linksMet);

// Win32 error code for an errno value from a file operation.
DWORD ErrnoToWin32(int err);

// ASCII case folding, as the profile and registry names are compared.
char FoldChar(char c);
std::string Fold(std::string_view s);
bool EqualsFolded(std::string_view a, std::string_view b);

using qn::Utf8SafeLength;

// Copies text into buffer[0..size), cut on a character boundary and zero
// terminated; returns the bytes copied (0 when size is 0).
size_t CopyCut(char *buffer, size_t size, std::string_view text);

// The file the module was loaded from; empty for an unknown handle.
std::string ModuleFilePath(HMODULE module);

} // namespace qnw32

#include "SocketServer.h"

#include <cstdint>
#include <vector>

namespace qnw32 {

// Window.cpp, for the broker's answers to other processes.
uint64_t LocalFindWindow(const char *title); // HWND value, 0 when none
bool LocalPost(uint64_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool LocalIsWindow(uint64_t hwnd);
std::vector<uint64_t> LocalWindows(); // this process's live windows, in creation order
bool LocalGetText(uint64_t hwnd, std::string &text);

// Broker.cpp, for windows of other processes.
struct RemoteWindow {
    std::string endpoint; // the socket of the process holding the window
    uint64_t id = 0;      // the window's handle in that process
};
// `unanswered`, when given, is set when a process of the user did not answer
// within the broker's time-out (its windows were not looked at).
bool BrokerFind(const char *title, RemoteWindow &out, bool *unanswered = nullptr);
bool BrokerPost(const RemoteWindow &w, UINT msg, WPARAM wParam, LPARAM lParam);
bool BrokerIsWindow(const RemoteWindow &w);
bool BrokerGetText(const RemoteWindow &w, std::string &text);

// The broker's protocol: the answer to one request record (the reply, and
// the post that follows it), and the reading of one reply record.
SocketServer::Verdict BrokerAnswer(std::string_view request, SocketServer::Exchange &out);
bool BrokerReadReply(std::string_view received, uint64_t &hwnd, bool &status, std::string *text);

} // namespace qnw32
