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
#include <iterator>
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

// QNSIM_JOURNAL naming a path another account could turn: a link of its own
// on the way, which leads into a file of the user's; a folder of its own, or
// one open to all without the sticky bit, where it can delete or swap the
// file; a link, or another account's file, at the end. Nothing is written
// there, nor through it, and standard error says why, once. The user's own
// links and folders, and a sticky shared folder such as /tmp, are taken.
struct JournalPathCase {
    const char *name;
    // Makes the folders and files of the case in `dir` (the user's file
    // `victim` is there already) and gives the path to name; `why` gets the
    // reason expected, empty when the journal is to be written there.
    void (*make)(const fs::path &dir, fs::path &named, std::string &why);
    bool needsRoot; // it gives something to another account
};
QN_CASE_PRINTS_ITS_NAME(JournalPathCase)

constexpr uid_t kOtherUid = 65534;

// A folder open to all, with the sticky bit as /tmp has it, or without.
fs::path SharedFolder(const fs::path &dir, const char *name, bool sticky)
{
    const fs::path folder = dir / name;
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::all | (sticky ? fs::perms::sticky_bit : fs::perms::none));
    return folder;
}

void GiveAway(const fs::path &path)
{
    ASSERT_EQ(::lchown(path.c_str(), kOtherUid, kOtherUid), 0) << path;
}

const JournalPathCase kJournalPaths[] = {
    {"AnotherAccountsLinkInAMiddleFolder",
     [](const fs::path &dir, fs::path &named, std::string &why) {
         const fs::path shared = SharedFolder(dir, "shared", true);
         fs::create_directory_symlink(dir / "mine", shared / "dirlink");
         GiveAway(shared / "dirlink");
         named = shared / "dirlink" / "victim";
         why = "it passes a link of another account (uid 65534), " + (shared / "dirlink").string();
     },
     true},
    {"AnotherAccountsLinkInItsOwnFolder",
     [](const fs::path &dir, fs::path &named, std::string &why) {
         const fs::path theirs = SharedFolder(dir, "theirs", false);
         fs::create_directory_symlink(dir / "mine", theirs / "dirlink");
         GiveAway(theirs / "dirlink");
         GiveAway(theirs);
         named = theirs / "dirlink" / "victim";
         why = "the folder " + theirs.string() + " belongs to another account (uid 65534)";
     },
     true},
    {"AFileInAnotherAccountsFolder",
     [](const fs::path &dir, fs::path &named, std::string &why) {
         const fs::path theirs = dir / "theirs";
         fs::create_directory(theirs);
         GiveAway(theirs);
         named = theirs / "journal.log";
         why = "the folder " + theirs.string() + " belongs to another account (uid 65534)";
     },
     true},
    {"AFolderOpenToAllWithoutTheStickyBit",
     [](const fs::path &dir, fs::path &named, std::string &why) {
         named = SharedFolder(dir, "open", false) / "journal.log";
         why =
             "the folder " + (dir / "open").string() + " is open to other accounts (mode 0777) without the sticky bit";
     },
     false},
    {"AnotherAccountsFileInAStickyFolder",
     [](const fs::path &dir, fs::path &named, std::string &why) {
         named = SharedFolder(dir, "shared", true) / "journal.log";
         std::ofstream(named).close();
         GiveAway(named);
         why = "it belongs to another account (uid 65534)";
     },
     true},
    {"ALinkAtTheEnd",
     [](const fs::path &dir, fs::path &named, std::string &why) {
         named = SharedFolder(dir, "shared", true) / "journal.log";
         fs::create_symlink(dir / "mine" / "victim", named);
         why = "it is a link";
     },
     false},
    {"TheUsersOwnLinkAndFolder",
     [](const fs::path &dir, fs::path &named, std::string &why) {
         fs::create_directory(dir / "logs");
         fs::create_directory_symlink(dir / "logs", dir / "mine" / "to-logs");
         // ".." after a link is the folder above where the link leads, as the kernel takes it.
         named = dir / "mine" / "to-logs" / ".." / "logs" / "journal.log";
         why.clear();
     },
     false},
    {"AStickySharedFolder",
     [](const fs::path &dir, fs::path &named, std::string &why) {
         named = SharedFolder(dir, "shared", true) / "journal.log";
         why.clear();
     },
     false},
};

class JournalPaths : public SimWorld, public ::testing::WithParamInterface<JournalPathCase> {};

TEST_P(JournalPaths, AnotherAccountsAreRefusedWithTheReasonAndTheUsersOwnAreWritten)
{
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file or a folder to another account";
    const fs::path dir = fs::canonical(Journal().parent_path()) / "paths";
    fs::create_directories(dir / "mine");
    fs::permissions(dir / "mine", fs::perms::owner_all);
    const std::string before = "the user's own file\n";
    std::ofstream(dir / "mine" / "victim") << before;
    fs::path named;
    std::string why;
    GetParam().make(dir, named, why);
    if (::testing::Test::HasFatalFailure())
        return;

    ::setenv("QNSIM_JOURNAL", named.c_str(), 1);
    ::testing::internal::CaptureStderr();
    sim::Journal::Write("QNWL_GetWinOS", "");
    sim::Journal::Write("QNWL_GetWinOS", "");
    const std::string said = ::testing::internal::GetCapturedStderr();
    ::setenv("QNSIM_JOURNAL", Journal().c_str(), 1);

    std::ifstream victim(dir / "mine" / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), before) << "written through the path";
    if (why.empty()) {
        EXPECT_EQ(said, "");
        std::ifstream in(named);
        int lines = 0;
        for (std::string line; std::getline(in, line);)
            lines += sim::Journal::Body(line) == "QNWL_GetWinOS()";
        EXPECT_EQ(lines, 2) << named;
    } else {
        EXPECT_EQ(said, "QNSIM_JOURNAL: " + named.string() + " is refused: " + why + "\n");
        std::ifstream there(named);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(there), {}).find("QNWL_GetWinOS"), std::string::npos)
            << "the journal was written there";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, JournalPaths, ::testing::ValuesIn(kJournalPaths), testsupport::CaseName{});

} // namespace
