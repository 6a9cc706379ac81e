#include "TestUtil.h"

#include "platform/win32/Errors.h"
#include "platform/win32/Paths.h"

#include <sys/stat.h>

using w32test::TempDir;

namespace {

TEST(Win32Paths, SettingsFileName)
{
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
    EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "test_win32");
    EXPECT_EQ(QnExeDir(), exe.substr(0, exe.rfind('/') + 1));

    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    EXPECT_EQ(n, exe.size());
    EXPECT_EQ(std::string(buf), exe);

    // Too small: cut, terminated, the size returned and the error set.
    char small[8];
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
    std::string dir = QnRuntimeDir("qnwin32/events");
    EXPECT_EQ(dir, run + "/qnwin32/events");
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A runtime folder open to others is not used; the private fallback is.
    ASSERT_EQ(::chmod(run.c_str(), 0755), 0);
    dir = QnRuntimeDir();
    EXPECT_EQ(dir, "/tmp/qnwin32-" + std::to_string(::geteuid()));
    ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
