// The profile store in the registry store and the ".prof" files.
#include "SimFixture.h"

#include "platform/win32/Files.h"
#include "sim/world/Profiles.h"

#include <sys/stat.h>

using namespace simtest;

namespace {

// Drives the profile calls of m_lib against a simulated world and checks the return codes, the
// stored records and the files they leave in m_dir. Each test picks a scenario and then starts the
// library, directly or through ExportedHomeOnly, before it makes a profile call. Records come from
// Home or MakeProfile, go in through a write or an import, and are read back with List or
// QNWL_ReadProfileData. Exports and imports also depend on the key file under config/QnUI, which
// several tests remove, damage or swap to see how sealed files then behave.
class ProfileStore : public SimTest {
protected:
    // Fills a third key and a small blob on top of what MakeProfile sets, so that comparing whole
    // records also covers fields a simple profile leaves unused.
    WLANPROFILE Home()
    {
        WLANPROFILE p =
            MakeProfile("QuenorHome", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled, "home-secret-77");
        std::snprintf(p.WEPKey3, sizeof p.WEPKey3, "abcde");
        // The length has to match the bytes copied below: three here and three there.
        p.dwLenEapFastConfigBlob = 3;
        std::memcpy(p.pEapFastConfigBlob, "\x01\x02\x03", 3);
        return p;
    }

    // Asks twice: a null buffer yields the count, then a vector of that size is filled. The count
    // must arrive both as the return value and in n.
    std::vector<WLANPROFILE> List()
    {
        ULONG n = 0;
        const int count = m_lib.QNWL_ReadProfileList(nullptr, &n);
        EXPECT_EQ(static_cast<ULONG>(count), n);
        std::vector<WLANPROFILE> out(n);
        // An empty vector may give a null data(), which would turn the second call into another
        // count request, so an empty store skips it.
        if (n) {
            EXPECT_EQ(m_lib.QNWL_ReadProfileList(out.data(), &n), static_cast<int>(n));
        }
        return out;
    }

    // A library whose store held `home` only long enough to export it to `file`.
    void ExportedHomeOnly(const WLANPROFILE &home, const fs::path &file)
    {
        UseScenario(kFastTiming);
        StartLibrary();
        ASSERT_EQ(m_lib.QNWL_WriteProfile("Home", &home), QNWL_ERROR_SUCCESS);
        ASSERT_EQ(m_lib.QNWL_ExportProfile("Home", file.c_str()), QNWL_ERROR_SUCCESS);
        // Import tests rely on this delete: a later List() that is not empty can then only come
        // from the import.
        ASSERT_EQ(m_lib.QNWL_DeleteProfile("Home", FALSE), QNWL_ERROR_SUCCESS);
    }

    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an
    // empty string.
    std::string FileText(const fs::path &p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ProfileStore, WriteListReadExportDeleteAndImportKeepTheRecordWhole)
{
    UseScenario(kFastTiming);
    StartLibrary();
    const WLANPROFILE home = Home();
    ASSERT_EQ(m_lib.QNWL_WriteProfile("Home", &home), QNWL_ERROR_SUCCESS);
    const WLANPROFILE office = MakeProfile("Office", Ndis802_11AuthModeOpen, Ndis802_11WEPDisabled);
    ASSERT_EQ(m_lib.QNWL_WriteProfile("Office", &office), QNWL_ERROR_SUCCESS);

    // Room for one record while two are stored: the call fails, and n changes from the capacity,
    // 1, to the count needed, 2.
    ULONG n = 1;
    std::vector<WLANPROFILE> one(1);
    EXPECT_EQ(m_lib.QNWL_ReadProfileList(one.data(), &n), QNWL_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(n, 2u);
    const std::vector<WLANPROFILE> list = List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].strProfileName, "Home");
    EXPECT_EQ(list[0].nProfileID, 1);
    EXPECT_STREQ(list[1].strProfileName, "Office");
    EXPECT_EQ(list[1].nProfileID, 2);
    // The next id comes back as text; with 1 and 2 handed out above it is "3".
    char id[128] = {};
    ASSERT_EQ(m_lib.QNWL_GetNextProfileID(id), QNWL_ERROR_SUCCESS);
    EXPECT_STREQ(id, "3");
    EXPECT_EQ(m_lib.QNWL_CheckDuplicatedProfileName("home"), QNWL_ERROR_PROFILE_EXIST); // names are case-blind
    EXPECT_EQ(m_lib.QNWL_CheckDuplicatedProfileName("Cafe"), QNWL_ERROR_SUCCESS);

