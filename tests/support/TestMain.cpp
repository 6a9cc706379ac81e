// The test programs' main. A test program started by hand on a machine
// without a display runs on Qt's offscreen platform with the screen ctest
// gives it, instead of stopping on the xcb platform that finds no display.
// A display or a platform that is named wins. Whatever a test's program
// makes in a home (the media-sharing folder, GStreamer's cache) goes to a
// home of the tests' own in the build folder, never the user's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

bool IsSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

} // namespace

int main(int argc, char **argv)
{
    if (!IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", QN_TEST_PLATFORM, 1);
    const std::string home = QN_TEST_HOME;
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    ::setenv("HOME", home.c_str(), 1);
    for (const char *name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        ::unsetenv(name); // under HOME from here on
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
