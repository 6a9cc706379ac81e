/*
 * Runs a headless sway compositor for a test and looks at it from outside: windows through
 * swaymsg's JSON, pixels through grim, Wayland traffic through the server's log. The constructor
 * writes a config, starts the server and waits until an output has the size asked for; only then
 * is m_display set. An empty m_display therefore marks a failed start, with the reason in
 * m_failure, and makes Views and Take return without running a program. Protocol and ProtocolEnd
 * work on the log file alone.
 */
#include "tests/support/Sway.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/RunProgram.h"
#include "tests/support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

using namespace std::chrono_literals;

// How long a busy machine may take to start it.
constexpr auto kStart = 30s;

// Looks through PATH as a shell would, with /usr/bin:/bin when it is unset; empty entries, which a
// shell takes as the current folder, are skipped.
bool OnPath(const std::string &program)
{
    const char *path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Gives the bytes from offset `from` to the end the file has at this moment; a file that cannot be
// opened and an offset at or past the end both give "". The log may grow meanwhile: what is added
// after the size was taken is left for a later call.
std::string ReadFrom(const std::string &file, size_t from)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end <= static_cast<std::streamoff>(from))
        return {};
    in.seekg(static_cast<std::streamoff>(from));
    std::string text(static_cast<size_t>(end) - from, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// The last lines of a log, for a failure's reason.
std::string Tail(const std::string &text, size_t lines = 5)
{
    size_t at = text.size();
    while (lines-- > 0 && at > 0) {
        // Searching from at - 1 steps over the newline found in the round before. A text with too
        // few newlines ends at 0 and is returned whole.
        const size_t nl = text.rfind('\n', at - 1);
        at = nl == std::string::npos ? 0 : nl;
    }
    return text.substr(at);
}

// Walks sway's tree depth first and takes the nodes that carry a pid as windows; outputs,
// workspaces and plain containers are only passed through. `floating` is handed down, so a window
// nested anywhere below a floating container counts as floating too.
void CollectViews(const QJsonObject &node, bool floating, std::vector<Sway::View> &views)
{
    if (node.contains(QStringLiteral("pid"))) {
        const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
        Sway::View v;
        v.title = node.value(QStringLiteral("name")).toString().toStdString();
        v.appId = node.value(QStringLiteral("app_id")).toString().toStdString();
        v.pid = node.value(QStringLiteral("pid")).toInt();
        v.x = rect.value(QStringLiteral("x")).toInt();
        v.y = rect.value(QStringLiteral("y")).toInt();
        v.width = rect.value(QStringLiteral("width")).toInt();
        v.height = rect.value(QStringLiteral("height")).toInt();
        v.floating = floating;
        v.focused = node.value(QStringLiteral("focused")).toBool();
        views.push_back(v);
    }
    for (const QJsonValue child : node.value(QStringLiteral("nodes")).toArray())
        CollectViews(child.toObject(), floating, views);
    for (const QJsonValue child : node.value(QStringLiteral("floating_nodes")).toArray())
        CollectViews(child.toObject(), true, views);
}

} // namespace

// The colour as 0xRRGGBB from three bytes a pixel, row by row: in a picture 10 wide, pixel (3, 2)
// starts at byte (2 * 10 + 3) * 3 = 69. A place outside gives 0, which is also what a black pixel
// gives.
unsigned Sway::Picture::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return unsigned(rgb[at]) << 16 | unsigned(rgb[at + 1]) << 8 | unsigned(rgb[at + 2]);
}

Sway::Sway(int width, int height)
{
    // Root runs it as user 1000 of a user namespace of its own, made by a
    // program of its own: the kernel makes one only for a process of one
    // thread, and a sanitizer's runtime runs a thread of its own in ours.
    const bool root = ::geteuid() == 0;
    std::vector<std::string> programs{"sway", "swaymsg", "grim"};
    if (root)
        programs.emplace_back("unshare");
    // Looked up before anything starts, so that the failure names the missing program instead of
    // showing up later as a start that timed out.
    for (const std::string &program : programs)
        if (!OnPath(program)) {
            m_failure = program + " is not installed";
            return;
        }
    const fs::path run = m_folder.RuntimeDir();
    const fs::path config = m_folder.Path() / "sway.conf";
    // Room for '#', six hex digits and the closing zero.
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06X", kBackground);
    // The stream is a temporary: it is closed, and the config written out, at the end of this
    // statement, before sway reads it.
    std::ofstream(config) << "output HEADLESS-1 resolution " << width << "x" << height << " position 0 0 bg " << colour
                          << " solid_color\n"
                          << "default_border none\n"
                          << "default_floating_border none\n"
                          << "focus_follows_mouse no\n"
                          << "xwayland disable\n";
    m_ipc = (run / "ipc.sock").string();
    m_log = (m_folder.Path() / "sway.log").string();
    std::vector<std::string> argv{"sway", "-c", config.string()};
    if (root)
        argv.insert(argv.begin(), {"unshare", "--user", "--map-user=1000", "--map-group=1000", "--"});
    m_server = std::make_unique<ChildProcess>();
    ChildProcess::Options options;
    // The headless backend and the pixman renderer need neither a screen nor a graphics card.
    // WAYLAND_DEBUG=server makes libwayland print the requests and events it handles, which is
    // what Protocol reads back from the log.
    options.environment = {"XDG_RUNTIME_DIR=" + run.string(),
                           "SWAYSOCK=" + m_ipc,
                           "WLR_BACKENDS=headless",
                           "WLR_RENDERER=pixman",
                           "WLR_LIBINPUT_NO_DEVICES=1",
                           "WAYLAND_DEBUG=server",
                           "DISPLAY",
                           "WAYLAND_DISPLAY",
                           "WAYLAND_SOCKET"};
    options.output = m_log;
    std::string why;
    if (!m_server->Start(argv, options, why)) {
        m_failure = "sway could not be started: " + why;
        return;
    }
    // Ready once its socket takes clients and it answers with the output
    // at the size asked for.
    std::string socket;
    const bool ready = WaitUntil(
        [&] {
            // A server that has ended stops the wait at once instead of using up kStart; the check
            // after the wait tells this case from a ready one.
            if (!m_server->Running())
                return true;
            // Sway picks the name of its Wayland socket itself, so the folder is searched until
            // one turns up. The is_socket test passes over the lock file beside it, such as
            // wayland-1.lock.
            if (socket.empty()) {
                std::error_code ec;
                for (const fs::directory_entry &e : fs::directory_iterator(run, ec))
                    if (e.path().filename().string().rfind("wayland-", 0) == 0 && e.is_socket(ec))
                        socket = e.path().string();
            }
            if (socket.empty() || !fs::exists(m_ipc))
                return false;
            // A failed Ask gives "", which parses to an empty array: the loop finds nothing and
            // the next poll asks again.
            const QJsonArray outputs =
                QJsonDocument::fromJson(QByteArray::fromStdString(Ask({"-t", "get_outputs"}))).array();
            for (const QJsonValue o : outputs) {
                const QJsonObject rect = o.toObject().value(QStringLiteral("rect")).toObject();
                if (rect.value(QStringLiteral("width")).toInt() == width &&
                    rect.value(QStringLiteral("height")).toInt() == height)
                    return true;
            }
            return false;
        },
        kStart, {.poll = 20ms});
    if (!m_server->Running()) {
        m_failure = "sway ended as it started: " + Tail(ReadFrom(m_log, 0));
        return;
    }
    if (!ready) {
        m_failure = "sway gave no output of " + std::to_string(width) + "x" + std::to_string(height) + " in " +
                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kStart).count()) +
                    " s: " + Tail(ReadFrom(m_log, 0));
        return;
    }
    // Set last, once the output is there; the full path serves as WAYLAND_DISPLAY for clients
    // whatever their runtime folder is.
    m_display = socket;
}