    WLANPROFILE read{};
    ASSERT_EQ(m_lib.QNWL_ReadProfileData(&read, "Home"), QNWL_ERROR_SUCCESS);
    // The stored record differs from the written one in two fields: the name becomes the one
    // passed to the write, and the id is the one the store assigned. The memcmp demands that every
    // other byte comes back unchanged.
    WLANPROFILE expected = home;
    std::snprintf(expected.strProfileName, sizeof expected.strProfileName, "Home");
    expected.nProfileID = 1;
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);

    const fs::path file = m_dir / "home.prof";
    ASSERT_EQ(m_lib.QNWL_ExportProfile("Home", file.c_str()), QNWL_ERROR_SUCCESS);
    // No permission bit may be set for the group or for others.
    EXPECT_EQ(fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    const std::string bytes = FileText(file);
    EXPECT_EQ(bytes.find("home-secret-77"), std::string::npos) << "the key is sealed in the file";
    // The network name stays readable, so the missing key text above is not merely due to the
    // whole file being scrambled.
    EXPECT_NE(bytes.find("QuenorHome"), std::string::npos);

    // The delete has to come first, because an import is refused while its name is taken, as the
    // second import below shows.
    ASSERT_EQ(m_lib.QNWL_DeleteProfile("Home", FALSE), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(m_lib.QNWL_ReadProfileData(&read, "Home"), QNWL_ERROR_FAILURE);
    ASSERT_EQ(m_lib.QNWL_ImportProfile(file.c_str()), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(m_lib.QNWL_ImportProfile(file.c_str()), QNWL_ERROR_PROFILE_EXIST);
    WLANPROFILE back{};
    ASSERT_EQ(m_lib.QNWL_ReadProfileData(&back, "Home"), QNWL_ERROR_SUCCESS);
    // Home had id 1 and Office still holds 2. The freed 1 is not handed out again, so the imported
    // record gets 3.
    expected.nProfileID = 3; // a new id in this store
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
}

TEST_F(ProfileStore, FilesThatHoldNoUsableProfileOrSeveralAreRefused)
{
    const WLANPROFILE home = Home();
    const fs::path good = m_dir / "good.prof";
    ASSERT_NO_FATAL_FAILURE(ExportedHomeOnly(home, good));
    const std::string bytes = FileText(good);

    // Two names are needed for the file to hold two distinct profiles.
    WLANPROFILE a = home, b = home;
    std::snprintf(a.strProfileName, sizeof a.strProfileName, "A");
    std::snprintf(b.strProfileName, sizeof b.strProfileName, "B");
    const fs::path two = m_dir / "two.prof";
    // QNWL_ExportProfile takes a single name, so the file with two profiles is written through the
    // simulator's own function.
    ASSERT_TRUE(sim::ExportProfiles({a, b}, two.string()));

    struct Row {
        const char *name;
        std::string content;
        int result;
    };
    std::string flipped = bytes;
    // Flips one bit in the middle of the file and keeps its length, so the change has to be
    // noticed from the content.
    flipped[bytes.size() / 2] ^= 0x40;
    // The row that is cut short needs an export longer than 100 bytes: with a shorter one the
    // unsigned subtraction would wrap and substr would return the whole file.
    const Row rows[] = {
        {"empty file", "", QNWL_ERROR_PROFILE_NOT_FOUND},
        {"not a profile file", "[Profile]\nSSID=x\n", QNWL_ERROR_PROFILE_NOT_FOUND},
        {"cut short", bytes.substr(0, bytes.size() - 100), QNWL_ERROR_PROFILE_NOT_FOUND},
        {"one byte changed", flipped, QNWL_ERROR_PROFILE_NOT_FOUND},
        {"two profiles", FileText(two), QNWL_ERROR_PROFILE_MORE_THAN_ONE},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path p = m_dir / "case.prof";
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the import opens it. Truncation keeps a longer earlier row from showing through.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << row.content;
        EXPECT_EQ(m_lib.QNWL_ImportProfile(p.c_str()), row.result);
        // A refused file must store nothing, and an empty store also keeps one row from
        // influencing the next.
        EXPECT_TRUE(List().empty());
    }
    EXPECT_EQ(m_lib.QNWL_ImportProfile((m_dir / "missing.prof").c_str()), QNWL_ERROR_PROFILE_NOT_FOUND);

    // Another user's key cannot open the sealed secrets.
    fs::remove(m_dir / "config" / "QnUI" / "qnwlapi.key");
    // The file is the same intact export that the rows above were derived from; the removed key
    // alone makes it unusable.
    EXPECT_EQ(m_lib.QNWL_ImportProfile(good.c_str()), QNWL_ERROR_PROFILE_NOT_FOUND);
    EXPECT_TRUE(List().empty());
}

TEST_F(ProfileStore, ANewNameInTheRecordRenamesTheStoredProfile)
{
    UseScenario(kFastTiming);
    StartLibrary();
    WLANPROFILE p = Home();
    ASSERT_EQ(m_lib.QNWL_WriteProfile("Home", &p), QNWL_ERROR_SUCCESS);
    const WLANPROFILE other = MakeProfile("Office", Ndis802_11AuthModeOpen, Ndis802_11WEPDisabled);
    ASSERT_EQ(m_lib.QNWL_WriteProfile("Office", &other), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&p), QNWL_ERROR_SUCCESS);
    // The active profile is checked after this second call, when the record carries the name it is
    // stored under.
    std::snprintf(p.strProfileName, sizeof p.strProfileName, "Home");
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&p), QNWL_ERROR_SUCCESS);
    char active[128] = {};
    ASSERT_EQ(m_lib.QNWL_ReadActiveProfileName(active), QNWL_ERROR_SUCCESS);
    ASSERT_STREQ(active, "Home");

