// Under ThreadSanitizer: a race between two functions of ours, one of them on
// a thread GLib made, is still reported with the project's suppressions. The
// race is run in a child of this test with a report file of its own.
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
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

TEST(TsanSuppressions, ARaceOfOursOnAGLibThreadIsReported)
{
    testsupport::TestFolder folder("qntsan", "");
    const std::string reports = (folder.Path() / "reports").string();
    std::filesystem::create_directory(reports);
    const std::string options = "log_path=" + reports + "/report:exitcode=0:suppressions=" QN_TSAN_SUPPRESSIONS;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TSAN_OPTIONS", options.c_str(), 1);
        // Read after TSAN_OPTIONS: its report file would win.
        ::unsetenv("UBSAN_OPTIONS");
        ::execl("/proc/self/exe", "tsan_suppressions_test", "--race", static_cast<char *>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string report = ReportsIn(reports);
    EXPECT_NE(report.find("ThreadSanitizer: data race"), std::string::npos) << report;
    EXPECT_NE(report.find("WriteOnTheGLibThread"), std::string::npos) << report;
    EXPECT_NE(report.find("WriteOnTheMainThread"), std::string::npos) << report;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--race") == 0)
        Race();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
