// The stream's copy ([WiFiDisplaySo] SaveTsFile=1): WiFiDisplaySource.ts in
// a QnUI folder of the user's data folder. The path to it is walked as every
// path the program writes through, and nothing is made on it before the walk
// took it: a data folder reached through another account's link, or lying in
// another account's folder or one open to all, gets no QnUI folder, and the
// journal says why; the user's own folders, even missing ones, are made.
#include "core/Settings.h"
#include "tests/display/EngineFixture.h"
#include "tests/support/NamedCases.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace wdptest {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUid = 65534;

struct TsCase {
    const char *name;
    // Makes the case's folders in `dir` (the user's own folder `mine` is
    // there) and names the data folder, what must not be made, and the
    // reason the journal gives (empty: the copy is written).
    void (*make)(const fs::path &dir, fs::path &data, fs::path &notMade, std::string &why);
    bool needsRoot; // it gives something to another account
};
QN_CASE_PRINTS_ITS_NAME(TsCase)

class TsFileTest : public EngineTest, public ::testing::WithParamInterface<TsCase> {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        const fs::path ini = folder.Path() / "display.ini";
        std::ofstream(ini) << "[WiFiDisplaySo]\nSupportUIBC=1\nSupportGeneric=1\nSaveTsFile=1\n"
                           << "[WiFiDisplaySn]\nSnRTSPCaching=300\n";
        SettingsFile::UseProgramFile(ini.string());
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        SettingsFile::UseProgramFile({});
        ::unsetenv("XDG_DATA_HOME");
    }
};

void GiveAway(const fs::path &path)
{
    ASSERT_EQ(::lchown(path.c_str(), kOtherUid, kOtherUid), 0) << path;
}

TEST_P(TsFileTest, NothingIsMadeOnAPathTheWalkRefuses)
{
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file or a folder to another account";
    const fs::path dir = fs::canonical(folder.Path()) / "paths";
    fs::create_directories(dir / "mine");
    fs::permissions(dir / "mine", fs::perms::owner_all);
    fs::path data, notMade;
    std::string why;
    GetParam().make(dir, data, notMade, why);
    if (HasFatalFailure())
        return;
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);

    UseScenario();
    MakeEngines();
    ASSERT_TRUE(StartSession());
    const fs::path copy = data / "QnUI" / "WiFiDisplaySource.ts";
    if (why.empty()) {
        ASSERT_TRUE(WaitJournal("WFD_Capture(started"));
        EXPECT_EQ(Count("WFD_Capture(\"no stream file"), 0u);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy))) << copy;
        EXPECT_EQ(fs::status(data / "QnUI").permissions() & fs::perms::all, fs::perms::owner_all);
        return;
    }
    ASSERT_TRUE(WaitJournal("WFD_Capture(\"no stream file: " + copy.string() + " is refused: "));
    EXPECT_EQ(Count("WFD_Capture(\"no stream file: " + copy.string() + " is refused: " + why), 1u) << [&] {
        std::string lines;
        for (const std::string &l : Journal())
            if (l.find("no stream file") != std::string::npos)
                lines += l + "\n";
        return lines;
    }();
    EXPECT_FALSE(fs::exists(fs::symlink_status(notMade))) << notMade << " was made";
}

INSTANTIATE_TEST_SUITE_P(
    DataFolders, TsFileTest,
    ::testing::Values(TsCase{"AnotherAccountsLinkOnTheWay",
                             [](const fs::path &dir, fs::path &data, fs::path &notMade, std::string &why) {
                                 fs::create_directory(dir / "shared");
                                 fs::permissions(dir / "shared", fs::perms::all | fs::perms::sticky_bit);
                                 data = dir / "shared" / "data";
                                 fs::create_directory_symlink(dir / "mine", data);
                                 GiveAway(data);
                                 notMade = dir / "mine" / "QnUI";
                                 why = "it passes a link of another account (uid 65534), " + data.string();
                             },
                             true},
                      TsCase{"AnotherAccountsFolder",
                             [](const fs::path &dir, fs::path &data, fs::path &notMade, std::string &why) {
                                 data = dir / "theirs";
                                 fs::create_directory(data);
                                 GiveAway(data);
                                 notMade = data / "QnUI";
                                 why = "the folder " + data.string() + " belongs to another account (uid 65534)";
                             },
                             true},
                      TsCase{"AFolderOpenToAllWithoutTheStickyBit",
                             [](const fs::path &dir, fs::path &data, fs::path &notMade, std::string &why) {
                                 data = dir / "open";
                                 fs::create_directory(data);
                                 fs::permissions(data, fs::perms::all);
                                 notMade = data / "QnUI";
                                 why = "the folder " + data.string() +
                                       " is open to other accounts (mode 0777) without the sticky bit";
                             },
                             false},
                      TsCase{"TheUsersOwnFoldersMadeWhereMissing",
                             [](const fs::path &dir, fs::path &data, fs::path &, std::string &why) {
                                 data = dir / "mine" / "share" / "more";
                                 why.clear();
                             },
                             false}),
    testsupport::CaseName{});

} // namespace
} // namespace wdptest
