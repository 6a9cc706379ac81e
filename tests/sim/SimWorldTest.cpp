// The skeleton of the simulated world: the scenario reaches the stand-ins,
// the journal records their calls, and Omit hides entry points from the
// module loader.
#include "SimFixture.h"
#include "tests/support/NamedCases.h"

#include "platform/win32/Errors.h"
#include "platform/win32/Module.h"
#include "platform/win32/Paths.h"
#include "sdk/HS20.h"
#include "sdk/QnCertMgr.h"
#include "sdk/QnWLAPI.h"
#include "sim/world/Journal.h"
#include "sim/world/Stub.h"
#include "sim/world/World.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

QNSIM_STUB(int, QnSimTestNotSimulated, (void))

namespace {

const std::string kBin = QN_BIN_DIR;

class SimWorld : public simtest::WorldTest {};

struct DlLibrary {
    explicit DlLibrary(const std::string &file) : handle(::dlopen((kBin + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL))
    {}
    ~DlLibrary()
    {
        if (handle)
            ::dlclose(handle);
    }
    template <typename Fn>
    Fn Get(const char *name) const
    {
        return reinterpret_cast<Fn>(::dlsym(handle, name));
    }
    void *handle;
};

TEST_F(SimWorld, GetWinOSAnswersTheScenarioAndIsJournalled)
{
    UseScenario("[World]\nWinOS=25\n");
    DlLibrary lib("QnWLAPI.dll");
    ASSERT_NE(lib.handle, nullptr) << ::dlerror();
    auto getWinOS = lib.Get<PFN_QNWL_GetWinOS>("QNWL_GetWinOS");
    auto getWinType = lib.Get<PFN_QNWL_GetWinType>("QNWL_GetWinType");
    ASSERT_NE(getWinOS, nullptr);
    ASSERT_NE(getWinType, nullptr);

    EXPECT_EQ(getWinOS(), 25);
    EXPECT_EQ(getWinType(), sim::World::kDefaultWinType);
    EXPECT_EQ(JournalLines(), (std::vector<std::string>{"QNWL_GetWinOS()", "QNWL_GetWinOS -> 25", "QNWL_GetWinType()",
                                                        "QNWL_GetWinType -> 51"}));
}

TEST_F(SimWorld, WithoutScenarioTheCodesAreTheDefaults)
{
    // No QNSIM_SCENARIO: QnSim.ini beside the executable, which the test
    // folder does not have.
    ASSERT_FALSE(fs::exists(QnExeDir() + "QnSim.ini"));
    sim::World::Instance().Reload();
    DlLibrary lib("QnWLAPI.dll");
    ASSERT_NE(lib.handle, nullptr) << ::dlerror();
    EXPECT_EQ(lib.Get<PFN_QNWL_GetWinOS>("QNWL_GetWinOS")(), 51);
    EXPECT_EQ(lib.Get<PFN_QNWL_GetWinType>("QNWL_GetWinType")(), 51);
}

TEST_F(SimWorld, OmitHidesExactlyTheNamedEntryPointsOfEachLibrary)
{
    UseScenario("[World]\nOmit = QNWL_GetWinType ,QnCertMgr_GetCert,, HS20_Init\n");
    struct Row {
        const char *library;
        const char *name;
        bool present;
    };
    const Row rows[] = {
        {"QnWLAPI.dll", "QNWL_GetWinType", false},
        {"QnWLAPI.dll", "QNWL_GetWinOS", true},
        {"QnWLAPI.dll", "QNWL_SetWPSMode", true},
        {"QnCertMgr.dll", "QnCertMgr_GetCert", false},
        {"QnCertMgr.dll", "QnCertMgr_ClearCert", true},
        {"HS20.dll", "HS20_Init", false},
        {"HS20.dll", "HS20_Deinit", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.library) + " " + row.name);
        HMODULE module = LoadLibraryA((kBin + "/" + row.library).c_str());
        ASSERT_NE(module, nullptr);
        FARPROC proc = GetProcAddress(module, row.name);
        if (row.present) {
            EXPECT_NE(proc, nullptr);
        } else {
            EXPECT_EQ(proc, nullptr);
            EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        }
        FreeLibrary(module);
    }
}

// Each stand-in exports every name of its list, so the program can bind
// all its slots against the simulated world.
TEST_F(SimWorld, EveryListedEntryPointIsExported)
{
    struct Listed {
        const char *library;
        const char *name;
    };
    const Listed listed[] = {
#define QNWL_FN(ret, name, params) {"QnWLAPI.dll", #name},
#include "sdk/QnWLAPIFunctions.inc"
#undef QNWL_FN
#define QNCERT_FN(ret, name, params) {"QnCertMgr.dll", #name},
#include "sdk/QnCertMgrFunctions.inc"
#undef QNCERT_FN
#define HS20_FN(ret, name, params) {"HS20.dll", #name},
#include "sdk/HS20Functions.inc"
#undef HS20_FN
    };
    for (const char *file : {"QnWLAPI.dll", "QnCertMgr.dll", "HS20.dll"}) {
        DlLibrary lib(file);
        ASSERT_NE(lib.handle, nullptr) << file << ": " << ::dlerror();
        for (const Listed &l : listed) {
            if (std::string_view(l.library) == file) {
                EXPECT_NE(::dlsym(lib.handle, l.name), nullptr) << file << " lacks " << l.name;
            }
        }
    }
}

TEST_F(SimWorld, AnEntryPointNotSimulatedYetAnswersFailure)
{
    // Every entry point of the stand-ins is simulated now: a stub of this
    // test's own shows what a new one answers until it is.
    EXPECT_EQ(QnSimTestNotSimulated(), QNWL_ERROR_FAILURE);
    EXPECT_EQ(JournalLines(), (std::vector<std::string>{"QnSimTestNotSimulated(...)", "QnSimTestNotSimulated -> 0"}));
}

TEST_F(SimWorld, JournalKeepsOneCallPerLineAndMasksSecrets)
{
    sim::Journal::Write("QNWL_WriteIDnPasswd", "\"user\nname\", " + sim::Journal::Secret("pa55word"));
    sim::Journal::Write("QNWL_WriteIDnPasswd", "\"\", " + sim::Journal::Secret(""));
    EXPECT_EQ(JournalLines(), (std::vector<std::string>{"QNWL_WriteIDnPasswd(\"user\\nname\", ********)",
                                                        "QNWL_WriteIDnPasswd(\"\", )"}));
    EXPECT_EQ(fs::status(Journal()).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

    // Each line starts with its time stamp in milliseconds, never going back.
    std::ifstream in(Journal());
    double last = 0;
    for (std::string line; std::getline(in, line);) {
        SCOPED_TRACE(line);
        const size_t blank = line.find(' ');
        ASSERT_NE(blank, std::string::npos);
        const std::string stamp = line.substr(0, blank);
        ASSERT_EQ(stamp.size() - stamp.find('.'), 4u) << "three decimals";
        const double seconds = std::stod(stamp);
        EXPECT_GE(seconds, last);
        last = seconds;
        EXPECT_EQ(sim::Journal::Body(line), line.substr(blank + 1));
    }
}

// QNSIM_JOURNAL naming a file that is not the user's own to append to:
// another account's file (made beforehand in a shared folder, open to all),
// or a link. Nothing is written there, and standard error says why, once.
struct RefusedJournalCase {
    const char *name;
    bool link; // else another account's file
    const char *why;
};
QN_CASE_PRINTS_ITS_NAME(RefusedJournalCase)

class RefusedJournal : public SimWorld, public ::testing::WithParamInterface<RefusedJournalCase> {};

TEST_P(RefusedJournal, GetsNothingAndTheReasonIsSaid)
{
    const fs::path shared = Journal().parent_path() / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all);
    const fs::path file = shared / "journal.txt";
    std::ofstream(file).close();
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    fs::path named = file;
    if (GetParam().link) {
        named = shared / "link.txt";
        fs::create_symlink(file, named);
    } else if (::geteuid() != 0 || ::chown(file.c_str(), 65534, 65534) != 0) {
        GTEST_SKIP() << "only root may give a file to another account";
    }
    ::setenv("QNSIM_JOURNAL", named.c_str(), 1);
    ::testing::internal::CaptureStderr();
    sim::Journal::Write("QNWL_GetWinOS", "");
    sim::Journal::Write("QNWL_GetWinOS", "");
    const std::string said = ::testing::internal::GetCapturedStderr();
    ::setenv("QNSIM_JOURNAL", Journal().c_str(), 1);
    EXPECT_EQ(fs::file_size(file), 0u) << "the journal was written there";
    EXPECT_EQ(said, "QNSIM_JOURNAL: " + named.string() + " is refused: " + GetParam().why + "\n");
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedJournal,
                         ::testing::Values(RefusedJournalCase{"AnotherAccountsFile", false,
                                                              "it belongs to another account (uid 65534)"},
                                           RefusedJournalCase{"ALink", true, "it is a link"}),
                         testsupport::CaseName{});

} // namespace
