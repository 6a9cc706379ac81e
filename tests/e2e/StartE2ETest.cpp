// The real program started on damaged or unusable files of its own: language
// files that give no texts, a settings store that cannot be written, and
// what the programs it starts find in their environment.
#include "Harness.h"

#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace e2e;
namespace fs = std::filesystem;

namespace {

struct LanguageCase {
    const char *name;
    void (*make)(const fs::path &file);
    const char *said;
};
QN_CASE_PRINTS_ITS_NAME(LanguageCase)

const LanguageCase kLanguageCases[] = {
    {"Empty", [](const fs::path &file) { std::ofstream(file, std::ios::trunc); }, " is empty"},
    {"Damaged",
     [](const fs::path &file) {
         std::ofstream(file, std::ios::binary | std::ios::trunc)
             << std::string("\x1f\x8b\x08\x00\xde\xad\n\xbe\xef", 9);
     },
     " has no [Strings] section"},
    {"Oversized",
     [](const fs::path &file) {
         // Sparse: 65 MiB on paper, nothing on the disk.
         std::ofstream(file, std::ios::trunc) << "[Strings]\nSTR_OK=OK\n";
         fs::resize_file(file, 65u << 20);
     },
     " is too large (more than 64 MiB)"},
};

class E2ELanguageFile : public ProgramTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(E2ELanguageFile, TheBuiltInTextsAreUsedAndTheLogNamesTheFile)
{
    const LanguageCase &c = GetParam();
    const fs::path file = folder.Bin() / "Languages/QnUI_en.ini";
    c.make(file);
    // No locale: the English file is the one read.
    Process program(folder, {"-s"}, LogFile("program.log"), {{"LC_ALL", "C"}, {"LANG", "C"}});
    ASSERT_TRUE(program.WaitForLog("[QnUI] <-- FormMain::FormCreate()", kStart)) << program.Log();
    ASSERT_TRUE(WaitForText(folder.Journal(), "QNWL_SetFirewall(", kStart)) << program.Log();
    EXPECT_TRUE(program.Running());
    const std::string line = "[QnUI] Language file " + file.string() + c.said + ": the built-in texts are used\n";
    EXPECT_EQ(CountOf(program.Log(), line), 1u) << program.Log();
}

INSTANTIATE_TEST_SUITE_P(Files, E2ELanguageFile, ::testing::ValuesIn(kLanguageCases), testsupport::CaseName{});

class E2EStore : public ProgramTest {};

TEST_F(E2EStore, AStoreThatCannotBeWrittenLosesNothingItHeld)
{
    // A first run stores the home profile as the active one.
    folder.WriteScenario(HomeWorld().Set("Profile.Home", "Active", "1").Text());
    const std::string active = "[QnUI] FormProfile->m_bActiveProfile = 1, FormProfile->m_strProfile = Home\n";
    {
        Process first(folder, {"-s"}, LogFile("first.log"));
        ASSERT_TRUE(first.WaitForLog(active, kStart)) << first.Log();
        PostExit(first);
    }
    const fs::path qnui = fs::path(folder.Environment().at("XDG_CONFIG_HOME")) / "QnUI";
    const std::string stored = ReadFile((qnui / "registry").string());
    ASSERT_NE(stored.find("Home"), std::string::npos);

    // Nothing can be written any more: a folder stands where the store's lock goes.
    fs::remove(qnui / "registry.lock");
    fs::create_directory(qnui / "registry.lock");
    // The world no longer brings the profile: only the store has it.
    testsupport::ScenarioBuilder world = HomeWorld();
    folder.WriteScenario(world.Text().substr(0, world.Text().find("[Profile.Home]")));
    Process second(folder, {"-s"}, LogFile("second.log"));
    const std::string said = "[QnUI] Settings store: Changes to the settings cannot be saved (" +
                             (qnui / "registry.lock").string() +
                             ": Is a directory). They are kept until the program ends.\n";
    ASSERT_TRUE(second.WaitForLog(said, kStart)) << second.Log();
    EXPECT_TRUE(second.WaitForLog(active, kStart)) << "the stored profile is still there\n" << second.Log();
    PostExit(second);
    EXPECT_EQ(CountOf(second.Log(), said), 1u) << second.Log();
    EXPECT_EQ(ReadFile((qnui / "registry").string()), stored) << "the store is left as it was";
}

TEST_F(E2EStore, AProgramItStartsSeesNoVariableItSet)
{
    // Left in access-point mode: the start hands the utility to the relaunch
    // tool, whose stand-in records the environment it was given.
    ASSERT_NO_FATAL_FAILURE(StoreLibraryValue("OpMode", 1));
    const std::string record = (folder.Root() / "child-environment.txt").string();
    const fs::path tool = folder.Bin() / "QnUIReLaunch";
    fs::remove(tool);
    std::ofstream(tool) << "#!/bin/sh\nexec /usr/bin/env > \"$QNTEST_ENV_RECORD\"\n";
    fs::permissions(tool, fs::perms::owner_all);

    // A desktop without a session bus and nothing to start one.
    const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string savedBus = bus ? bus : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::map<std::string, std::string> given = folder.Environment();
    given["PATH"] = "/nonexistent";
    given["QNTEST_ENV_RECORD"] = record;
    Process program(folder, {"-s"}, LogFile("program.log"), given);
    if (bus)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
    ASSERT_TRUE(program.WaitForLog("[QnUI] WinExec: QnUIReLaunch.exe", kStart)) << program.Log();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ReadFile(record).find("QNTEST_ENV_RECORD=") != std::string::npos; },
                                       kStart, {.poll = kPoll}));

    // Everything the child sees was given to the program as it stands;
    // the shell of the stand-in adds its own few.
    std::map<std::string, std::string> environment;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        environment[entry.substr(0, entry.find('='))] = entry.substr(entry.find('=') + 1);
    }
    environment.erase("DBUS_SESSION_BUS_ADDRESS");
    for (const auto &[k, v] : given)
        environment[k] = v;
    std::istringstream lines(ReadFile(record));
    for (std::string line; std::getline(lines, line);) {
        const std::string name = line.substr(0, line.find('='));
        if (name == "PWD" || name == "OLDPWD" || name == "SHLVL" || name == "_")
            continue;
        const auto it = environment.find(name);
        EXPECT_TRUE(it != environment.end() && name + "=" + it->second == line) << line;
    }
}

} // namespace
