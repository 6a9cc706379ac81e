// The test programs' main. A test program started by hand on a machine
// without a display runs on Qt's offscreen platform with the screen ctest
// gives it, instead of stopping on the xcb platform that finds no display.
// A display or a platform that is named wins.
#include <gtest/gtest.h>

#include <cstdlib>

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
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
