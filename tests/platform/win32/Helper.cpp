// A second process for the cross-process tests. Modes:
//   event-signal NAME                 signal a named event; exit 0 on success
//   event-wait SAY NAME               signal the named event SAY, then wait
//                                     (a minute at most) for the named event
//                                     NAME; exit 0 when it came
//   mutex-hold NAME                   create the named mutex, print "created"
//                                     or "exists", hold it until stdin closes
//   window TITLE                      show a titled window, print "ready", then
//                                     one line "MSG WPARAM LPARAM" per message;
//                                     ends on WM_CLOSE
//   post TITLE MSG WPARAM LPARAM      post by title; exit 0 on success
//   reg-write COUNT PREFIX            set COUNT values PREFIXn under HKCU\Test
//   reg-shell                         one answer line per command line on
//                                     stdin, on texts under HKCU\Test:
//                                     "set NAME TEXT", "get NAME", "del NAME",
//                                     "begin" and "end" (a batch), "die"
//                                     (killed at once, nothing flushed),
//                                     "problems" (what the store told so
//                                     far: "KIND PATH: REASON" joined by
//                                     " | ", KIND a number)
//   file-write PATH                   writes versions of the file (VERSION
//                                     lines, see FileVersionText) one after
//                                     the other, "wrote N" after each, until
//                                     killed
//   file-write-once PATH TEXT         writes the file once: "ok" or
//                                     "error REASON"
//   file-hold PATH                    makes the file and holds it locked as
//                                     a writer holds its temporary file,
//                                     "held", until stdin closes
//   key NAME                          the user's key of that name, made when
//                                     missing: "told TEXT" for each thing
//                                     told, then "ok" or "error PATH: REASON"
#include "platform/win32/Win32.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::mutex g_m;
std::condition_variable g_cv;
bool g_woken = false;
bool g_closed = false;

class Printer : public IMessageTarget {
public:
    LRESULT HandleWindowMessage(UINT msg, WPARAM w, LPARAM l) override
    {
        std::printf("%u %llu %lld\n", msg, static_cast<unsigned long long>(w), static_cast<long long>(l));
        std::fflush(stdout);
        if (msg == WM_CLOSE)
            g_closed = true;
        return 0;
    }
};

int RunWindow(const char *title)
{
    MarkMainThread();
    SetMessageWaker([] {
        std::lock_guard<std::mutex> lock(g_m);
        g_woken = true;
        g_cv.notify_one();
    });
    Printer printer;
    HWND h = CreateWindowHandle(&printer, title);
    std::printf("ready\n");
    std::fflush(stdout);
    while (!g_closed) {
        {
            std::unique_lock<std::mutex> lock(g_m);
            g_cv.wait(lock, [] { return g_woken; });
            g_woken = false;
        }
        DispatchPostedMessages();
    }
    DestroyWindowHandle(h);
    return 0;
}

// What the store told, for "problems".
std::mutex g_toldMutex;
std::string g_told;

std::string RegShellCommand(const std::string &line, std::unique_ptr<QnRegBatch> &batch)
{
    std::istringstream in(line);
    std::string cmd, name, text;
    in >> cmd >> name;
    std::getline(in >> std::ws, text);
    if (cmd == "begin") {
        batch = std::make_unique<QnRegBatch>();
        return "ok";
    }
    if (cmd == "end") {
        batch.reset();
        return "ok";
    }
    if (cmd == "die")
        ::raise(SIGKILL);
    if (cmd == "problems") {
        std::lock_guard<std::mutex> lock(g_toldMutex);
        return g_told.empty() ? "none" : g_told;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return "fail";
    LONG rc = ERROR_INVALID_PARAMETER;
    std::string answer;
    if (cmd == "set") {
        rc = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1));
    } else if (cmd == "del") {
        rc = RegDeleteValueA(key, name.c_str());
    } else if (cmd == "get") {
        char buf[256] = {};
        DWORD size = sizeof buf;
        rc = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size);
        answer = rc == ERROR_SUCCESS ? buf : "<none>";
        rc = ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return rc != ERROR_SUCCESS ? "fail" : answer.empty() ? "ok" : answer;
}

