// qnsimctl: drives a running simulated world (see ControlProtocol.h), and
// posts window messages to the user's windows as another program would.
#include "platform/win32/Broker.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Sync.h"
#include "sim/world/ControlProtocol.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Sends one command to a running simulated world over its Unix socket and prints the answer. The
// arguments become a single line separated by tabs; the world is chosen by --pid, by
// QNSIM_SCENARIO or by being the only one, and Ask opens a new connection for each request.
// Choosing by scenario therefore talks to the worlds before the command itself is sent. The
// commands post and event use no world: they reach windows and named events of the user's programs
// directly.
const char kUsage[] = "usage: qnsimctl [--pid PID] COMMAND [ARGUMENTS]\n"
                      "       qnsimctl --help\n"
                      "  status                      the world's adapter, radio and link (fails when the\n"
                      "                              scenario was refused, with its file, line and key)\n"
                      "  scenario                    the path of the world's scenario file\n"
                      "  link                        the link: state, profile, access point, signal, rate\n"
                      "  adapter list                the adapters, one a line\n"
                      "  plug [N] | unplug [N]       insert or remove adapter N (1)\n"
                      "  ap list                     the access points, one a line\n"
                      "  ap add NAME KEY=VALUE...    an access point, keys as in the scenario\n"
                      "  ap set NAME KEY=VALUE...    change keys of an access point in place (Key, Security,\n"
                      "                              Cipher, Hidden, EapUser=... replacing its users, ...)\n"
                      "  ap remove NAME | ap move NAME CHANNEL | ap signal NAME DBM\n"
                      "  ap miss NAME CHANCE         the chance (0 to 1) that a scan misses the access point\n"
                      "  radio on|off                the hardware radio switch\n"
                      "  radio settings              the radio settings in force, one a line: mode,\n"
                      "                              model, region, channels, ht, wmm, ccx, mfp,\n"
                      "                              mfp-test, ba (one a session), acm, coex, diag, link\n"
                      "  wps NAME | wps adapter      press an access point's WPS button, or the adapter's\n"
                      "                              (the driver then runs the push-button exchange itself)\n"
                      "  enrollee list               the enrollees an external registrar may configure\n"
                      "  enrollee add NAME KEY=VALUE...  an enrollee, keys as in the scenario\n"
                      "  enrollee remove NAME | enrollee press NAME (press its push button)\n"
                      "  wfd list                    the Wi-Fi Display devices: role, in range, TDLS link\n"
                      "  wfd add|set NAME KEY=VALUE...  a Wi-Fi Display device, keys as in the scenario\n"
                      "                              (Present=0 takes it out of range)\n"
                      "  wfd remove NAME | wfd start N (where the peer table's ring starts)\n"
                      "  wfd event KIND KEY=VALUE...  a Wi-Fi Display event of the certification test\n"
                      "                              bed: start (mac, tdls, couple), frame (frame, rtsp,\n"
                      "                              setparam, renegotiate), reset (devinfo), table,\n"
                      "                              action (action, uibctype, prepare, video), params\n"
                      "                              (params), teardown\n"
                      "  hs20                        Hotspot 2.0: on or off, the entries in the order\n"
                      "                              selection tries them, the entry of the link\n"
                      "  callback CODE [TEXT]        raise a call-back code of the library\n"
                      "  message MSG [WPARAM [LPARAM]]  post to the window given to QNWL_Initial\n"
                      "  suspend | resume            the machine's sleep\n"
                      "  release ENTRYPOINT          let the calls the scenario's [Hold] keeps waiting go on\n"
                      "  session ID                  the session attached to the console\n"
                      "  softap                      the soft access point: state, SSID, address,\n"
                      "                              clients, DHCP server, connection sharing\n"
                      "  station list                the stations around it, one a line: MAC, name,\n"
                      "                              state, address, seconds associated\n"
                      "  station join|leave|wrongkey NAME  a station asks to join (wrongkey: with a\n"
                      "                              wrong key) or leaves\n"
                      "  p2p list | p2p status       the Wi-Fi Direct peers; the driver's group and events\n"
                      "  p2p add NAME KEY=VALUE...   a Wi-Fi Direct peer, keys as in the scenario\n"
                      "  p2p set NAME KEY=VALUE...   change keys of a peer (Present=0 takes it out of range)\n"
                      "  p2p remove NAME             the peer goes away for good\n"
                      "  p2p request NAME            the peer asks to connect (or to join our group)\n"
                      "  p2p leave NAME              the peer's user leaves our group\n"
                      "  p2p forget NAME             the peer forgets its persistent group with us\n"
                      "  p2p event CODE [PEER|N [N]] raise a Wi-Fi Direct driver event of any code\n"
                      "  post TITLE MSG [WPARAM LPARAM]  post to the top-level window titled TITLE\n"
                      "  event NAME                  signal the user's named event NAME, as the driver does\n"
                      "The world is the one of --pid, else the one whose scenario file QNSIM_SCENARIO\n"
                      "names, else the only one running (each program on the simulated libraries runs\n"
                      "one: QnUI, qnwfdsink, qnwfdsource).\n"
                      "Exit codes: 0 done (the answer on standard output, a list one item a line);\n"
                      "1 the world refused the command or cannot be reached (the reason on standard\n"
                      "error); 2 the command line is wrong.\n";

