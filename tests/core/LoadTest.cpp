// The loader end to end: the probe program is copied into a private folder as
// QnUI, the folder is laid out like the program's, and the simulated
// libraries answer from the scenario the test writes.
#include "TestUtil.h"

#include "sdk/QnWLAPI.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Both simulated library paths start here: Link points into this folder, and Probe passes the path
// of its QnWLAPI.dll.
const std::string kBin = QN_BIN_DIR;

// Splits the probe's output at white space and keeps the words that hold an equals sign, cut at
// the first one, so a value may itself contain one. A multimap is needed because a key can repeat,
// as "unbound" does for each missing name. A value with a space loses its tail: "value=from
// QnUI.ini" is stored as "from".
std::multimap<std::string, std::string> Parse(const std::string &out)
{
    std::multimap<std::string, std::string> m;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string item;
        while (words >> item) {
            auto eq = item.find('=');
            if (eq != std::string::npos)
                m.emplace(item.substr(0, eq), item.substr(eq + 1));
        }
    }
    return m;
}

std::string One(const std::multimap<std::string, std::string> &m, const std::string &key)
{
    auto it = m.find(key);
    return it == m.end() ? "<none>" : it->second;
}

// The function list is included with QNWL_FN defined as an increment, so each entry adds one to n.
// The expected count thus follows the list when a function is added or removed.
int QnwlNameCount()
{
    int n = 0;
#define QNWL_FN(ret, name, params) ++n;
#include "sdk/QnWLAPIFunctions.inc"
#undef QNWL_FN
    return n;
}

int CertNameCount()
{
    int n = 0;
#define QNCERT_FN(ret, name, params) ++n;
#include "sdk/QnCertMgrFunctions.inc"
#undef QNCERT_FN
    return n;
}

// A folder laid out like the program's: the probe as QnUI, a scenario, and
// whatever libraries and files a test adds.
class ProgramFolder {
public:
    // The probe must be called QnUI here, because the settings file it looks for takes the
    // program's name.
    explicit ProgramFolder(const std::string &scenario)
    {
        qntest::CopyExecutable(std::string(QN_TEST_BIN_DIR) + "/core_probe", m_dir.File("QnUI"));
        m_dir.Write("QnSim.ini", scenario);
        fs::create_directory(m_dir.Path() / "run");
        // The XDG rules ask for a runtime folder that its owner alone can enter, so the rights are
        // set outright and don't depend on the umask.
        fs::permissions(m_dir.Path() / "run", fs::perms::owner_all);
    }
    // The link has the same name as its target in kBin. Linking one name twice in a folder throws,
    // because the link already exists.
    void Link(const std::string &lib) { fs::create_symlink(kBin + "/" + lib, m_dir.Path() / lib); }
    void Put(const std::string &name, const std::string &text) { m_dir.Write(name, text); }
    const qntest::TempDir &Dir() const { return m_dir; }

    // The API library is given by its full path in kBin and is not in the program's folder.
    // Scenario, journal, settings and runtime folder are all pointed into this object's own
    // folder, which keeps one test's state out of the next.
    qntest::RunResult Probe(const std::string &cmd)
    {
        return qntest::Run(m_dir.File("QnUI"), {cmd, kBin + "/QnWLAPI.dll"},
                           {"QNSIM_SCENARIO=" + m_dir.File("QnSim.ini"), "QNSIM_JOURNAL=" + m_dir.File("journal"),
                            "XDG_CONFIG_HOME=" + m_dir.File("config"), "XDG_RUNTIME_DIR=" + m_dir.File("run")});
    }

private:
    qntest::TempDir m_dir;
};

} // namespace

