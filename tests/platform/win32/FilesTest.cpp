// The one reader and the one writer of the files the program keeps or a
// user names: what they refuse and leave alone, what a killed or failed
// write leaves, the kept copies of damaged files and the user's keys.
#include "TestUtil.h"

#include "platform/win32/Files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <vector>

using w32test::Child;
using w32test::ReadFile;
using w32test::TempDir;
using w32test::UserFolders;
using w32test::WriteFile;

namespace {

// Lists one folder level, hidden names included and links under their own names, so comparing the
// result with an exact set also shows a temporary file left behind.
std::set<std::string> Names(const std::string &dir)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Looks at the entry itself, never at what a link points to. A failure is recorded without ending
// the test, so the caller goes on with the zeroed struct.
struct stat Lstat(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// An empty part is found in every text, so a table row with an empty reason or message asks
// nothing of it here.
bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(Win32Files, TheReaderTakesOnlyARegularFileAndNeverWaits)
{
    TempDir tmp;
    WriteFile(tmp / "plain", "text");
    // 2000 bytes exceed both bounds used below. The two rows differ in the wording they expect: a
    // bound of 1000 is told in bytes, one of 1024 as 1 KiB.
    WriteFile(tmp / "big", std::string(2000, 'b'));
    ASSERT_EQ(::mkdir((tmp / "folder").c_str(), 0700), 0);
    // Nothing opens the other end of this pipe, so a plain blocking open for reading would wait
    // forever. That the test ends at all is part of what it checks.
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((tmp / "plain").c_str(), (tmp / "link").c_str()), 0);
    ASSERT_EQ(::symlink((tmp / "fifo").c_str(), (tmp / "link-to-fifo").c_str()), 0);
    const struct {
        const char *name;
        std::string path;
        bool followLinks;
        size_t maxSize;
        int error; // 0: read
        std::string reason;
    } cases[] = {
        {"ARegularFile", tmp / "plain", false, 100, 0, ""},
        {"ALinkFollowed", tmp / "link", true, 100, 0, ""},
        {"ALinkNotFollowed", tmp / "link", false, 100, ELOOP, "it is a symbolic link"},
        {"Missing", tmp / "missing", true, 100, ENOENT, std::strerror(ENOENT)},
        {"AFolder", tmp / "folder", true, 100, EISDIR, "it is a folder"},
        {"ANamedPipe", tmp / "fifo", true, 100, EINVAL, "it is a named pipe (FIFO)"},
        {"ANamedPipeBehindALink", tmp / "link-to-fifo", true, 100, EINVAL, "it is a named pipe (FIFO)"},
        {"ADevice", "/dev/zero", true, 100, EINVAL, "it is a device"},
        {"LargerThanItsBound", tmp / "big", true, 1000, EFBIG, "it is larger than 1000 bytes"},
        {"LargerThanItsBoundInKiB", tmp / "big", true, 1024, EFBIG, "it is larger than 1 KiB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a path and reason left by the previous row could pass for those of this
        // read.
        QnClearLastFileError();
        // The old text shows two things: a successful read replaces the output rather than adding
        // to it, and a refused one empties it.
        std::string out = "stale";
        errno = 0;
        const bool read = QnReadFile(c.path, out, {c.maxSize, c.followLinks});
        if (c.error == 0) {
            EXPECT_TRUE(read);
            EXPECT_EQ(out, "text");
            continue;
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(errno, c.error);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(QnLastFileError().path, c.path);
        EXPECT_TRUE(Contains(QnLastFileError().reason, c.reason)) << QnLastFileError().reason;
    }
}

// Run as root, as the program's users may: nothing outside the file's own
// name is written, replaced or changed in mode or owner.
TEST(Win32Files, TheWriterFollowsNoLinkAndReplacesNothingButARegularFile)
{
    TempDir tmp;
    // The targets live in a sibling of the folder written to, so that folder holds only the
    // planted entry and whatever the writer itself puts there.
    const std::string outside = tmp / "outside";
    ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
    const std::string dir = tmp / "files";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const struct {
        const char *name;
        // An ASSERT in one of these functions returns from that function only. If planting fails,
        // the failure is recorded and the case still runs on.
        std::function<void(const std::string &)> plant; // puts something at the path
        int error;                                      // 0: written
    } cases[] = {
        {"ALinkToAFileOutside",
         [&](const std::string &path) { ASSERT_EQ(::symlink((outside + "/target").c_str(), path.c_str()), 0); }, ELOOP},
        {"ALinkToNothing",
         [&](const std::string &path) { ASSERT_EQ(::symlink((outside + "/nothing").c_str(), path.c_str()), 0); },
         ELOOP},
        {"AFolder", [](const std::string &path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }, EISDIR},
        {"ANamedPipe", [](const std::string &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, EINVAL},
        // The rename gives the name a new file: the other name keeps the old one.
        {"AHardLinkToAFileOutside",
         [&](const std::string &path) { ASSERT_EQ(::link((outside + "/target").c_str(), path.c_str()), 0); }, 0},
        {"Nothing", [](const std::string &) {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The target is set up afresh for each case, with its content, mode and owner, and only
        // then is its state taken for the comparison after the write.
        WriteFile(outside + "/target", "theirs");
        ASSERT_EQ(::chmod((outside + "/target").c_str(), 0644), 0);
        // An owner other than the one running the test makes a change of owner visible. Giving a
        // file away needs root, so without it the test stops here.
        ASSERT_EQ(::chown((outside + "/target").c_str(), 4242, 4242), 0);
        const struct stat before = Lstat(outside + "/target");
        const std::string path = dir + "/" + c.name;
        c.plant(path);
        // Stays zeroed when nothing was planted. It is compared only in the refused cases, each of
        // which plants something.
        struct stat plantedSt {};
        ::lstat(path.c_str(), &plantedSt);

        QnWriteOptions how;
        // Keeping the mode gives the writer a mode and owner to carry over, so a carry-over that
        // went through a link would show on the target outside.
        how.keepMode = true;
        const bool written = QnWriteFile(path, "ours", how);
        EXPECT_EQ(written, c.error == 0);
        if (c.error == 0) {
            EXPECT_EQ(ReadFile(path), "ours");
        } else {
            EXPECT_EQ(errno, c.error);
            EXPECT_EQ(QnLastFileError().path, path);
            const struct stat after = Lstat(path);
            // The same inode means the very entry that was planted is still there, not a new one
            // of the same kind. For a link this is the link's own inode.
            EXPECT_EQ(after.st_ino, plantedSt.st_ino) << "left alone";
            EXPECT_EQ(after.st_mode, plantedSt.st_mode);
        }
        // The hard link case depends on this: the path now reads "ours" while the target keeps its
        // inode and "theirs", which holds only if the new text went into another inode.
        const struct stat target = Lstat(outside + "/target");
        EXPECT_EQ(ReadFile(outside + "/target"), "theirs");
        EXPECT_EQ(target.st_ino, before.st_ino);
        EXPECT_EQ(target.st_mode, before.st_mode);
        EXPECT_EQ(target.st_uid, 4242u);
        // Opening a dangling link with permission to create would make the file it names, so its
        // absence shows that the link was not followed.
        EXPECT_FALSE(std::filesystem::exists(outside + "/nothing"));
        EXPECT_EQ(Names(dir).count(std::string(c.name)), 1u);
        // Removing a link this way takes the link and not its target. With the planted name gone,
        // anything still in the folder would be a leftover of the write.
        std::filesystem::remove_all(path);
        EXPECT_TRUE(Names(dir).empty()) << "nothing of the write is left";
    }
}

// One file goes through the steps in order, each starting from the state the last one left: made
// at 0600, replaced with 0644 kept, replaced without keeping, and finally refused.
TEST(Win32Files, ANewFileIsTheUsersAloneAndAReplacedOneKeepsItsModeOnlyWhenAsked)
{
    TempDir tmp;
    const std::string path = tmp / "settings.ini";
    ASSERT_TRUE(QnWriteFile(path, "first"));
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky,
    // so a stray special bit would fail the comparison too.
    EXPECT_EQ(Lstat(path).st_mode & 07777, 0600u);

    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // User and group get different numbers, so carrying over only one of them, or swapping them,
    // would show.
    ASSERT_EQ(::chown(path.c_str(), 4242, 4343), 0);
    QnWriteOptions keep;
    keep.keepMode = true;
    ASSERT_TRUE(QnWriteFile(path, "second", keep));
    EXPECT_EQ(ReadFile(path), "second");
    EXPECT_EQ(Lstat(path).st_mode & 07777, 0644u);
    EXPECT_EQ(Lstat(path).st_uid, 4242u) << "whoever looks after it still does";
    EXPECT_EQ(Lstat(path).st_gid, 4343u);

    // With default options the replaced file's 0644 and foreign owner are not inherited: the
    // result is as private as a file newly made.
    ASSERT_TRUE(QnWriteFile(path, "third"));
    EXPECT_EQ(Lstat(path).st_mode & 07777, 0600u);
    EXPECT_EQ(Lstat(path).st_uid, ::geteuid());

    QnWriteOptions once;
    // With replacing turned off an existing file is an error, EEXIST, and keeps its text. The
    // exact set of names below shows that the refused write left no temporary file either.
    once.replace = false;
    EXPECT_FALSE(QnWriteFile(path, "fourth", once));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(path), "third");
    EXPECT_EQ(Names(tmp.Path()), std::set<std::string>{"settings.ini"});

    // A missing parent folder is reported, not created.
    EXPECT_FALSE(QnWriteFile(tmp / "no-such-folder/file", "x"));
    EXPECT_EQ(errno, ENOENT);
}

// Killed at any moment, a write leaves the file whole, the old one or the
// new one, and nothing that a tidy does not remove.
TEST(Win32Files, AWriteKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole)
{
    TempDir tmp;
    const std::string path = tmp / "HS20.ini";
    std::set<std::string> seen;
    // The remainder runs from 0 to 3, so the child finishes one to four writes before the kill,
    // and twelve rounds go through that three times. At least one write is always complete, so
    // there is a file to read.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        Child writer({QNW32_HELPER, "file-write", path});
        ASSERT_TRUE(writer.Started());
        // Killed after a varying number of whole writes, somewhere in the next.
        for (int i = 0; i <= round % 4; ++i)
            ASSERT_EQ(writer.ReadLine().rfind("wrote ", 0), 0u);
        writer.Kill();
        const std::string text = ReadFile(path);
        // Guards the arithmetic below: on a very short text the subtractions from its size would
        // wrap round. The smallest intact frame, "version 0" with its newline and the closing
        // lines, already takes 15 bytes.
        ASSERT_GT(text.size(), 16u);
        const size_t firstEnd = text.find('\n');
        ASSERT_EQ(text.rfind("version ", 0), 0u);
        ASSERT_EQ(text.substr(text.size() - 5), "\nend\n");
        // Takes off the first line and the five closing bytes. For version 7 the newline is at 9
        // and the size is 10 + 262144 + 5 = 262159, so the length is 262159 - 9 - 6 = 262144, the
        // whole body.
        const std::string body = text.substr(firstEnd + 1, text.size() - firstEnd - 6);
        EXPECT_EQ(body.size(), 256u * 1024u);
        // The helper gives consecutive versions different letters, so a body mixed from an old and
        // a new write would hold a second letter.
        EXPECT_EQ(body.find_first_not_of(body[0]), std::string::npos) << "one version, whole";
        EXPECT_EQ(Lstat(path).st_mode & 07777, 0600u);
    }
    // A killed writer's lock ends with its process, so whatever temporary files the rounds left
    // are no longer held and may go.
    QnRemoveStaleTemporaries(path);
    EXPECT_EQ(Names(tmp.Path()), std::set<std::string>{"HS20.ini"});
}

// Only temporary files of the file's own name, with the writer's mark, that
// no writer holds go: regular files of this user, never through a link. A
// user's file beside it stays whatever it is called, one named as earlier
// versions named their temporary files too.
TEST(Win32Files, ATidyRemovesOnlyTemporaryFilesNoWriterHolds)
{
    TempDir tmp;
    const std::string path = tmp / "QnUISettings.ini";
    const std::string outside = tmp / "outside";
    WriteFile(path, "[S]\nK=1\n");
    WriteFile(outside, "theirs");
    // The full pattern: a dot, the file's own name, ".qn-tmp-" and six letters or digits.
    const std::vector<std::string> stale = {".QnUISettings.ini.qn-tmp-Ab12Cd", ".QnUISettings.ini.qn-tmp-zzZZ09"};
    // Near misses that must stay, among them endings of five and seven characters, an underscore
    // in the ending, no leading dot, no mark, and a file name one letter short.
    const std::vector<std::string> others = {"QnUISettings.ini.backup",         "QnUISettings.ini.notes1",
                                             "QnUISettings.ini.Ab12Cd",         "QnUISettings.ini.backup1",
                                             "QnUISettings.ini.Ab_2Cd",         "QnUISettings.ini.damaged",
                                             "QnUISettings.in.Ab12Cd",          ".QnUISettings.ini.Ab12Cd",
                                             ".QnUISettings.ini.qn-tmp-Ab12C",  ".QnUISettings.ini.qn-tmp-Ab12Cd7",
                                             ".QnUISettings.ini.qn-tmp-Ab_2Cd", "QnUISettings.ini.qn-tmp-Ab12Cd",
                                             ".QnUISettings.in.qn-tmp-Ab12Cd",  "notes"};
    for (const std::string &name : stale)
        WriteFile(tmp / name, "[S]\nK=");
    for (const std::string &name : others)
        WriteFile(tmp / name, "kept");
    // From here on the names match the pattern in full, so only what the entry is can save it: a
    // link, a file of another user, a folder, and a file locked by a living writer.
    ASSERT_EQ(::symlink(outside.c_str(), (tmp / ".QnUISettings.ini.qn-tmp-Lk12Lk").c_str()), 0);
    WriteFile(tmp / ".QnUISettings.ini.qn-tmp-Ot12Ot", "another user's");
    // The test runs as root, which could delete this file, so it stays only if the tidy compares
    // owners itself.
    ASSERT_EQ(::chown((tmp / ".QnUISettings.ini.qn-tmp-Ot12Ot").c_str(), 4242, 4242), 0);
    ASSERT_EQ(::mkdir((tmp / ".QnUISettings.ini.qn-tmp-Dr12Dr").c_str(), 0700), 0);
    Child writer({QNW32_HELPER, "file-hold", tmp / ".QnUISettings.ini.qn-tmp-Hd12Hd"});
    ASSERT_TRUE(writer.Started());
    // Waiting for this line makes sure the file exists and is locked before the tidy runs;
    // otherwise the result would depend on timing.
    ASSERT_EQ(writer.ReadLine(), "held");

    QnRemoveStaleTemporaries(path);
    std::set<std::string> expected(others.begin(), others.end());
    // The two stale names are deliberately not in this set, so the comparison checks what was
    // removed and what was kept at once.
    expected.insert({"QnUISettings.ini", "outside", ".QnUISettings.ini.qn-tmp-Lk12Lk",
                     ".QnUISettings.ini.qn-tmp-Ot12Ot", ".QnUISettings.ini.qn-tmp-Dr12Dr",
                     ".QnUISettings.ini.qn-tmp-Hd12Hd"});
    EXPECT_EQ(Names(tmp.Path()), expected);
    EXPECT_EQ(ReadFile(outside), "theirs");
    for (const std::string &name : others)
        EXPECT_EQ(ReadFile(tmp / name), "kept") << name;

    // Its writer gone, what it held is left over too.
    writer.CloseInput();
    // The lock is certain to be gone only once the process has ended, so the wait must come before
    // the next tidy.
    EXPECT_EQ(writer.Wait(), 0);
    QnWriteOptions tidy;
    // The same tidying asked for as part of a write. Just the file the helper had held may
    // disappear; the link, the other user's file and the folder stay again.
    tidy.tidy = true;
    ASSERT_TRUE(QnWriteFile(path, "[S]\nK=2\n", tidy));
    expected.erase(".QnUISettings.ini.qn-tmp-Hd12Hd");
    EXPECT_EQ(Names(tmp.Path()), expected);
}

TEST(Win32Files, EachDamagedFileIsKeptUnderANameOfItsOwn)
{
    TempDir tmp;
    const std::string path = tmp / "HS20.ini";
    const std::string outside = tmp / "outside";
    WriteFile(outside, "theirs");
    // A link among the kept names is passed over, never replaced.
    ASSERT_EQ(::symlink(outside.c_str(), (tmp / "HS20.ini.damaged.1").c_str()), 0);
    // Two of the texts hold control bytes, so the comparison below also shows that a kept copy has
    // the exact bytes of the damaged file.
    const std::vector<std::string> damaged = {"first \x01 damaged", "second \x02 damaged", "third"};
    for (const std::string &text : damaged) {
        WriteFile(path, text);
        std::string failure;
        EXPECT_FALSE(QnSetDamagedFileAside(path, failure).empty()) << failure;
        // The file is moved away, not copied: its name is free again for a new file.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // The first copy takes the plain ".damaged" name. The second finds that taken and ".damaged.1"
    // held by the link, so it gets ".damaged.2", and the third gets ".damaged.3".
    const std::map<std::string, std::string> expected = {
        {"HS20.ini.damaged", damaged[0]}, {"HS20.ini.damaged.2", damaged[1]}, {"HS20.ini.damaged.3", damaged[2]}};
    for (const auto &[name, text] : expected) {
        EXPECT_EQ(ReadFile(tmp / name), text) << name;
        EXPECT_EQ(Lstat(tmp / name).st_mode & 07777, 0600u);
    }
    EXPECT_TRUE(S_ISLNK(Lstat(tmp / "HS20.ini.damaged.1").st_mode));
    EXPECT_EQ(ReadFile(outside), "theirs");

    std::string failure;
    // When the damaged path is itself a link, nothing is set aside: the returned name is empty,
    // the failure text says why, and the link stays in place.
    ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0);
    EXPECT_TRUE(QnSetDamagedFileAside(path, failure).empty());
    EXPECT_TRUE(Contains(failure, "symbolic link")) << failure;
    EXPECT_TRUE(S_ISLNK(Lstat(path).st_mode));
}

// A file as an earlier run of the program left it: the user's alone.
void Planted(const std::string &path, const std::string &data)
{
    WriteFile(path, data);
    // A key that others may read is refused, as one of the cases below shows, so a planted key
    // needs this mode to be judged by its content.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
}

// Collects what the program tells the user about its files, so a test can check both that a
// message came and that none did.
class Win32Keys : public UserFolders {
protected:
    void SetUp() override
    {
        UserFolders::SetUp();
        QnSetFileProblemHandler([this](const std::string &text) { told.push_back(text); });
    }
    // The handler points at this fixture. Left installed, it would add to a vector that no longer
    // exists once the test object is gone.
    void TearDown() override { QnSetFileProblemHandler(nullptr); }

    // Where the tests expect the key files. The calls under test get just a name, so this is
    // compared with the path they report.
    std::string Dir() { return m_tmp / "config/QnUI"; }

    std::vector<std::string> told;
};

TEST_F(Win32Keys, AKeyIsMadeWholeOnceAndABrokenOneIsMadeAgainOnlyWhenNothingWasSealedWithIt)
{
    const std::string key32(32, 'k');
    std::filesystem::create_directories(Dir());
    ::chmod(Dir().c_str(), 0700);
    const std::string outside = m_tmp / "outside";
    WriteFile(outside, key32);
    const struct {
        const char *name;
        std::function<void(const std::string &)> plant;
        // Whether a key may be made. When false, a missing or short key is an error and the file
        // is not touched.
        bool create;
        int error;              // 0: a key is had
        std::string key;        // the key had, when known ahead
        std::string toldPart;   // empty: nothing told
        // Empty when no copy is expected, as for an empty key file, which has no bytes worth
        // keeping.
        std::string keptBytes;  // what a kept copy holds
        std::string reasonPart; // of a failure
    } cases[] = {
        {"MadeOnFirstUse", [](const std::string &) {}, true, 0, "", "", "", ""},
        {"NoneWithoutMaking", [](const std::string &) {}, false, ENOENT, "", "", "", "there is no key yet"},
        {"AnEmptyFileIsMadeAgain", [](const std::string &p) { Planted(p, ""); }, true, 0, "",
         "was empty, so nothing had been sealed with it: a new key was made.", "", ""},
        {"AShortFileIsKeptAsideAndMadeAgain", [](const std::string &p) { Planted(p, "short"); }, true, 0, "",
         "held only 5 of the 32 bytes of a key, so nothing had been sealed with it: it was kept as ", "short", ""},
        {"AShortFileIsNotMadeAgainWhenOnlyRead", [](const std::string &p) { Planted(p, "short"); }, false, EINVAL, "",
         "", "", "it holds only 5 of the 32 bytes of a key"},
        {"AWholeKeyIsUsed", [&](const std::string &p) { Planted(p, key32); }, true, 0, key32, "", "", ""},
        {"ALongerFileIsUsedByItsFirstBytes", [&](const std::string &p) { Planted(p, key32 + "more"); }, true, 0, key32,
         "", "", ""},
        {"ALinkIsLeftAlone", [&](const std::string &p) { ASSERT_EQ(::symlink(outside.c_str(), p.c_str()), 0); }, true,
         ELOOP, "", "", "", "symbolic link"},
        {"AFolder", [](const std::string &p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }, true, EISDIR, "", "", "",
         "it is a folder"},
        {"ANamedPipe", [](const std::string &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true, EINVAL, "", "", "",
         "named pipe"},
        {"OneOthersMayRead",
         [&](const std::string &p) {
             Planted(p, key32);
             ASSERT_EQ(::chmod(p.c_str(), 0644), 0);
         },
         true, EACCES, "", "", "", "other users may read it"},
        {"OneOfAnotherUser",
         [&](const std::string &p) {
             // A whole key with the right mode, so the owner is the one thing left to refuse it
             // for.
             Planted(p, key32);
             ASSERT_EQ(::chmod(p.c_str(), 0600), 0);
             ASSERT_EQ(::chown(p.c_str(), 4242, 4242), 0);
         },
         true, EPERM, "", "", "", "belongs to another user"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        // Each case has a key file named after it, so what one leaves cannot affect another.
        const std::string name = std::string(c.name) + ".key";
        const std::string path = Dir() + "/" + name;
        c.plant(path);
        // For a case with no file both looks fail and both structs stay zeroed, so the equal inode
        // numbers below then mean that no file was made.
        struct stat before {};
        ::lstat(path.c_str(), &before);
        unsigned char key[32] = {};
        const bool had = QnUserKey(name.c_str(), key, sizeof key, c.create);
        EXPECT_EQ(had, c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error);
            EXPECT_EQ(QnLastFileError().path, path);
            EXPECT_TRUE(Contains(QnLastFileError().reason, c.reasonPart)) << QnLastFileError().reason;
            // A refusal is reported through the last file error alone; messages are for a key that
            // was made again.
            EXPECT_TRUE(told.empty());
            struct stat after {};
            ::lstat(path.c_str(), &after);
            EXPECT_EQ(after.st_ino, before.st_ino) << "left as it was";
            continue;
        }
        // The length is given because a key may contain zero bytes, at which a plain C string
        // would end.
        const std::string had32(reinterpret_cast<const char *>(key), sizeof key);
        // A newly made key cannot be known ahead, so the file is its reference. The planted ones
        // are compared with the table, since the longer file holds 36 bytes and would not equal
        // the 32 returned.
        if (!c.key.empty())
            EXPECT_EQ(had32, c.key);
        else
            EXPECT_EQ(ReadFile(path), had32) << "the key on disk is the one had";
        EXPECT_EQ(Lstat(path).st_mode & 07777, 0600u);
        unsigned char again[32] = {};
        // Asking without permission to make one shows that the key was really stored, not made
        // anew on each call.
        ASSERT_TRUE(QnUserKey(name.c_str(), again, sizeof again, false));
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(again), sizeof again), had32) << "the same key after";
        if (c.toldPart.empty()) {
            EXPECT_TRUE(told.empty());
        } else {
            // Ends the test unless there is exactly one message, because the checks below read the
            // first.
            ASSERT_EQ(told.size(), 1u);
            EXPECT_TRUE(Contains(told[0], "The key file " + path + " " + c.toldPart)) << told[0];
        }
        EXPECT_EQ(std::filesystem::exists(path + ".damaged"), !c.keptBytes.empty());
        if (!c.keptBytes.empty()) {
            EXPECT_EQ(ReadFile(path + ".damaged"), c.keptBytes);
            EXPECT_TRUE(Contains(told[0], path + ".damaged")) << told[0];
        }
    }
    EXPECT_EQ(ReadFile(outside), key32);
}

// A key that cannot be written whole is not written at all, and the reason
// is the real one.
TEST_F(Win32Keys, AKeyOnAFullDiskIsNotLeftHalfWritten)
{
    // The contents of this folder are copied to the root of the full file system, so the key in it
    // appears as QnUI/qnwlapi.key under the config folder used below.
    const std::string seed = m_tmp / "seed";
    std::filesystem::create_directories(seed + "/QnUI");
    ::chmod((seed + "/QnUI").c_str(), 0700);
    // An empty key left by an earlier failed write.
    WriteFile(seed + "/QnUI/qnwlapi.key", "");
    ::chmod((seed + "/QnUI/qnwlapi.key").c_str(), 0600);
    const std::string config = m_tmp / "full";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // The first program mounts and fills the file system, then becomes the helper in the same
    // process, so one pipe carries the lines of both in order.
    Child maker({QNW32_FULLFS, config, seed, "--", QNW32_HELPER, "key", "qnwlapi.key"});
    ASSERT_TRUE(maker.Started());
    const std::string made = maker.ReadLine();
    // Without the right to make a mount namespace or a tmpfs the test is skipped, not failed.
    if (made.rfind("unavailable", 0) == 0)
        GTEST_SKIP() << "no full file system can be made here: " << made;
    ASSERT_EQ(made, "full");
    // This must be the very next line. The helper prints a "told" line for each message, so a
    // claim that a new key was made would come first and fail the comparison.
    EXPECT_EQ(maker.ReadLine(), "error " + config + "/QnUI/qnwlapi.key: " + std::strerror(ENOSPC));
    // The helper ends with 0 even after reporting an error; another status would mean that it
    // never ran or did not end normally.
    EXPECT_EQ(maker.Wait(), 0);
}

} // namespace