    // The editor stores under the former key with the new name inside.
    std::snprintf(p.strProfileName, sizeof p.strProfileName, "Home 2");
    // The first argument finds the stored profile and the name inside the record is the one it
    // gets. The profile keeps its place in the list as well as its id.
    ASSERT_EQ(m_lib.QNWL_WriteProfile("Home", &p), QNWL_ERROR_SUCCESS);
    const std::vector<WLANPROFILE> list = List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].strProfileName, "Home 2");
    EXPECT_EQ(list[0].nProfileID, 1) << "a rename keeps the id";
    // The active name follows the rename without another QNWL_SetWLANProfile call.
    ASSERT_EQ(m_lib.QNWL_ReadActiveProfileName(active), QNWL_ERROR_SUCCESS);
    EXPECT_STREQ(active, "Home 2");

    // A rename onto another profile's name would lose that profile.
    std::snprintf(p.strProfileName, sizeof p.strProfileName, "office");
    // The names differ from "Office" by case alone, which counts as the same name. Both profiles
    // must survive the refusal.
    EXPECT_EQ(m_lib.QNWL_WriteProfile("Home 2", &p), QNWL_ERROR_FAILURE);
    EXPECT_EQ(List().size(), 2u);
}

TEST_F(ProfileStore, NamesThatWouldLeaveTheStoreAreRefused)
{
    UseScenario(kFastTiming);
    StartLibrary();
    const WLANPROFILE p = Home();
    // A backslash separates keys in a registry path, so such a name would address a different key
    // from the one meant.
    for (const char *name : {"", "a\\b", "..\\Radio", "line\nbreak"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m_lib.QNWL_WriteProfile(name, &p), QNWL_ERROR_FAILURE);
    }
    // With its terminator this name takes 129 bytes, one more than the 128-byte name buffers these
    // tests use.
    const std::string longName(128, 'x');
    EXPECT_EQ(m_lib.QNWL_WriteProfile(longName.c_str(), &p), QNWL_ERROR_FAILURE);
    EXPECT_TRUE(List().empty());

    // Nor is a stored profile renamed to such a name: the write is refused,
    // not taken under the old name.
    WLANPROFILE renamed = p;
    ASSERT_EQ(m_lib.QNWL_WriteProfile("Home", &renamed), QNWL_ERROR_SUCCESS);
    // Here the name passed to the call is valid and the bad one sits inside the record, so the
    // rename path needs its own check.
    for (const char *name : {"Home\\Guest", "Home\t", "\nHome"}) {
        SCOPED_TRACE(name);
        std::snprintf(renamed.strProfileName, sizeof renamed.strProfileName, "%s", name);
        EXPECT_EQ(m_lib.QNWL_WriteProfile("Home", &renamed), QNWL_ERROR_FAILURE);
        const std::vector<WLANPROFILE> list = List();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_STREQ(list[0].strProfileName, "Home");
    }
}

