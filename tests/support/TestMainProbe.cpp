// Started by support_tests with a chosen environment: prints the platform the
// test programs' main left in place, the home it gave, and where it is offscreen, that a Qt
// application starts on it and the size of its screen.
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

TEST(TestMainProbe, QtStartsOnThePlatformLeft)
{
    const char *home = std::getenv("HOME");
    const char *cache = std::getenv("XDG_CACHE_HOME");
    std::printf("home=%s\ncache=%s\n", home ? home : "(none)", cache ? cache : "(none)");
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("platform=%s\n", platform ? platform : "(none)");
    if (!platform || std::string(platform).rfind("offscreen", 0) != 0)
        return;
    int argc = 1;
    char name[] = "testmain_probe";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    std::printf("screen=%dx%d\n", screen.width(), screen.height());
}
