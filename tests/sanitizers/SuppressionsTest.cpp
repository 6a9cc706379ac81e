// Under ThreadSanitizer: a race between two functions of ours is still
// reported with the project's suppressions when one of them runs on a thread
// GLib made, or where Qt's xcb plug-in hands the display's events over to the
// main thread. Each race is run in a child of this test with a report file of
// its own.
#include "tests/support/TestFolder.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <glib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

int g_shared = 0;

// Not inlined, so the report names them.
__attribute__((noinline)) void WriteOnTheGLibThread()
{
    g_shared = 1;
}

__attribute__((noinline)) void WriteOnTheMainThread()
{
    g_shared = 2;
}

__attribute__((noinline)) void WriteOnOurThread()
{
    g_shared = 3;
}

__attribute__((noinline)) void WriteInAnXcbEvent()
{
    g_shared = 4;
}

gpointer Racer(gpointer)
{
    WriteOnTheGLibThread();
    return nullptr;
}

// The child: both writes, with nothing between them.
[[noreturn]] void Race()
{
    GThread *thread = g_thread_new("racer", Racer, nullptr);
    WriteOnTheMainThread();
    g_thread_join(thread);
    std::_Exit(0);
}

// Called by the plug-in for each event of the display, on the main thread.
class FirstEvent : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &, void *, qintptr *) override
    {
        if (!m_seen) {
            m_seen = true;
            WriteInAnXcbEvent();
            QCoreApplication::quit();
        }
        return false;
    }

private:
    bool m_seen = false;
};

// The child on a display: a write of ours on a thread of ours, and one in
// the first event the plug-in hands over, with nothing between them.
[[noreturn]] void XcbRace()
{
    int argc = 1;
    char name[] = "tsan_suppressions_test";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    FirstEvent filter;
    app.installNativeEventFilter(&filter);
    std::thread thread(WriteOnOurThread);
    QWindow window;
    window.resize(40, 30);
    window.show();
    // No event at all: the report lacks the race, and says so.
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    QGuiApplication::exec();
    thread.join();
    std::_Exit(0);
}

std::string ReportsIn(const std::string &folder)
{
    std::string all;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    return all;
}

// What the child started with `mode` reported, with the project's
// suppressions; `display` for Qt's xcb platform when not empty.
std::string ReportOf(const char *mode, const std::string &display = {})
{
    testsupport::TestFolder folder("qntsan", "");
    const std::string reports = (folder.Path() / "reports").string();
    std::filesystem::create_directory(reports);
    const std::string options = "log_path=" + reports + "/report:exitcode=0:suppressions=" QN_TSAN_SUPPRESSIONS;
    const pid_t child = ::fork();
    EXPECT_GE(child, 0);
    if (child < 0)
        return {};
    if (child == 0) {
        ::setenv("TSAN_OPTIONS", options.c_str(), 1);
        // Read after TSAN_OPTIONS: its report file would win.
        ::unsetenv("UBSAN_OPTIONS");
        if (!display.empty()) {
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        }
        ::execl("/proc/self/exe", "tsan_suppressions_test", mode, static_cast<char *>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return ReportsIn(reports);
}

TEST(TsanSuppressions, ARaceOfOursOnAGLibThreadIsReported)
{
    const std::string report = ReportOf("--race");
    EXPECT_NE(report.find("ThreadSanitizer: data race"), std::string::npos) << report;
    EXPECT_NE(report.find("WriteOnTheGLibThread"), std::string::npos) << report;
    EXPECT_NE(report.find("WriteOnTheMainThread"), std::string::npos) << report;
}

TEST(TsanSuppressions, ARaceOfOursInAnEventTheXcbPlugInHandsOverIsReported)
{
    const testsupport::XServer x;
    if (x.Display().empty())
        GTEST_SKIP() << "no X server can be started here: " << x.Failure();
    const std::string report = ReportOf("--xcb-race", x.Display());
    EXPECT_NE(report.find("ThreadSanitizer: data race"), std::string::npos) << report;
    EXPECT_NE(report.find("WriteOnOurThread"), std::string::npos) << report;
    EXPECT_NE(report.find("WriteInAnXcbEvent"), std::string::npos) << report;
    EXPECT_NE(report.find("QAbstractEventDispatcher::filterNativeEvent"), std::string::npos)
        << "the write is in the plug-in's hand-over\n"
        << report;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--race") == 0)
        Race();
    if (argc == 2 && std::strcmp(argv[1], "--xcb-race") == 0)
        XcbRace();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