// Of the codes tried, 20 alone gives the 32768-byte buffer. In the last row the entry point is
// left out, so nWinOS stays 0 although the scenario says 20, and the larger size must be chosen.
TEST(Loader, RepositoryBufferFollowsTheWindowsCode)
{
    struct Case {
        const char *world;
        const char *winOS;
        const char *size;
    } cases[] = {
        {"WinOS=20\n", "20", "32768"},
        {"WinOS=21\n", "21", "65536"},
        {"WinOS=51\n", "51", "65536"},
        {"WinOS=20\nOmit=QNWL_GetWinOS\n", "0", "65536"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.world);
        ProgramFolder folder(std::string("[World]\n") + c.world);
        auto r = folder.Probe("load");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto m = Parse(r.out);
        EXPECT_EQ(One(m, "LoadAPI"), "1");
        EXPECT_EQ(One(m, "nWinOS"), c.winOS);
        EXPECT_EQ(One(m, "ulRepositBufSize"), c.size);
        EXPECT_EQ(One(m, "repositZeroed"), "1");
        EXPECT_EQ(One(m, "defaultProfile.lRtsThre"), "2347");
    }
}

// Names listed under Omit are absent from the simulated library. The load must still succeed,
// report exactly those names as unbound and bind the rest.
TEST(Loader, MissingNamesLeaveOnlyTheirSlotsEmpty)
{
    const std::set<std::string> omitted = {"QNWL_GetWinType", "QNWL_Disconnect", "QNWL_QueryWLANStatus",
                                           "QNWL_SiteSurveyScan"};
    std::string list;
    for (const auto &n : omitted)
        list += (list.empty() ? "" : ",") + n;
    ProgramFolder folder("[World]\nWinOS=31\nWinType=14\nOmit=" + list + "\n");
    auto r = folder.Probe("load");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto m = Parse(r.out);
    std::set<std::string> unbound;
    for (auto [it, end] = m.equal_range("unbound"); it != end; ++it)
        unbound.insert(it->second);
    EXPECT_EQ(unbound, omitted);
    // Guards against names that are neither bound nor reported: with four omitted, the bound count
    // must be the full list less four.
    EXPECT_EQ(One(m, "boundQNWL"), std::to_string(QnwlNameCount() - static_cast<int>(omitted.size())));
    EXPECT_EQ(One(m, "nWinOS"), "31");
    EXPECT_EQ(One(m, "nWinType"), "0"); // its entry point is missing
}

// The first block runs without the link, though kBin holds the library and QnWLAPI.dll is loaded
// from there. The handle must stay 0 while LoadAPI still answers 1.
TEST(Loader, CertificateLibraryIsOptionalAndFoundOnlyBesideTheProgram)
{
    {
        ProgramFolder folder("[World]\n");
        auto m = Parse(folder.Probe("load").out);
        EXPECT_EQ(One(m, "LoadAPI"), "1");
        EXPECT_EQ(One(m, "hQnCertMgr"), "0");
        EXPECT_EQ(One(m, "boundQnCertMgr"), "0");
    }
    {
        ProgramFolder folder("[World]\n");
        folder.Link("QnCertMgr.dll");
        auto m = Parse(folder.Probe("load").out);
        EXPECT_EQ(One(m, "hQnCertMgr"), "1");
        EXPECT_EQ(One(m, "boundQnCertMgr"), std::to_string(CertNameCount()));
    }
}

// With both files present the feature is on by default, and the setting can only turn it off: a 1
// does not make up for a missing file. The files hold just the word "library", so their presence
// decides, not whether they can be loaded.
TEST(Loader, WiFiDisplayNeedsBothLibrariesBesideTheProgram)
{
    struct Case {
        std::vector<std::string> files;
        const char *ini;
        const char *want;
    } cases[] = {
        {{}, "", "0"},
        {{"QnWDPAPI.dll"}, "", "0"},
        {{"WFDSource.dll"}, "[WiFiDisplay]\nSupportWiFiDisplay=1\n", "0"},
        {{"QnWDPAPI.dll", "WFDSource.dll"}, "", "1"},
        {{"QnWDPAPI.dll", "WFDSource.dll"}, "[WiFiDisplay]\nSupportWiFiDisplay=0\n", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.files) + c.ini);
        ProgramFolder folder("[World]\n");
        for (const auto &f : c.files)
            folder.Put(f, "library");
        // Written even when the text is empty, so those rows test a missing key and not a missing
        // file.
        folder.Put("QnUI.ini", c.ini);
        auto m = Parse(folder.Probe("load").out);
        EXPECT_EQ(One(m, "bSupportWiFiDisplay"), c.want);
    }
}