// Gives the exit code for a wrong command line, so that callers can end with `return Usage()`.
// Help that was asked for goes to standard output with code 0 instead.
int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// Base 0 lets the prefix choose: 16, 0x10 and 020 are the same number. The whole text must be used
// up, so 12x is refused. `v` may be changed even when the answer is false.
bool ParseNumber(const char *text, long long &v)
{
    if (!text || !*text)
        return false;
    // strtoll reports overflow through errno and does not reset it on success, so an older error
    // would otherwise look like a failure.
    errno = 0;
    char *end = nullptr;
    v = std::strtoll(text, &end, 0);
    return errno == 0 && end && *end == '\0';
}

// Returns a connected socket that the caller must close, or -1.
int Connect(const std::string &path)
{
    sockaddr_un addr{};
    // The path needs a byte for its terminator: with the 108 bytes Linux gives sun_path, 107
    // characters are the longest that fit. The copy below includes that terminator.
    if (path.size() >= sizeof addr.sun_path)
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        // close may overwrite errno, and Ask puts the reason for the failed connect into its
        // message.
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    // Asks the kernel which user is at the other end and turns away a socket served by anyone but
    // the user running this program. EPERM makes the caller's message say so.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// The longest answer read; a list of the world's records stays far below.
constexpr size_t kMaxAnswer = 64u << 20;
// Set as the socket's send and receive timeout, so it limits a single wait for data and starts
// again when some arrives.
constexpr int kAnswerSeconds = 20;

// Sends one request and reads its whole answer line. False with `failure`
// said when the world cannot be reached or its answer does not come whole.
bool Ask(const std::string &path, const std::string &request, std::string &answer, std::string &failure)
{
    answer.clear();
    const int fd = Connect(path);
    if (fd < 0) {
        failure = "the world at " + path + " cannot be reached (" + std::strerror(errno) + ")";
        return false;
    }
    // A world busy with a large scenario on a loaded machine can take some
    // seconds; one that is stuck is given up after this.
    timeval tv{kAnswerSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // The line break ends the request. main refuses arguments that hold one, so a command cannot
    // become two requests.
    const std::string line = request + "\n";
    size_t sent = 0;
    while (sent < line.size()) {
        // send may take part of the line, hence the loop. MSG_NOSIGNAL turns a closed connection
        // into an error; without it SIGPIPE would end the program with no message. A failed send
        // is not reported here, as the read below settles the outcome.
        const ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    char buf[65536];
    size_t end = std::string::npos;
    int err = 0;
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // A signal that interrupts the wait is no failure, so the read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // 0 stands for a connection the world closed in order, which the messages below tell
            // apart from an error.
            err = n < 0 ? errno : 0;
            break;
        }
        const size_t from = answer.size();
        answer.append(buf, static_cast<size_t>(n));
        // Looks through the new bytes alone; starting from the front at each piece would make a
        // long answer slow to read.
        end = answer.find('\n', from);
        if (end != std::string::npos || answer.size() > kMaxAnswer)
            break;
    }
    ::close(fd);
    if (end != std::string::npos) {
        // Drops the line break and whatever came after it.
        answer.resize(end);
        return true;
    }
    // Must be tested first: an answer that grew too long leaves err at 0 and would otherwise be
    // reported as having ended early.
    if (answer.size() > kMaxAnswer)
        failure = "the answer of the world at " + path + " is longer than " + std::to_string(kMaxAnswer >> 20) + " MiB";
    else if (err == EAGAIN || err == EWOULDBLOCK)
        failure = "the world at " + path + " sent no whole answer within " + std::to_string(kAnswerSeconds) + " s (" +
                  std::to_string(answer.size()) + " bytes came)";
    else if (err != 0)
        failure = "the answer of the world at " + path + " was cut off (" + std::strerror(err) + ")";
    else if (answer.empty())
        failure = "the world at " + path + " does not answer";
    else
        failure =
            "the answer of the world at " + path + " ended early, after " + std::to_string(answer.size()) + " bytes";
    return false;
}

// A world found by its socket: the process id comes from the socket's file name, and `path` is the
// full path to connect to.
struct World {
    pid_t pid;
    std::string path;
};

// Lists the control sockets in `dir` whose process still exists, in whatever order the folder
// yields them. A folder that cannot be opened gives an empty list, the same as no world running.
std::vector<World> RunningWorlds(const std::string &dir)
{
    // Sockets left by worlds that died are gone first.
    sim::RemoveStaleControlSockets(dir);
    std::vector<World> out;
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return out;
    while (dirent *e = ::readdir(d)) {
        const pid_t pid = sim::ControlSocketPid(e->d_name);
        struct stat st {};
        // Takes a name that gives a process id and is itself a socket; a symbolic link to one does
        // not count. Signal 0 sends nothing and just tests the process: ESRCH means it is gone,
        // while other errors, such as EPERM, leave it in the list.
        if (pid <= 0 || ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode) ||
            (::kill(pid, 0) != 0 && errno == ESRCH))
            continue;
        out.push_back(World{pid, dir + "/" + e->d_name});
    }
    ::closedir(d);
    return out;
}