Sway::~Sway() = default;

void Sway::EndWithProgram()
{
    // Made once, on the first call, together with the exit handler. The list is on the heap and
    // never freed: a static vector would be complete only after atexit was called, and so be
    // destroyed before the handler that reads it.
    static std::vector<fs::path> *const folders = [] {
        auto *list = new std::vector<fs::path>;
        std::atexit([] {
            for (const fs::path &folder : *folders) {
                std::error_code ec;
                fs::remove_all(folder, ec);
            }
        });
        return list;
    }();
    folders->push_back(m_folder.Path());
}

std::vector<std::string> Sway::ClientEnvironment() const
{
    return {"WAYLAND_DISPLAY=" + m_display, "QT_QPA_PLATFORM=wayland"};
}

// RunProgram takes a path, so env is there to find swaymsg on PATH; {"-t", "get_tree"} runs as
// "env swaymsg -r -t get_tree", with -r for plain JSON. Failure gives "", which the callers'
// parsing turns into an empty result.
std::string Sway::Ask(const std::vector<std::string> &args) const
{
    std::vector<std::string> argv{"/usr/bin/env", "swaymsg", "-r"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    RunOptions options;
    options.output = &out;
    options.environment = {"SWAYSOCK=" + m_ipc};
    return RunProgram(argv, options) == 0 ? out : std::string();
}

// An empty list can mean no windows, a server that did not start or a swaymsg that failed.
std::vector<Sway::View> Sway::Views() const
{
    std::vector<View> views;
    if (m_display.empty())
        return views;
    CollectViews(QJsonDocument::fromJson(QByteArray::fromStdString(Ask({"-t", "get_tree"}))).object(), false, views);
    return views;
}

Sway::Picture Sway::Take(int x, int y, int width, int height) const
{
    Picture picture;
    if (m_display.empty() || width <= 0 || height <= 0)
        return picture;
    const std::string file = (m_folder.Path() / "picture.ppm").string();
    std::error_code ec;
    // A picture left by an earlier call must not be read as this one's.
    fs::remove(file, ec);
    RunOptions options;
    options.environment = {"WAYLAND_DISPLAY=" + m_display};
    // The form grim's -g takes: 300 by 200 at (10, 20) is "10,20 300x200".
    const std::string area =
        std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" + std::to_string(height);
    if (RunProgram({"/usr/bin/env", "grim", "-t", "ppm", "-g", area, file}, options) != 0)
        return picture;
    // P6, width, height, the largest value (255), one blank, then the pixels.
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, largest = 0;
    in >> magic >> w >> h >> largest;
    // Reading the number 255 leaves the blank after it in the stream; unread, it would become the
    // first byte of the pixels and shift all colours by one.
    in.get();
    if (!in || magic != "P6" || largest != 255 || w != width || h != height)
        return picture;
    picture.rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    in.read(reinterpret_cast<char *>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    // A file cut short gives no picture at all. Width and height are set only after this, so
    // Pixel's range check holds for the bytes in rgb.
    if (in.gcount() != static_cast<std::streamsize>(picture.rgb.size())) {
        picture.rgb.clear();
        return picture;
    }
    picture.width = w;
    picture.height = h;
    return picture;
}

std::string Sway::Protocol(size_t from) const
{
    return ReadFrom(m_log, from);
}

// Taken before a step and handed to Protocol after it, this limits the text to what was logged in
// between. A log whose size cannot be read gives 0, the start of the file.
size_t Sway::ProtocolEnd() const
{
    std::error_code ec;
    const auto size = fs::file_size(m_log, ec);
    return ec ? 0 : static_cast<size_t>(size);
}

} // namespace testsupport
