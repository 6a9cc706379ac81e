/*
 * Checks how the program finds its own files: the settings file named after the executable, the
 * executable's path and folder, tests for a file's existence, and the private runtime folder. The
 * runtime tests steer the choice through environment variables, from XDG_RUNTIME_DIR to the
 * temporary folder and then the state and cache folders. Those variables belong to the whole
 * process, so the tests unset them at their end to keep them from later tests.
 */
#include "TestUtil.h"

#include "platform/win32/Errors.h"
#include "platform/win32/Paths.h"

#include <sys/stat.h>

using w32test::TempDir;
using w32test::WriteFile;

namespace {

TEST(Win32Paths, SettingsFileName)
{
    // Only the last extension of the last path part is replaced: my.tool.bin becomes my.tool.ini,
    // and a name without an extension gets .ini added.
    const struct {
        const char *exe, *expected;
    } cases[] = {
        {"/opt/qn/QnUI", "/opt/qn/QnUI.ini"},
        {"/opt/qn/QnUI.exe", "/opt/qn/QnUI.ini"},
        {"/opt/qn.d/QnUI", "/opt/qn.d/QnUI.ini"},     // a dot in a folder is not the extension
        {"C:\\Prog.x\\QnUI", "C:\\Prog.x\\QnUI.ini"}, // nor with backslashes
        {"/opt/qn/my.tool.bin", "/opt/qn/my.tool.ini"},
        {"/opt/qn/QnUI.", "/opt/qn/QnUI.ini"},
        {"QnUI", "QnUI.ini"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exe);
        EXPECT_EQ(QnSettingsFileName(c.exe), c.expected);
    }
}

TEST(Win32Paths, ExecutablePathAndCut)
{
    std::string exe = QnExePath();
    ASSERT_FALSE(exe.empty());
    // Ties the test to the name of its program; the messages expected further down start with the
    // same name.
    EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "test_win32");
    // The folder keeps its trailing slash, so a file name can be appended directly.
    EXPECT_EQ(QnExeDir(), exe.substr(0, exe.rfind('/') + 1));

    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    EXPECT_EQ(n, exe.size());
    EXPECT_EQ(std::string(buf), exe);

    // Too small: cut, terminated, the size returned and the error set.
    char small[8];
    // Seven characters and the terminator fill the 8 bytes. A path that fits returns its length
    // without the terminator, as above, so a result equal to the buffer's size marks the cut.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), exe.substr(0, 7));
}

TEST(Win32Paths, FileExistsWithBackslashesAndWildcards)
{
    TempDir tmp;
    w32test::WriteFile(tmp / "QnWDPAPI.dll", "x");
    std::string win = tmp.Path() + "\\QnWDPAPI.dll";
    EXPECT_TRUE(QnFileExists(win.c_str()));
    EXPECT_TRUE(QnFileExists(tmp.Path().c_str())); // a folder counts
    // The star may stand for part of the name: QnW*.dll matches QnWDPAPI.dll.
    EXPECT_TRUE(QnFileExists((tmp / "QnW*.dll").c_str()));
    EXPECT_FALSE(QnFileExists((tmp / "Other*.dll").c_str()));
    EXPECT_FALSE(QnFileExists((tmp / "missing.dll").c_str()));
    EXPECT_FALSE(QnFileExists(""));
    EXPECT_FALSE(QnFileExists(nullptr));
}

TEST(Win32Paths, RuntimeFolderIsPrivate)
{
    TempDir tmp;
    std::string run = tmp / "run";
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    // Neither part of the subfolder exists yet, so the call has to create both.
    std::string dir = QnRuntimeDir("qnwin32/events");
    EXPECT_EQ(dir, run + "/qnwin32/events");
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A runtime folder open to others is not used; the private fallback is.
    ASSERT_EQ(::chmod(run.c_str(), 0755), 0);
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    dir = QnRuntimeDir();
    // The fallback carries the user's number in its name, so accounts sharing a temporary folder
    // do not ask for the same one.
    EXPECT_EQ(dir, tmp / ("qnwin32-" + std::to_string(::geteuid())));
    ::unsetenv("TMPDIR");
    ::unsetenv("XDG_RUNTIME_DIR");
}