// Resolves links and relative parts so that two spellings of one file compare equal. A path that
// cannot be resolved, such as a file since deleted, comes back as given.
std::string Canonical(const std::string &path)
{
    // With a null buffer realpath allocates the result, which is why it is freed below.
    char *real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string out = real;
    std::free(real);
    return out;
}

// The program a process runs, as the system names it ("" when unknown).
std::string ProgramName(pid_t pid)
{
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    // One byte is held back from the read. The kernel ends the name with a line break, which is
    // stripped below; a failed read gives the empty name.
    char buf[64] = {};
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    std::string name(buf, n > 0 ? static_cast<size_t>(n) : 0);
    while (!name.empty() && (name.back() == '\n' || name.back() == ' '))
        name.pop_back();
    return name;
}

// The scenario file a world runs (canonical), "" when it does not say.
std::string ScenarioOf(const World &w, std::string *failure = nullptr)
{
    // The answer is "ok " and the path, so substr(3) leaves the path: "ok /tmp/a.ini" gives
    // /tmp/a.ini.
    std::string answer, why;
    if (Ask(w.path, "scenario", answer, why) && answer.rfind("ok ", 0) == 0)
        return Canonical(answer.substr(3));
    if (failure)
        *failure = why;
    return "";
}

// The running worlds, one a line: the option that chooses each, its
// program and its scenario file.
std::string WorldLines(const std::vector<World> &worlds)
{
    // Asks each world for its scenario again, so a world that does not respond holds up the list
    // until its timeout. A finished line looks like "  --pid 4711  QnUI  scenario /tmp/a.ini".
    std::string lines;
    for (const World &w : worlds) {
        std::string failure;
        const std::string scenario = ScenarioOf(w, &failure);
        const std::string program = ProgramName(w.pid);
        lines += "  --pid " + std::to_string(w.pid) + (program.empty() ? "" : "  " + program) + "  " +
                 (scenario.empty() ? "(its scenario unknown: " + failure + ")" : "scenario " + scenario) + "\n";
    }
    return lines;
}

