/*
 * Checks that the display feature counts as present only when both of its library files lie in the
 * given folder, using empty or one-letter files, so only names and file types can matter.
 */
#include "core/WiFiDisplayCheck.h"
#include "TestUtil.h"

#include <filesystem>

TEST(WiFiDisplayCheck, NeedsBothLibrariesInTheFolder)
{
    struct Case {
        const char *name;
        std::vector<std::string> files;
        BOOL want;
    } cases[] = {
        {"neither", {}, 0},
        {"protocol library only", {"QnWDPAPI.dll"}, 0},
        {"capture library only", {"WFDSource.dll"}, 0},
        {"both", {"QnWDPAPI.dll", "WFDSource.dll"}, 1},
        {"the other capture library does not count", {"QnWDPAPI.dll", "NetDisplayLib.dll"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qntest::TempDir dir;
        for (const auto &f : c.files)
            dir.Write(f, "");
        EXPECT_EQ(IsWiFiDisplayLibraryPresentIn(dir.Path().string()), c.want);
        // A trailing slash on the folder must not change the answer.
        EXPECT_EQ(IsWiFiDisplayLibraryPresentIn(dir.Path().string() + "/"), c.want);
    }
}

TEST(WiFiDisplayCheck, AFolderOfThatNameIsNoLibrary)
{
    qntest::TempDir dir;
    dir.Write("QnWDPAPI.dll", "x");
    // The right name on a directory, so a bare existence check would wrongly answer 1.
    std::filesystem::create_directory(dir.Path() / "WFDSource.dll");
    EXPECT_EQ(IsWiFiDisplayLibraryPresentIn(dir.Path().string()), 0);
}