// Without XDG_RUNTIME_DIR, the temporary folder's qnwin32-<uid> that cannot
// be the user's is passed by for a private folder in the user's state folder,
// or in the cache folder where the state folder's is too long for a socket's
// path. The terminal is told which, and why.
TEST(Win32Paths, RuntimeFallbackPassesByAFolderThatIsNotPrivate)
{
    const std::string uid = std::to_string(::geteuid());
    // Each row puts something unsuitable where the fallback would go and gives the reason the
    // message must state. longState picks a state path that is too long, which moves the choice on
    // to the cache folder.
    const struct {
        const char *name;
        void (*make)(const std::string &place);
        const char *why;
        bool longState;
    } cases[] = {
        {"ALink", [](const std::string &place) { ASSERT_EQ(::symlink("/tmp", place.c_str()), 0); }, " is a link",
         false},
        {"AFile", [](const std::string &place) { WriteFile(place, ""); }, " is not a folder", false},
        {"OpenToAll",
         [](const std::string &place) {
             ASSERT_EQ(::mkdir(place.c_str(), 0700), 0);
             // The mode given to mkdir is reduced by the process's umask, so chmod is needed to
             // get exactly 0777.
             ASSERT_EQ(::chmod(place.c_str(), 0777), 0);
         },
         " is open to other accounts (mode 0777)", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const std::string place = tmp / ("qnwin32-" + uid);
        c.make(place);
        // A socket's path has a small fixed limit, 108 bytes on Linux, and the 60-letter folder
        // name uses up more than half of it.
        const std::string state = c.longState ? tmp / std::string(60, 's') : tmp / "state";
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("TMPDIR", tmp.Path().c_str(), 1);
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (tmp / "cache").c_str(), 1);
        const std::string expected = c.longState ? tmp / "cache/qnwin32-run" : state + "/qnwin32-run";
        ::testing::internal::CaptureStderr();
        const std::string dir = QnRuntimeDir("qnsim");
        // Asked again inside the same capture: the folder must be the same and the message must
        // not appear a second time.
        EXPECT_EQ(QnRuntimeDir("qnsim"), dir);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(dir, expected + "/qnsim");
        // Passing over a candidate is not a problem as long as some folder was found.
        EXPECT_EQ(QnRuntimeDirProblem(), "");
        struct stat st {};
        // lstat does not follow links, so a link to a private folder would not pass for the folder
        // itself.
        ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700);
        // The reasons appear in the order the folders were tried, joined by commas.
        std::string tried = "XDG_RUNTIME_DIR is not set, " + place + c.why;
        if (c.longState)
            tried += ", " + state + "/qnwin32-run is too long for the program's sockets";
        EXPECT_EQ(said, "test_win32: " + tried + ": the runtime folder is " + expected + "\n") << "said once";

        // With neither, none: said with every folder tried.
        const std::string file = tmp / "file";
        // No folder can be created beneath a plain file, so pointing both variables at one makes
        // the last two choices fail.
        WriteFile(file, "");
        ::setenv("XDG_STATE_HOME", file.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", file.c_str(), 1);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(QnRuntimeDir(), "");
        const std::string none = ::testing::internal::GetCapturedStderr();
        // Searching backwards from position 0 finds a match at the very start or not at all, so
        // this compares the beginning and leaves the later reasons open.
        EXPECT_EQ(none.rfind("test_win32: no private runtime folder: XDG_RUNTIME_DIR is not set, " + place + c.why, 0),
                  0u)
            << none;
        // The stored text is the same report without the program's name in front.
        EXPECT_EQ(QnRuntimeDirProblem().rfind("no private runtime folder: ", 0), 0u);
    }
    ::unsetenv("TMPDIR");
    ::unsetenv("XDG_STATE_HOME");
    ::unsetenv("XDG_CACHE_HOME");
}

} // namespace