// argv starts at the title, so there are 2 arguments without the parameters and 4 with both;
// giving WPARAM alone is a usage error. The message must lie in 0 to 0xFFFF, and parameters left
// out are 0.
int Post(int argc, char **argv)
{
    long long msg = 0, wp = 0, lp = 0;
    if ((argc != 2 && argc != 4) || !ParseNumber(argv[1], msg) || msg < 0 || msg > 0xFFFF ||
        (argc == 4 && (!ParseNumber(argv[2], wp) || !ParseNumber(argv[3], lp))))
        return Usage();
    if (!BrokerPostByTitle(argv[0], static_cast<UINT>(msg), static_cast<WPARAM>(wp), static_cast<LPARAM>(lp))) {
        // A timeout leaves open whether the window exists, so it must not be reported as a missing
        // window. The error is read right after the call, before anything else can replace it.
        if (GetLastError() == ERROR_TIMEOUT)
            std::fprintf(stderr,
                         "qnsimctl: a program of yours did not answer in time, so a window titled \"%s\" may be "
                         "there: try again\n",
                         argv[0]);
        else
            std::fprintf(stderr, "qnsimctl: no window titled \"%s\"\n", argv[0]);
        return 1;
    }
    return 0;
}

// Signals a named event held by a process of the user (the Wi-Fi Direct and
// Wi-Fi Display events of a running utility).
int Signal(int argc, char **argv)
{
    // Exactly one name that is not empty; anything else is a wrong command line.
    if (argc != 1 || !*argv[0])
        return Usage();
    if (!QnSignalNamedEvent(argv[0])) {
        std::fprintf(stderr, "qnsimctl: no event named \"%s\"\n", argv[0]);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // `at` is the index of the first argument not yet used: 1, or 3 after --pid and its number.
    // The option is recognised in first place only.
    int at = 1;
    long long pid = 0;
    if (at < argc && std::strcmp(argv[at], "--pid") == 0) {
        if (at + 1 >= argc || !ParseNumber(argv[at + 1], pid) || pid <= 0)
            return Usage();
        at += 2;
    }
    if (at < argc && (std::strcmp(argv[at], "--help") == 0 || std::strcmp(argv[at], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (at >= argc)
        return Usage();
    const std::string cmd = argv[at];
    // Checked here so that a mistyped command is reported as a wrong command line, even with no
    // world running. A new command of the world must be added to this list or it never gets there;
    // its arguments are left for the world to judge.
    static const char *const kCommands[] = {"status",  "link",     "adapter",  "plug",   "unplug",  "ap",
                                            "radio",   "callback", "message",  "wps",    "suspend", "resume",
                                            "session", "scenario", "enrollee", "softap", "station", "p2p",
                                            "wfd",     "hs20",     "release"};
    // post and event are taken before the list is searched, since they are not in it. For
    // `qnsimctl post Title 5`, at is 1 and argc 4, so Post gets 2 arguments starting at the title.
    if (cmd == "post")
        return Post(argc - at - 1, argv + at + 1);
    if (cmd == "event")
        return Signal(argc - at - 1, argv + at + 1);
    bool known = false;
    for (const char *c : kCommands)
        known = known || cmd == c;
    if (!known) {
        std::fprintf(stderr, "qnsimctl: unknown command \"%s\"\n", cmd.c_str());
        return Usage();
    }
    // Joins the command and its arguments with tabs, leaving out --pid: `ap move Home 6` becomes
    // four fields. An argument with spaces stays one field, while a tab inside one would split it,
    // hence the refusal.
    std::string request;
    for (int i = at; i < argc; ++i) {
        if (std::strpbrk(argv[i], "\t\n")) {
            std::fprintf(stderr, "qnsimctl: an argument holds a tab or a line break\n");
            return 2;
        }
        if (i > at)
            request += '\t';
        request += argv[i];
    }

    // Without a runtime folder the terminal has been told why.
    const std::string dir = sim::ControlDir();
    if (dir.empty())
        return 1;
    std::string target;
    // --pid wins over QNSIM_SCENARIO and skips the search. Whether that world exists shows when
    // Ask tries to connect.
    if (pid > 0) {
        target = sim::ControlSocketPath(dir, static_cast<pid_t>(pid));
    } else {
        const std::vector<World> worlds = RunningWorlds(dir);
        const char *scenario = std::getenv("QNSIM_SCENARIO");
        // A variable that is set but empty counts as not set.
        if (scenario && *scenario) {
            // Both sides are made canonical before they are compared. A world that does not give
            // its scenario yields the empty text, which cannot equal the path wanted, so it is
            // passed over.
            const std::string wanted = Canonical(scenario);
            std::vector<World> matching;
            for (const World &w : worlds)
                if (ScenarioOf(w) == wanted)
                    matching.push_back(w);
            // Exactly one match will do: the command may change the world, so none is picked at
            // random among several with the same scenario.
            if (matching.size() != 1) {
                // Both format texts take the same three strings in the same order: the scenario,
                // the end of the sentence and the list of worlds. A change to one must keep to
                // that. When nothing runs, the list is empty and the sentence just ends its line.
                std::fprintf(stderr,
                             matching.empty() ? "qnsimctl: no running world uses %s (QNSIM_SCENARIO)%s%s"
                                              : "qnsimctl: several running worlds use %s (QNSIM_SCENARIO)%s%s",
                             scenario,
                             worlds.empty()     ? "\n"
                             : matching.empty() ? "; the running ones:\n"
                                                : "; choose one with --pid PID:\n",
                             WorldLines(matching.empty() ? worlds : matching).c_str());
                return 1;
            }
            target = matching.front().path;
        } else if (worlds.size() == 1) {
            // With a single world running there is nothing to choose, so neither the option nor
            // the variable is needed.
            target = worlds.front().path;
        } else if (worlds.empty()) {
            std::fprintf(stderr, "qnsimctl: no world is running: each program on the simulated libraries (QnUI,\n"
                                 "qnwfdsink, qnwfdsource) runs one\n");
            return 1;
        } else {
            // QnUI's world and a simulated television's, for instance.
            std::fprintf(stderr,
                         "qnsimctl: several worlds are running; choose one with --pid PID, or with\n"
                         "QNSIM_SCENARIO=FILE in the environment when FILE is the scenario of that one only:\n%s",
                         WorldLines(worlds).c_str());
            return 1;
        }
    }
    std::string answer, failure;
    // False means that no whole answer came; a refusal by the world arrives as an answer and is
    // handled at the end.
    if (!Ask(target, request, answer, failure)) {
        std::fprintf(stderr, "qnsimctl: %s\n", failure.c_str());
        return 1;
    }
    // Tests the start of the answer. The "ok" is printed along with the rest, so "ok a" and "b"
    // with a tab between them come out as two lines.
    if (answer.rfind("ok", 0) == 0) {
        // A list answers its items separated by tabs: one a line.
        std::string shown = answer;
        std::replace(shown.begin(), shown.end(), '\t', '\n');
        std::puts(shown.c_str());
        return 0;
    }
    // An answer that does not begin with ok is the world's refusal, and its text is shown as the
    // reason.
    std::fprintf(stderr, "qnsimctl: %s\n", answer.c_str());
    return 1;
}