TEST_F(ProfileStore, TheScenarioSeedsAnEmptyStoreOnceAndNamesTheActiveProfile)
{
    // The access point and the profile share network name, security and key, which lets the seeded
    // profile connect further down.
    const std::string scenario = std::string(kFastTiming) +
                                 "[AP.Home]\nSSID=QuenorHome\nSecurity=WPA2PSK\nKey=home-secret-77\n"
                                 "[Profile.Home]\nSSID=QuenorHome\nSecurity=WPA2PSK\nKey=home-secret-77\n";
    UseScenario(scenario);
    StartLibrary();
    const std::vector<WLANPROFILE> list = List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].strProfileName, "Home");
    EXPECT_EQ(list[0].enumAuthenMode, Ndis802_11AuthModeWPA2PSK);
    EXPECT_EQ(list[0].enumEncryStatus, Ndis802_11Encryption3Enabled);
    // No call has chosen a profile yet, so this name comes from the seeding.
    char active[128] = {};
    ASSERT_EQ(m_lib.QNWL_ReadActiveProfileName(active), QNWL_ERROR_SUCCESS);
    EXPECT_STREQ(active, "Home");

    // The seeded profile connects.
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&list[0]), QNWL_ERROR_SUCCESS);
    EXPECT_TRUE(WaitForAddress());

    // A user who deleted it does not get it back.
    ASSERT_EQ(m_lib.QNWL_DeleteProfile("Home", TRUE), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_ReadActiveProfileName(active), QNWL_ERROR_SUCCESS);
    EXPECT_STREQ(active, "");
    // The test polls here, so the link may go down some time after the delete has returned.
    EXPECT_TRUE(WaitFor([&] { return Status().status == QnStatus_Disconnected; }));
    // The scenario still lists the profile and the store is empty again, yet a reload must not
    // seed it a second time.
    sim::World::Instance().Reload();
    EXPECT_TRUE(List().empty());
}

