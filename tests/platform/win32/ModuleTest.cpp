#include "TestUtil.h"

#include "platform/win32/Module.h"
#include "platform/win32/Paths.h"

#include <filesystem>

using w32test::TempDir;

namespace {

using AnswerFn = int (*)();

TEST(Win32Module, PlainNamesComeOnlyFromTheExecutablesFolder)
{
    // Beside the test program: found by its plain name.
    HMODULE h = LoadLibraryA("QnW32Test.dll");
    ASSERT_NE(h, nullptr);
    auto answer = reinterpret_cast<AnswerFn>(GetProcAddress(h, "QnTestAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_TRUE(FreeLibrary(h));

    // A copy in the current folder is never loaded by its plain name, but is
    // by its full path.
    TempDir tmp;
    std::filesystem::copy_file(QNW32_TESTLIB, tmp / "Planted.dll");
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(tmp.Path());
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("Planted.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryA(".\\Planted.dll"), nullptr);
    std::filesystem::current_path(cwd);

    std::string full = tmp.Path() + "\\Planted.dll"; // backslashes are separators
    HMODULE planted = LoadLibraryA(full.c_str());
    ASSERT_NE(planted, nullptr);
    char buf[MAX_PATH];
    GetModuleFileNameA(planted, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), tmp / "Planted.dll");
    FreeLibrary(planted);
}

TEST(Win32Module, LookUpOnlyWhatTheLibraryOffers)
{
    HMODULE h = LoadLibraryA(QNW32_TESTLIB);
    ASSERT_NE(h, nullptr);
    const struct {
        const char *name;
        bool found;
    } cases[] = {
        {"QnTestAnswer", true},
        {"QnTestLeftOut", false}, // defined, but declared absent
        {"QnTestMissing", false},
        {"malloc", false}, // a symbol of a library it depends on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        FARPROC p = GetProcAddress(h, c.name);
        EXPECT_EQ(p != nullptr, c.found);
        EXPECT_EQ(GetLastError(), c.found ? ERROR_SUCCESS : ERROR_PROC_NOT_FOUND);
    }
    // Loaded twice and freed once, the library still answers.
    HMODULE again = LoadLibraryA(QNW32_TESTLIB);
    ASSERT_EQ(again, h);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_NE(GetProcAddress(h, "QnTestAnswer"), nullptr);
    EXPECT_TRUE(FreeLibrary(h));
    // A freed or made-up handle is refused, not given to the loader.
    EXPECT_EQ(GetProcAddress(h, "QnTestAnswer"), nullptr);
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x1234), "QnTestAnswer"), nullptr);
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x1234)));
}

TEST(Win32Module, FilesThatAreNoLibrary)
{
    TempDir tmp;
    w32test::WriteFile(tmp / "Broken.dll", "not a library");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA((tmp / "Broken.dll").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    EXPECT_EQ(LoadLibraryA((tmp / "Missing.dll").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

} // namespace