// Runs the probe directly, because Probe would pass the library that exists in kBin. This path
// leads into the program's folder, where none was linked.
TEST(Loader, MissingApiLibraryFailsTheLoad)
{
    ProgramFolder folder("[World]\n");
    auto r = qntest::Run(folder.Dir().File("QnUI"), {"load", folder.Dir().File("QnWLAPI.dll")},
                         {"XDG_RUNTIME_DIR=" + folder.Dir().File("run")});
    EXPECT_EQ(One(Parse(r.out), "LoadAPI"), "0");
}

// The number in each key is the step of the probe's sequence: after the first load come a release
// that leaves no handle and no bound names, a second load, and then two loads that must fail, one
// with a null name and one with a missing file.
TEST(Loader, HotspotLibraryBindsReleasesAndBindsAgain)
{
    ProgramFolder folder("[World]\n");
    folder.Link("HS20.dll");
    folder.Put("QnUI.ini", "[Settings]\nDebugMode=3\n");
    auto r = folder.Probe("hs20");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto m = Parse(r.out);
    EXPECT_EQ(One(m, "load1"), "1");
    EXPECT_EQ(One(m, "bound1"), "17");
    EXPECT_EQ(One(m, "handle1"), "1");
    EXPECT_EQ(One(m, "bound2"), "0");
    EXPECT_EQ(One(m, "handle2"), "0");
    EXPECT_EQ(One(m, "load3"), "1");
    EXPECT_EQ(One(m, "bound3"), "17");
    EXPECT_EQ(One(m, "loadNull"), "0");
    EXPECT_EQ(One(m, "loadMissing"), "0");
    EXPECT_EQ(One(m, "bound4"), "17"); // a failed load keeps what was bound
    // Searched as one string, so the three lines must follow each other directly: enter, free,
    // leave.
    EXPECT_NE(r.err.find("[QnUI] --> QNWLLIB::ReleaseHS20\n[QnUI] FreeLibrary(HS20.dll) success!\n"
                         "[QnUI] <-- QNWLLIB::ReleaseHS20\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("[QnUIHS] dll name is null!\n"), std::string::npos);
    EXPECT_NE(r.err.find("[QnUIHS] load hs20.dll failed!\n"), std::string::npos);
}

TEST(Loader, SettingsFileIsNamedAfterTheProgramInItsFolder)
{
    // A dot in the folder's name must not count as the program's extension.
    qntest::TempDir outer;
    // Cutting the whole path at its last dot would turn "inst.v2/QnUI" into "inst.ini", since the
    // program's own name has no dot.
    fs::path dotted = outer.Path() / "inst.v2";
    fs::create_directory(dotted);
    qntest::CopyExecutable(std::string(QN_TEST_BIN_DIR) + "/core_probe", (dotted / "QnUI").string());
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the probe starts.
    std::ofstream(dotted / "QnUI.ini") << "[Probe]\nValue=from QnUI.ini\nNumber=42\n[MainMenu]\nHelp=0\n"
                                          "[Settings]\nDebugMode=4\n";
    fs::create_directory(outer.Path() / "run");
    fs::permissions(outer.Path() / "run", fs::perms::owner_all);

    auto r = qntest::Run((dotted / "QnUI").string(), {"ini"}, {"XDG_RUNTIME_DIR=" + outer.File("run")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto m = Parse(r.out);
    EXPECT_EQ(One(m, "int"), "42");
    EXPECT_EQ(One(m, "menu"), "0");
    EXPECT_EQ(One(m, "nDebugMode"), "4");
    // Looked up in the raw output, because Parse would cut the value at its space.
    EXPECT_NE(r.out.find("value=from QnUI.ini\n"), std::string::npos) << r.out;
    EXPECT_EQ(One(m, "written"), "1");
    // The program writes to QnUISettings.ini, a second file beside the QnUI.ini it reads these
    // values from.
    std::string written = qntest::ReadFile((dotted / "QnUISettings.ini").string());
    EXPECT_NE(written.find("LatestPIN=12345670"), std::string::npos) << written;
    // The PIN is written to the file but never to the log.
    EXPECT_NE(r.err.find("[QnUI] WriteINIStr: Write szIniStr = ********"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("12345670"), std::string::npos) << r.err;
}