// The files beside an export: what a failed or replaced export leaves.
std::set<std::string> FolderNames(const fs::path &dir)
{
    // Directory iteration has no fixed order; a sorted set lets the callers compare against a
    // literal list.
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// A key file left empty or cut short by an earlier failed write never sealed
// anything: it is made again, and exports work at once and open again.
TEST_F(ProfileStore, AKeyFileLeftBrokenIsMadeAgainSaidAndExportsWork)
{
    UseScenario(kFastTiming);
    StartLibrary();
    const WLANPROFILE home = Home();
    ASSERT_EQ(m_lib.QNWL_WriteProfile("Home", &home), QNWL_ERROR_SUCCESS);
    const fs::path key = m_dir / "config" / "QnUI" / "qnwlapi.key";
    std::vector<std::string> told;
    // The handler holds a reference to told, so it is taken off again before the test ends and the
    // vector goes away.
    QnSetFileProblemHandler([&](const std::string &text) { told.push_back(text); });
    // The two cases differ in what becomes of the old file: an empty one is simply replaced, while
    // 20 stray bytes are reported as kept under ".damaged".
    const struct {
        const char *name;
        std::string bytes;
        std::string said;
    } cases[] = {
        {"Empty", "", key.string() + " was empty, so nothing had been sealed with it: a new key was made."},
        {"Cut", std::string(20, 'k'),
         key.string() + " held only 20 of the 32 bytes of a key, so nothing had been sealed with it: it was kept as " +
             key.string() + ".damaged, and a new key was made."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        // Clears what the previous case left, so each case starts from exactly the key bytes it
        // names. Removing a path that does not exist is no error.
        fs::remove(key);
        fs::remove(key.string() + ".damaged");
        std::ofstream(key, std::ios::binary) << c.bytes;
        fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
        const fs::path file = m_dir / (std::string(c.name) + ".prof");
        ASSERT_EQ(m_lib.QNWL_ExportProfile("Home", file.c_str()), QNWL_ERROR_SUCCESS);
        EXPECT_EQ(fs::file_size(key), 32u);
        // One problem gives one message; told was cleared at the top of the loop.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], "The key file " + c.said);
        // Deleting and importing shows that the new key opens what it sealed, and puts Home back
        // for the next case and the exports after the loop.
        ASSERT_EQ(m_lib.QNWL_DeleteProfile("Home", FALSE), QNWL_ERROR_SUCCESS);
        ASSERT_EQ(m_lib.QNWL_ImportProfile(file.c_str()), QNWL_ERROR_SUCCESS);
    }
    QnSetFileProblemHandler(nullptr);

    // A key that cannot be had fails the export with its own cause, and the
    // next export, once it can, works.
    fs::remove(key);
    // A folder in the key's place cannot be read or replaced as a key file.
    fs::create_directory(key);
    const fs::path file = m_dir / "later.prof";
    EXPECT_EQ(m_lib.QNWL_ExportProfile("Home", file.c_str()), QNWL_ERROR_FAILURE);
    // The error names the key file and not the export path, since the key is what failed.
    EXPECT_EQ(QnLastFileError().path, key.string());
    EXPECT_EQ(QnLastFileError().reason, "it is a folder");
    EXPECT_TRUE(JournalHas("QNWL_ExportProfile refused: " + key.string() + ": it is a folder"));
    EXPECT_FALSE(fs::exists(file));
    fs::remove(key);
    EXPECT_EQ(m_lib.QNWL_ExportProfile("Home", file.c_str()), QNWL_ERROR_SUCCESS);
}

// An export takes no file of the user's for its own, replaces only a regular
// file of its name, whole, and is the user's alone.
TEST_F(ProfileStore, AnExportReplacesOnlyItsOwnFileWholeAndTheUsersAlone)
{
    UseScenario(kFastTiming);
    StartLibrary();
    const WLANPROFILE home = Home();
    ASSERT_EQ(m_lib.QNWL_WriteProfile("Home", &home), QNWL_ERROR_SUCCESS);
    const fs::path dir = m_dir / "exports";
    fs::create_directory(dir);
    const fs::path file = dir / "home.prof";
    std::ofstream(file) << "an older export";
    // These bits make 0644, so the 0600 expected later cannot have been carried over from the
    // replaced file.
    fs::permissions(file,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // A neighbour with a likely name for a temporary file: the export must neither overwrite nor
    // remove it.
    std::ofstream(dir / "home.prof.part") << "the user's own";
    ASSERT_EQ(m_lib.QNWL_ExportProfile("Home", file.c_str()), QNWL_ERROR_SUCCESS);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission and special bits, which must be
    // exactly 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(FileText(dir / "home.prof.part"), "the user's own");
    EXPECT_EQ(FolderNames(dir), (std::set<std::string>{"home.prof", "home.prof.part"}));
    // Serves as the baseline for the refusals below. An export that followed the planted link
    // would change this very file.
    const std::string exported = FileText(file);

    const struct {
        const char *name;
        // Puts the obstacle at the export path. It returns nothing, which is what allows an ASSERT
        // inside the lambda.
        std::function<void(const fs::path &)> plant;
        std::string reason;
    } refused[] = {
        {"ALinkToTheEarlierExport", [&](const fs::path &p) { fs::create_symlink(file, p); },
         "it is a symbolic link, which is left alone"},
        {"AFolder", [](const fs::path &p) { fs::create_directory(p); }, "it is a folder"},
        {"ANamedPipe", [](const fs::path &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "it is a named pipe (FIFO)"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / (std::string(c.name) + ".prof");
        c.plant(path);
        EXPECT_EQ(m_lib.QNWL_ExportProfile("Home", path.c_str()), QNWL_ERROR_FAILURE);
        EXPECT_EQ(QnLastFileError().path, path.string());
        EXPECT_EQ(QnLastFileError().reason, c.reason);
        EXPECT_TRUE(JournalHas("QNWL_ExportProfile refused: " + path.string() + ": " + c.reason));
        EXPECT_EQ(FileText(file), exported) << "the earlier export stays as it was";
        // Removes the link itself and not its target, so home.prof is still there for the next
        // case.
        fs::remove(path);
        EXPECT_EQ(FolderNames(dir), (std::set<std::string>{"home.prof", "home.prof.part"})) << "nothing left";
    }
}

// A file that cannot be read is refused at once, a pipe never waited on;
// one whose profile does not open here says so.
TEST_F(ProfileStore, ImportsThatCannotBeOpenedAreRefusedAtOnceAndSayWhy)
{
    const WLANPROFILE home = Home();
    const fs::path good = m_dir / "good.prof";
    ASSERT_NO_FATAL_FAILURE(ExportedHomeOnly(home, good));
    const fs::path key = m_dir / "config" / "QnUI" / "qnwlapi.key";
    // The export above needed a key, so the file exists by now. Its bytes are kept to restore it
    // at the end.
    const std::string ownKey = FileText(key);
    // Removing first matters when the key is a symbolic link: writing straight to it would change
    // the link's target and leave the link in place.
    auto setKey = [&](const std::string &bytes) {
        fs::remove(key);
        std::ofstream(key, std::ios::binary) << bytes;
        fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
    };
    const std::string foreign = "exported by another user or sealed with another key";
    // The cases that alter the key come last, because it is not restored until after the loop.
    const struct {
        const char *name;
        std::function<fs::path()> make; // the file to import
        std::string errorPath;          // empty: the file itself
        std::string reason;
    } cases[] = {
        {"ANamedPipe",
         [&] {
             const fs::path p = m_dir / "pipe.prof";
             EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
             return p;
         },
         "", "it is a named pipe (FIFO)"},
        {"AFolder",
         [&] {
             fs::create_directory(m_dir / "folder.prof");
             return m_dir / "folder.prof";
         },
         "", "it is a folder"},
        {"LargerThanAnyExport",
         [&] {
             // 3 << 20 is 3,145,728 bytes, above the 2 MiB limit of 2,097,152.
             std::ofstream(m_dir / "huge.prof") << std::string(3u << 20, 'x');
             return m_dir / "huge.prof";
         },
         "", "it is larger than 2 MiB"},
        {"SealedWithAnotherKey",
         [&] {
             // The full 32 bytes make this a well-formed key that is merely the wrong one, not a
             // broken key file.
             setKey(std::string(32, 'o'));
             return good;
         },
         "", "it was " + foreign},
        {"NoKeyAtAll",
         [&] {
             fs::remove(key);
             return good;
         },
         "", "it was " + foreign},
        {"AKeyThatIsALink",
         [&] {
             // The link leads to the correct key bytes, so the refusal can only be due to the
             // link.
             std::ofstream(m_dir / "elsewhere.key") << ownKey;
             fs::remove(key);
             fs::create_symlink(m_dir / "elsewhere.key", key);
             return good;
         },
         key.string(), "it is a symbolic link, which is left alone"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = c.make();
        // Every case returns the same code, so the cause can be told apart only by the last file
        // error and the journal.
        EXPECT_EQ(m_lib.QNWL_ImportProfile(file.c_str()), QNWL_ERROR_PROFILE_NOT_FOUND);
        const std::string path = c.errorPath.empty() ? file.string() : c.errorPath;
        EXPECT_EQ(QnLastFileError().path, path);
        EXPECT_EQ(QnLastFileError().reason, c.reason);
        EXPECT_TRUE(JournalHas("QNWL_ImportProfile refused: " + path + ": " + c.reason));
        EXPECT_TRUE(List().empty());
    }
    // A damaged file names no cause of its own: it holds no profile.
    std::ofstream(m_dir / "damaged.prof") << "QNPROF1 not really";
    EXPECT_EQ(m_lib.QNWL_ImportProfile((m_dir / "damaged.prof").c_str()), QNWL_ERROR_PROFILE_NOT_FOUND);
    // The last case left an error naming the key, so an empty path also shows that a new import
    // clears the old one.
    EXPECT_TRUE(QnLastFileError().path.empty());
    // With its own key back, the same file imports, which shows that the refusals left it intact.
    setKey(ownKey);
    EXPECT_EQ(m_lib.QNWL_ImportProfile(good.c_str()), QNWL_ERROR_SUCCESS);
}

} // namespace