// The text of version n of a file written over and over: a first line
// naming it, a body of one letter, and a last line.
std::string FileVersionText(unsigned long n)
{
    return "version " + std::to_string(n) + "\n" + std::string(256 * 1024, static_cast<char>('a' + n % 26)) + "\nend\n";
}

void Say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void WaitForInputEnd()
{
    char c;
    while (::read(0, &c, 1) > 0) {
    }
}

int FileMode(const std::string &mode, int argc, char **argv)
{
    if (mode == "file-write" && argc == 3) {
        for (unsigned long n = 0;; ++n) {
            if (!QnWriteFile(argv[2], FileVersionText(n))) {
                Say("error " + QnLastFileError().reason);
                return 1;
            }
            Say("wrote " + std::to_string(n));
        }
    }
    if (mode == "file-write-once" && argc == 4) {
        Say(QnWriteFile(argv[2], argv[3]) ? "ok" : "error " + QnLastFileError().reason);
        return 0;
    }
    if (mode == "file-hold" && argc == 3) {
        const int fd = ::open(argv[2], O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            return 1;
        Say("held");
        WaitForInputEnd();
        return 0;
    }
    if (mode == "key" && argc == 3) {
        QnSetFileProblemHandler([](const std::string &text) { Say("told " + text); });
        unsigned char key[32];
        if (QnUserKey(argv[2], key, sizeof key, true))
            Say("ok");
        else
            Say("error " + QnLastFileError().path + ": " + QnLastFileError().reason);
        return 0;
    }
    return FileMode(mode, argc, argv);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    std::string mode = argv[1];
    if (mode == "event-signal" && argc == 3)
        return QnSignalNamedEvent(argv[2]) ? 0 : 1;
    if (mode == "event-wait" && argc == 4) {
        HANDLE wanted = CreateEventA(nullptr, FALSE, FALSE, argv[3]);
        if (!wanted || !QnSignalNamedEvent(argv[2]))
            return 1;
        return WaitForSingleObject(wanted, 60000) == WAIT_OBJECT_0 ? 0 : 1;
    }
    if (mode == "mutex-hold" && argc == 3) {
        HANDLE h = CreateMutexA(nullptr, TRUE, argv[2]);
        std::printf("%s\n", !h ? "failed" : GetLastError() == ERROR_ALREADY_EXISTS ? "exists" : "created");
        std::fflush(stdout);
        char c;
        while (::read(0, &c, 1) > 0) {
        }
        return 0;
    }
    if (mode == "window" && argc == 3)
        return RunWindow(argv[2]);
    if (mode == "post" && argc == 6)
        return BrokerPostByTitle(argv[2], static_cast<UINT>(std::strtoul(argv[3], nullptr, 10)),
                                 static_cast<WPARAM>(std::strtoull(argv[4], nullptr, 10)),
                                 static_cast<LPARAM>(std::strtoll(argv[5], nullptr, 10)))
                   ? 0
                   : 1;
    if (mode == "reg-write" && argc == 4) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return 1;
        int count = std::atoi(argv[2]);
        for (int i = 0; i < count; ++i) {
            std::string name = std::string(argv[3]) + std::to_string(i);
            DWORD v = static_cast<DWORD>(i);
            if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE *>(&v), 4) != ERROR_SUCCESS)
                return 1;
        }
        RegCloseKey(key);
        return 0;
    }
    if (mode == "reg-shell" && argc == 2) {
        QnRegSetProblemHandler([](const QnRegStoreProblem &p) {
            std::lock_guard<std::mutex> lock(g_toldMutex);
            g_told += (g_told.empty() ? "" : " | ") + std::to_string(p.kind) + " " + p.path + ": " + p.reason;
        });
        std::unique_ptr<QnRegBatch> batch;
        std::string line;
        while (std::getline(std::cin, line)) {
            std::printf("%s\n", RegShellCommand(line, batch).c_str());
            std::fflush(stdout);
        }
        return 0;
    }
    return FileMode(mode, argc, argv);
}
