/*
 * Exercises a registry API whose whole store is one text file, QnUI/registry under
 * XDG_CONFIG_HOME, through calls in this process, through helper processes and by damaging or
 * blocking the file. Calls change a store held in memory and save it to that file, so many tests
 * copy the file elsewhere and point XDG_CONFIG_HOME at the copy, which forces a fresh load from
 * disk. The loaded store, the environment variable and the problem handler are shared by the whole
 * process, so the folder and the variable have to be set up before the first registry call or
 * before a Told is constructed. Told gathers the problems the store reports, and the table-driven
 * tests compare those with the kind, path and reason expected for each obstacle.
 */
#include "TestUtil.h"

#include "platform/win32/Registry.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using w32test::Child;
using w32test::UserFolders;

namespace {

class Win32Registry : public UserFolders {
protected:
    // Opens the key when it already exists and creates it otherwise, so tests also use it to
    // reopen a key. The caller owns the handle and closes it with RegCloseKey.
    HKEY Create(const char *path, REGSAM sam = KEY_ALL_ACCESS)
    {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, sam, nullptr, &k, nullptr), ERROR_SUCCESS);
        return k;
    }
    // ASSERT_EQ returns from this helper alone, so a failed set is recorded but the calling test
    // runs on to its next statement.
    void SetSz(HKEY k, const char *name, const std::string &text)
    {
        // The size passed includes the terminating zero, as REG_SZ data does: "mine" is stored as
        // 5 bytes.
        ASSERT_EQ(RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
    }
    std::string Sz(HKEY k, const char *name)
    {
        char buf[256] = {};
        DWORD size = sizeof buf, type = 0;
        if (RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size) != ERROR_SUCCESS)
            return "<none>";
        EXPECT_EQ(type, REG_SZ);
        // The reported size counts the terminator, so one byte is taken off: "one" comes back with
        // size 4 and gives 3 characters. A size of 0 is kept apart because 0 - 1 would wrap round
        // to a huge length.
        return std::string(buf, size ? size - 1 : 0);
    }
};

// One value to store and read back. For types other than REG_SZ, data holds the exact bytes,
// including their zeros.
struct Item {
    const char *key;
    std::string name;
    DWORD type;
    std::string data; // REG_SZ: the text without its zero
};

// Stores names and data that contain characters the text format itself uses, such as brackets,
// percent signs, equals signs and line ends, then proves that the file alone is enough to restore
// them byte for byte.
TEST_F(Win32Registry, RoundTripThroughTheFile)
{
    // The unnamed value and the one named "@" sit in the same key, so a format that wrote both
    // alike would lose one. The binary items pass an explicit length because a std::string built
    // from the bare literal would stop at its first zero byte.
    const Item items[] = {
        {"Software\\Kestrola\\Plain", "Name", REG_SZ, "text"},
        {"Software\\Kestrola\\Plain", "", REG_SZ, "the default value"},
        {"Software\\Kestrola\\Plain", "@", REG_SZ, "a name that is an at-sign"},
        {"Software\\Kestrola\\Odd [key] 100%", "a=b%c@d[e]", REG_SZ, "line1\nline2\r\t%41 = ]["},
        {"Software\\Kestrola\\Odd [key] 100%", "Caf\xC3\xA9", REG_SZ, "\xE2\x82\xAC 5"},
        {"Software\\Kestrola\\Odd [key] 100%", "Empty", REG_SZ, ""},
        {"Software\\Kestrola\\Numbers", "Flags", REG_DWORD, std::string("\x2A\x00\x00\x80", 4)},
        {"Software\\Kestrola\\Numbers", "Blob", REG_BINARY, std::string("\x00\x01\xFF\n\x00", 5)},
        {"Software\\Kestrola\\Numbers", "Multi", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
    };
    for (const Item &it : items) {
        HKEY k = Create(it.key);
        std::string bytes = it.data;
        // The zero is added here and again to the expected data below, so the comparison covers
        // the terminator too. The value "Empty" is therefore stored as 1 byte, not 0.
        if (it.type == REG_SZ)
            bytes.push_back('\0');
        ASSERT_EQ(RegSetValueExA(k, it.name.c_str(), 0, it.type, reinterpret_cast<const BYTE *>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    HKEY empty = Create("Software\\Kestrola\\Empty\\Leaf"); // keys without values persist too
    RegCloseKey(empty);

    // Read everything back from a copy of the file, through a fresh load.
    std::filesystem::create_directories(m_tmp / "copy/QnUI");
    // The copy lies at another path, so what this process already holds in memory for the first
    // path cannot answer the reads that follow.
    std::filesystem::copy_file(m_tmp / "config/QnUI/registry", m_tmp / "copy/QnUI/registry");
    ::setenv("XDG_CONFIG_HOME", (m_tmp / "copy").c_str(), 1);

    for (const Item &it : items) {
        SCOPED_TRACE(it.key + std::string(" / ") + it.name);
        HKEY k = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, it.key, 0, KEY_READ, &k), ERROR_SUCCESS);
        // Every item has to fit in these 64 bytes with its terminator, or the query would answer
        // ERROR_MORE_DATA and stop the test. Enlarge it along with the items.
        std::string buf(64, '\0');
        DWORD size = static_cast<DWORD>(buf.size()), type = 0;
        ASSERT_EQ(RegQueryValueExA(k, it.name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(buf.data()), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, it.type);
        std::string expected = it.data;
        if (it.type == REG_SZ)
            expected.push_back('\0');
        EXPECT_EQ(buf.substr(0, size), expected);
        RegCloseKey(k);
    }
    HKEY leaf = nullptr;
    // The path is spelt in another case than at creation, so this checks both that the key without
    // values was saved and that lookup ignores case after a load.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\KESTROLA\\empty\\leaf", 0, KEY_READ, &leaf), ERROR_SUCCESS);
    RegCloseKey(leaf);
    // The roots are separate trees.
    HKEY other = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kestrola", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);
}

// Checks how the size argument works in both directions: the capacity goes in, the size of the
// data comes out, and that size is also given when there is no buffer or the buffer is too small.
TEST_F(Win32Registry, SizeProtocol)
{
    HKEY k = Create("Software\\Size");
    const char text[] = "hello";
    ASSERT_EQ(RegSetValueExA(k, "Text", 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof text), ERROR_SUCCESS);
    DWORD dword = 7;
    ASSERT_EQ(RegSetValueExA(k, "Num", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dword), 4), ERROR_SUCCESS);

    DWORD size = 0, type = 0;
    // A null buffer asks for the size and type only and counts as success, even though the size
    // going in is 0. The name is in lower case to show that value names ignore case as well.
    EXPECT_EQ(RegQueryValueExA(k, "text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u); // the terminator counts
    EXPECT_EQ(type, REG_SZ);

    char buf[8];
    // Filling the buffer with a letter makes the later string comparison depend on the terminator
    // the call writes, not on a zero that happened to be there.
    std::memset(buf, 'z', sizeof buf);
    // One byte short of the 6 that "hello" needs with its zero. The call has to fail and still
    // report 6, so that a caller can retry with the right capacity.
    size = 5;
    EXPECT_EQ(RegQueryValueExA(k, "Text", nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    size = 6;
    EXPECT_EQ(RegQueryValueExA(k, "Text", nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "hello");

    // Text set without its terminator still comes back terminated.
    ASSERT_EQ(RegSetValueExA(k, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE *>("abc"), 3), ERROR_SUCCESS);
    std::memset(buf, 'z', sizeof buf);
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(k, "Bare", nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size), ERROR_SUCCESS);
    // Three bytes went in and four come out, the fourth being the zero that was added.
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(buf, "abc");

    DWORD out = 0;
    size = sizeof out;
    EXPECT_EQ(RegQueryValueExA(k, "NUM", nullptr, &type, reinterpret_cast<BYTE *>(&out), &size), ERROR_SUCCESS);
    EXPECT_EQ(out, 7u);
    EXPECT_EQ(type, REG_DWORD);
    // A REG_DWORD has to be exactly 4 bytes, so a size of 2 is refused instead of being padded.
    EXPECT_EQ(RegSetValueExA(k, "Short", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dword), 2),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(k, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
}

// The store is for its owner only: 0600 on the file and 0700 on its folder. The value is set first
// because the file has to exist before its mode can be read.
TEST_F(Win32Registry, PrivateFileAndFolder)
{
    HKEY k = Create("Software\\Mode");
    DWORD v = 1;
    ASSERT_EQ(RegSetValueExA(k, "V", 0, REG_DWORD, reinterpret_cast<BYTE *>(&v), 4), ERROR_SUCCESS);
    RegCloseKey(k);
    struct stat st {};
    ASSERT_EQ(::stat((m_tmp / "config/QnUI/registry").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((m_tmp / "config/QnUI").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Two handles to one key share its content, while the access rights belong to each handle.
// Enumeration and deletion then run through the reader and the writer, so each change made by one
// is looked for through the other.
TEST_F(Win32Registry, HandlesEnumerationAndDeletion)
{
    HKEY writer = Create("Software\\Shared");
    HKEY reader = nullptr;
    // KEY_READ is what makes the later set through this handle fail, although the writer's handle
    // to the same key may write.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\shared", 0, KEY_READ, &reader), ERROR_SUCCESS);
    const char *v = "one";
    ASSERT_EQ(RegSetValueExA(writer, "First", 0, REG_SZ, reinterpret_cast<const BYTE *>(v), 4), ERROR_SUCCESS);
    EXPECT_EQ(Sz(reader, "first"), "one");
    // A read-only handle cannot write.
    EXPECT_EQ(RegSetValueExA(reader, "X", 0, REG_SZ, reinterpret_cast<const BYTE *>(v), 4), ERROR_ACCESS_DENIED);

    // The sub-keys are created out of order, and "Mid" only comes into being as the parent of
    // "Deep". This makes the expected list prove sorting and the creation of parents at once.
    for (const char *sub : {"Zeta", "alpha", "Mid\\Deep"})
        RegCloseKey(Create((std::string("Software\\Shared\\") + sub).c_str()));
    ASSERT_EQ(RegSetValueExA(writer, "Second", 0, REG_SZ, reinterpret_cast<const BYTE *>(v), 4), ERROR_SUCCESS);

    std::vector<std::string> keys;
    char name[16];
    for (DWORD i = 0;; ++i) {
        // The call replaces the capacity with the length of the name, so it has to be set again on
        // each pass. Otherwise the length of one name would limit the next.
        DWORD len = sizeof name;
        LONG rc = RegEnumKeyExA(reader, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        // For names, unlike for string data, the returned length leaves out the terminator:
        // "alpha" gives 5.
        EXPECT_EQ(len, std::strlen(name));
        keys.push_back(name);
    }
    // The order ignores case. A plain byte comparison would put "Mid" and "Zeta" before "alpha".
    EXPECT_EQ(keys, (std::vector<std::string>{"alpha", "Mid", "Zeta"}));
    // The first sub-key, "alpha", needs 6 bytes with its zero, so 3 is too small and the call has
    // to say so instead of cutting the name.
    DWORD tiny = 3;
    EXPECT_EQ(RegEnumKeyExA(reader, 0, name, &tiny, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    std::vector<std::string> values;
    for (DWORD i = 0;; ++i) {
        DWORD len = sizeof name, size = 0, type = 0;
        // With no data buffer the call still gives the size, here 4 for "one" and its zero.
        LONG rc = RegEnumValueA(reader, i, name, &len, nullptr, &type, nullptr, &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(size, 4u);
        values.push_back(name);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"First", "Second"}));

    // A key that has sub-keys is not deleted. "Deep" has to go first, after which "mid" can be
    // removed, and a further attempt finds nothing.
    EXPECT_EQ(RegDeleteKeyA(writer, "Mid"), ERROR_ACCESS_DENIED); // it has a sub-key
    EXPECT_EQ(RegDeleteKeyA(writer, "Mid\\Deep"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(writer, "mid"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(writer, "Mid"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(writer, "FIRST"), ERROR_SUCCESS);
    EXPECT_EQ(Sz(reader, "First"), "<none>");
    RegCloseKey(reader);
    RegCloseKey(writer);
    // Nothing opens a key between the two closes, so the second one meets a handle that is no
    // longer in use and has to be refused.
    EXPECT_EQ(RegCloseKey(writer), ERROR_INVALID_HANDLE);
}

// Both processes save to the same file at the same time, 150 values each. If either saved only
// what it had in memory, it would wipe out values the other had written since, and one of the 300
// reads below would fail.
TEST_F(Win32Registry, TwoProcessesKeepEachOthersWrites)
{
    constexpr int kCount = 150;
    Child child({QNW32_HELPER, "reg-write", std::to_string(kCount), "child"});
    ASSERT_TRUE(child.Started());
    // The key is opened while the child may already be writing to it, so either process may be the
    // one that creates it.
    HKEY k = Create("Test");
    for (int i = 0; i < kCount; ++i) {
        DWORD v = static_cast<DWORD>(i);
        ASSERT_EQ(
            RegSetValueExA(k, ("parent" + std::to_string(i)).c_str(), 0, REG_DWORD, reinterpret_cast<BYTE *>(&v), 4),
            ERROR_SUCCESS);
    }
    // The child has to end before the values are read, or some of its later ones could still be
    // missing. Its exit code of 0 is expected as well.
    ASSERT_EQ(child.Wait(std::chrono::seconds(60)), 0);
    for (const char *prefix : {"parent", "child"}) {
        for (int i = 0; i < kCount; ++i) {
            SCOPED_TRACE(prefix + std::to_string(i));
            DWORD v = 0, size = 4;
            ASSERT_EQ(RegQueryValueExA(k, (prefix + std::to_string(i)).c_str(), nullptr, nullptr,
                                       reinterpret_cast<BYTE *>(&v), &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(v, static_cast<DWORD>(i));
        }
    }
    RegCloseKey(k);
}

// Checks the short form for runs of zero bytes with runs at the start, middle and end of the data,
// with data that is nothing but zeros, and with no data at all.
TEST_F(Win32Registry, BinaryValuesWithRunsOfZerosRoundTrip)
{
    struct Case {
        const char *name;
        std::string bytes;
    };
    // A record with 8 non-zero bytes out of 5984: four at the start, three at offset 100 and one
    // at the very end. Between them lie runs of 96 and 5880 zeros (4 + 96 + 3 + 5880 + 1 = 5984).
    std::string record(5984, '\0');
    record.replace(0, 4, "\x01\x02\x03\x04");
    record.replace(100, 3, "abc");
    record[5983] = '\x7f';
    // The explicit lengths keep the zeros in these strings. Without them the constructor would
    // stop at the first zero, and "ThreeZeros" and "FourZeros" would both be empty.
    const Case cases[] = {
        {"Empty", ""},
        {"ThreeZeros", std::string("\x00\x00\x00", 3)},
        {"FourZeros", std::string("\x00\x00\x00\x00", 4)},
        {"ZerosBetween", std::string("\xff\x00\x00\x00\x00\x00\xfe\x00\x00\x01", 10)},
        {"TrailingZeros", std::string("\x05\x00\x00\x00\x00\x00\x00\x00\x00", 9)},
        {"Record", record},
    };
    HKEY k = Create("Software\\Blobs");
    for (const Case &c : cases)
        ASSERT_EQ(RegSetValueExA(k, c.name, 0, REG_BINARY, reinterpret_cast<const BYTE *>(c.bytes.data()),
                                 static_cast<DWORD>(c.bytes.size())),
                  ERROR_SUCCESS);
    RegCloseKey(k);
    // A record of a few set bytes stays small in the file.
    EXPECT_LT(std::filesystem::file_size(m_tmp / "config/QnUI/registry"), 400u);

    std::filesystem::create_directories(m_tmp / "copy/QnUI");
    std::filesystem::copy_file(m_tmp / "config/QnUI/registry", m_tmp / "copy/QnUI/registry");
    ::setenv("XDG_CONFIG_HOME", (m_tmp / "copy").c_str(), 1);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Blobs", 0, KEY_READ, &k), ERROR_SUCCESS);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer starts out filled with 0xCC, so the zeros of a run have to be written by the
        // call. In a zeroed buffer, a run that was skipped would look right.
        std::string buf(8192, '\xcc');
        DWORD size = static_cast<DWORD>(buf.size()), type = 0;
        ASSERT_EQ(RegQueryValueExA(k, c.name, nullptr, &type, reinterpret_cast<BYTE *>(buf.data()), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(buf.substr(0, size), c.bytes);
    }
    RegCloseKey(k);
}

// The store is written by hand so that the reader meets forms of binary data that a save need not
// produce. A line that cannot be read costs only its own value, and the lines after it still
// count.
TEST_F(Win32Registry, StoredBinaryFormsAreReadAndDamagedOnesSkipped)
{
    std::filesystem::create_directories(m_tmp / "config/QnUI");
    // A number in brackets stands for that many zero bytes, so "0a(4)0b" means the same six bytes
    // as "0a000000000b". The bad lines are a run left open, a run without a number, a count beyond
    // 32 bits, two runs that are too much together, and an odd number of hex digits.
    w32test::WriteFile(m_tmp / "config/QnUI/registry", "QNREG 1 0123456789abcdef\n"
                                                       "[HKCU\\Stored]\n"
                                                       "Plain=hex(3):0a000000000b\n"
                                                       "Runs=hex(3):0a(4)0b\n"
                                                       "Unclosed=hex(3):0a(4\n"
                                                       "Empty=hex(3):0a()0b\n"
                                                       "Huge=hex(3):(99999999999)\n"
                                                       "TooLarge=hex(3):(16777216)(16777216)\n"
                                                       "OddHex=hex(3):0a0\n"
                                                       "After=dword:00000007\n");
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Stored", 0, KEY_READ, &k), ERROR_SUCCESS);
    const std::string expected("\x0a\x00\x00\x00\x00\x0b", 6);
    for (const char *name : {"Plain", "Runs"}) {
        char buf[16];
        DWORD size = sizeof buf;
        ASSERT_EQ(RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size), ERROR_SUCCESS)
            << name;
        EXPECT_EQ(std::string(buf, size), expected) << name;
    }
    // A bad value is left out as a whole and looks as if it were missing. It is not returned with
    // the bytes that were read before the error.
    for (const char *name : {"Unclosed", "Empty", "Huge", "TooLarge", "OddHex"}) {
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExA(k, name, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND) << name;
    }
    // This value stands last in the file, after all the bad lines, so finding it proves that
    // reading did not stop at one of them.
    DWORD after = 0, size = 4;
    EXPECT_EQ(RegQueryValueExA(k, "After", nullptr, nullptr, reinterpret_cast<BYTE *>(&after), &size), ERROR_SUCCESS);
    EXPECT_EQ(after, 7u);
    RegCloseKey(k);
}

// Which file holds the store: every write puts a new file in place.
ino_t StoreInode(const std::string &path)
{
    struct stat st {};
    // Gives 0 when there is no file. A new file exists beside the old one until it takes its
    // place, so one save always shows as a different number. After two saves a file system may
    // hand out the first number again, so allow only one save between two samples that should
    // differ.
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// One handle stays open here while another process changes the file. Each call has to notice that
// the copy in memory is out of date, without the key being opened again.
TEST_F(Win32Registry, AnotherProcessesChangesAreSeenByTheNextCall)
{
    HKEY k = Create("Test");
    SetSz(k, "Kept", "mine");
    SetSz(k, "Changed", "before");
    SetSz(k, "Gone", "soon");
    EXPECT_EQ(Sz(k, "Changed"), "before"); // the store is now in memory here

    // The helper starts after the three values are stored, so its first "get" shows that it read
    // them from the file.
    Child other({QNW32_HELPER, "reg-shell"});
    ASSERT_TRUE(other.Started());
    EXPECT_EQ(other.Ask("get Kept"), "mine");
    EXPECT_EQ(other.Ask("set Changed after"), "ok");
    EXPECT_EQ(other.Ask("set Added new"), "ok");
    EXPECT_EQ(other.Ask("del Gone"), "ok");

    EXPECT_EQ(Sz(k, "Kept"), "mine");
    EXPECT_EQ(Sz(k, "Changed"), "after");
    EXPECT_EQ(Sz(k, "Added"), "new");
    EXPECT_EQ(Sz(k, "Gone"), "<none>");

    // And the other way round, on a store the other process holds in memory.
    SetSz(k, "Changed", "again");
    EXPECT_EQ(other.Ask("get Changed"), "again");
    RegCloseKey(k);
}

// Kills the writer right after its "set" was answered. Anything put off until exit, or until a
// later call, would be missing from the file.
TEST_F(Win32Registry, AChangeIsInTheFileWhenTheCallReturns)
{
    Child writer({QNW32_HELPER, "reg-shell"});
    ASSERT_TRUE(writer.Started());
    ASSERT_EQ(writer.Ask("set Durable written"), "ok");
    // Sent with WriteLine because a process that kills itself gives no answer for Ask to wait for.
    // Wait then reports the end by a signal as 128 plus the signal's number, 137 for SIGKILL.
    writer.WriteLine("die"); // no exit handler, nothing left to flush
    EXPECT_EQ(writer.Wait(std::chrono::seconds(30)), 128 + SIGKILL);

    // Read through a fresh load of a copy of the file, not through anything
    // the writer could have left behind.
    std::filesystem::create_directories(m_tmp / "copy/QnUI");
    std::filesystem::copy_file(m_tmp / "config/QnUI/registry", m_tmp / "copy/QnUI/registry");
    ::setenv("XDG_CONFIG_HOME", (m_tmp / "copy").c_str(), 1);
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Test", 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_EQ(Sz(k, "Durable"), "written");
    RegCloseKey(k);
}

// Compares the file's inode before and after calls that leave the content as it was. Each save
// puts a new file in place, so an unchanged inode means that nothing was written.
TEST_F(Win32Registry, ReadsAndChangesThatChangeNothingLeaveTheFileAlone)
{
    const std::string file = m_tmp / "config/QnUI/registry";
    HKEY k = Create("Software\\Still");
    SetSz(k, "Name", "value");
    DWORD n = 5;
    ASSERT_EQ(RegSetValueExA(k, "Number", 0, REG_DWORD, reinterpret_cast<BYTE *>(&n), 4), ERROR_SUCCESS);
    const ino_t written = StoreInode(file);
    ASSERT_NE(written, 0u);

    EXPECT_EQ(Sz(k, "Name"), "value");
    // From here the same data is set again, an existing key is created again and a missing value
    // is deleted. Each is a writing call whose outcome equals what is stored already.
    SetSz(k, "Name", "value");
    ASSERT_EQ(RegSetValueExA(k, "Number", 0, REG_DWORD, reinterpret_cast<BYTE *>(&n), 4), ERROR_SUCCESS);
    DWORD disposition = 0;
    HKEY again = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\STILL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(again);
    EXPECT_EQ(RegDeleteValueA(k, "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(StoreInode(file), written);

    // A new type with the same bytes is a change.
    ASSERT_EQ(RegSetValueExA(k, "Number", 0, REG_BINARY, reinterpret_cast<BYTE *>(&n), 4), ERROR_SUCCESS);
    EXPECT_NE(StoreInode(file), written);
    RegCloseKey(k);
}

// While a batch is open its changes are visible in its own process only. They reach the file
// together at the end, and a write made elsewhere in the meantime must survive too.
TEST_F(Win32Registry, ABatchIsWrittenOnceAtItsEndAndLosesNoOtherWrite)
{
    const std::string file = m_tmp / "config/QnUI/registry";
    HKEY k = Create("Test");
    SetSz(k, "Before", "1");
    const ino_t before = StoreInode(file);

    Child batcher({QNW32_HELPER, "reg-shell"});
    ASSERT_TRUE(batcher.Started());
    ASSERT_EQ(batcher.Ask("begin"), "ok");
    for (const char *name : {"One", "Two", "Three"})
        ASSERT_EQ(batcher.Ask(std::string("set ") + name + " batched"), "ok");
    EXPECT_EQ(batcher.Ask("get Two"), "batched"); // the batch's own process sees its changes
    EXPECT_EQ(StoreInode(file), before);          // nobody else does yet
    // This read has to return at once although the batch is still open. Only writes wait for it.
    EXPECT_EQ(Sz(k, "One"), "<none>");

    // A write from here waits for the batch and then keeps both.
    std::thread parallel([&] { SetSz(k, "During", "2"); });
    // The batch is ended before the thread is joined. The other way round, the thread could be
    // waiting for the batch and the join would wait for the thread. The thread may reach its write
    // before or after this point, and the checks below hold either way.
    ASSERT_EQ(batcher.Ask("end"), "ok");
    parallel.join();
    for (const char *name : {"One", "Two", "Three"})
        EXPECT_EQ(Sz(k, name), "batched") << name;
    EXPECT_EQ(Sz(k, "During"), "2");
    EXPECT_EQ(Sz(k, "Before"), "1");
    // The batching process has to pick up the value written from here as well, so its own save has
    // not left it with an outdated copy.
    EXPECT_EQ(batcher.Ask("get During"), "2");
    RegCloseKey(k);
}

// Only the end of the outermost batch writes. The end of an inner one leaves the file alone, and
// its changes are saved together with those of the outer.
TEST_F(Win32Registry, BatchesNestAndWriteAtTheOutermostEnd)
{
    const std::string file = m_tmp / "config/QnUI/registry";
    HKEY k = Create("Test");
    const ino_t before = StoreInode(file);
    {
        QnRegBatch outer;
        {
            // The braces set the order: inner ends before "Outer" is set, and outer ends before
            // the inode is compared again. Removing a pair would move a save to another point of
            // the test.
            QnRegBatch inner;
            SetSz(k, "Inner", "x");
        }
        SetSz(k, "Outer", "y");
        EXPECT_EQ(Sz(k, "Inner"), "x");
        EXPECT_EQ(StoreInode(file), before);
    }
    EXPECT_NE(StoreInode(file), before);
    Child reader({QNW32_HELPER, "reg-shell"});
    ASSERT_TRUE(reader.Started());
    EXPECT_EQ(reader.Ask("get Inner"), "x");
    EXPECT_EQ(reader.Ask("get Outer"), "y");
    RegCloseKey(k);
}

// ---------------------------------------------------------------------------
// Stores that cannot be read in full, or cannot be written.

// What the store tells, as it tells it.
class Told {
public:
    // Setting a handler makes the store report its problems straight away, before any key is
    // opened: tests read Problems() right after this. XDG_CONFIG_HOME therefore has to name the
    // wanted folder first. The members are already constructed when this body runs, so the handler
    // may use them at once.
    Told()
    {
        QnRegSetProblemHandler([this](const QnRegStoreProblem &p) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_problems.push_back(p);
        });
    }
    // The handler holds a pointer to this object, so it is taken away before the members go.
    // Copying is ruled out for the same reason. There is one handler at a time, so the end of a
    // nested Told also leaves the outer one without reports.
    ~Told() { QnRegSetProblemHandler(nullptr); }
    Told(const Told &) = delete;
    Told &operator=(const Told &) = delete;
    // Returns a copy made under the lock, so a caller can go through it while further problems are
    // being added.
    std::vector<QnRegStoreProblem> Problems()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_problems;
    }

private:
    std::mutex m_mutex;
    std::vector<QnRegStoreProblem> m_problems;
};

mode_t Mode(const std::string &path)
{
    struct stat st {};
    // The mask keeps the permission bits along with set-user-ID, set-group-ID and sticky. A file
    // that cannot be examined gives 0, which differs from the modes the tests expect.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A store as this code writes it, with two values.
std::string WrittenStore(const std::filesystem::path &tmp)
{
    ::setenv("XDG_CONFIG_HOME", (tmp / "writer").c_str(), 1);
    // The store is made in a folder of its own, "writer", so that "config" stays without one for
    // the caller to fill. On return XDG_CONFIG_HOME names "config" again, which callers and the
    // helpers they start rely on.
    HKEY k = nullptr;
    EXPECT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Profiles", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
        ERROR_SUCCESS);
    for (const char *name : {"First", "Second"}) {
        const std::string text = std::string(name) + " profile";
        RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    }
    RegCloseKey(k);
    ::setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    return w32test::ReadFile((tmp / "writer/QnUI/registry").string());
}

// One way of damaging a store, with the report and the surviving values expected from it.
struct DamagedCase {
    const char *name;
    std::function<std::string(const std::string &whole)> file; // from a whole store
    QnRegStoreProblem::Kind kind;
    const char *reason;
    std::vector<std::string> kept; // values still read
};

// For each kind of damage the store has to be copied aside unchanged, reported exactly once, read
// as far as possible and then replaced by a sound one at the next change.
TEST_F(Win32Registry, ADamagedStoreIsKeptAsideToldOnceAndReplaced)
{
    const std::filesystem::path tmp = m_tmp.Path();
    const std::string whole = WrittenStore(tmp);
    ASSERT_NE(whole.find("Second"), std::string::npos);
    // Both cuts are measured from here. "Second=" has 7 characters, so cutting at +10 leaves three
    // characters of its value, while cutting at the position itself leaves a file of whole lines.
    // That second loss shows only because the header states the length of the rest.
    const size_t secondLine = whole.find("Second=");
    const DamagedCase cases[] = {
        {"Empty", [](const std::string &) { return std::string(); }, QnRegStoreProblem::Unreadable, "it is empty", {}},
        {"RandomBytes",
         [](const std::string &) { return std::string("\x7f\x45\x4c\x46\x02\x01\x01\x00\xff\xfe\n[x]=\x01\x9c", 16); },
         QnRegStoreProblem::Unreadable,
         "it holds no stored settings",
         {}},
        {"CutInALine",
         [&](const std::string &w) { return w.substr(0, secondLine + 10); },
         QnRegStoreProblem::Partial,
         "it ends early",
         {"First"}},
        {"CutAtALineEnd",
         [&](const std::string &w) { return w.substr(0, secondLine); },
         QnRegStoreProblem::Partial,
         "it ends early",
         {"First"}},
        {"ALineThatCannotBeRead",
         [&](const std::string &w) {
             // The older header, without the length: only the line is wrong.
             std::string text = w.substr(0, 24) + w.substr(w.find('\n'));
             // The bad line goes in before "First=", so both good values come after it and have to
             // be read in spite of it.
             return text.insert(text.find("First="), "Broken=dword:zz\n");
         },
         QnRegStoreProblem::Partial,
         "1 of its lines could not be read",
         {"First", "Second"}},
    };
    for (const DamagedCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case gives each store a path of its own, so it is loaded from disk and
        // not taken from what the previous case left in memory.
        const std::filesystem::path folder = tmp / c.name;
        const std::string store = (folder / "QnUI/registry").string();
        std::filesystem::create_directories(folder / "QnUI");
        const std::string damaged = c.file(whole);
        w32test::WriteFile(store, damaged);
        ::chmod(store.c_str(), 0644);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);

        Told told;
        std::vector<QnRegStoreProblem> problems = told.Problems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].kind, c.kind);
        EXPECT_EQ(problems[0].path, store);
        EXPECT_EQ(problems[0].reason, c.reason);
        EXPECT_EQ(problems[0].keptAs, store + ".damaged");
        EXPECT_EQ(w32test::ReadFile(store + ".damaged"), damaged) << "kept as it was";
        // The damaged file was given mode 0644 above, so 0600 shows that the copy's mode is set
        // and not taken over from the original.
        EXPECT_EQ(Mode(store + ".damaged"), 0600u);

        // What could be read is there; the next change writes a sound store.
        HKEY k = Create("Software\\Profiles");
        for (const char *name : {"First", "Second"}) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), name) != c.kept.end();
            EXPECT_EQ(Sz(k, name), kept ? std::string(name) + " profile" : "<none>") << name;
        }
        SetSz(k, "Third", "Third profile");
        RegCloseKey(k);
        // Checked before the nested Told below takes over the handler, since this object hears
        // nothing after that.
        EXPECT_EQ(told.Problems().size(), 1u) << "told once";
        EXPECT_EQ(w32test::ReadFile(store + ".damaged"), damaged);
        ::setenv("XDG_CONFIG_HOME", (tmp / "reader").c_str(), 1);
        std::filesystem::create_directories(tmp / "reader/QnUI");
        // All cases share the "reader" folder, so the copy left there by the previous one has to
        // be overwritten.
        std::filesystem::copy_file(store, tmp / "reader/QnUI/registry",
                                   std::filesystem::copy_options::overwrite_existing);
        {
            Told again;
            EXPECT_TRUE(again.Problems().empty()) << "the new store is whole";
            HKEY r = Create("Software\\Profiles");
            EXPECT_EQ(Sz(r, "Third"), "Third profile");
            RegCloseKey(r);
        }
    }
}

TEST_F(Win32Registry, AStoreOfTheOlderFormIsReadWithoutComplaint)
{
    const std::filesystem::path tmp = m_tmp.Path();
    const std::string whole = WrittenStore(tmp);
    // "QNREG 1 <token>" without the length of the rest.
    std::filesystem::create_directories(tmp / "config/QnUI");
    // "QNREG 1 " and the 16-character token make up the first 24 characters. Joining them to the
    // text from the first line end on drops just the length in between.
    w32test::WriteFile((tmp / "config/QnUI/registry").string(), whole.substr(0, 24) + whole.substr(whole.find('\n')));
    Told told;
    HKEY k = Create("Software\\Profiles");
    EXPECT_EQ(Sz(k, "Second"), "Second profile");
    RegCloseKey(k);
    EXPECT_TRUE(told.Problems().empty());
    EXPECT_FALSE(std::filesystem::exists(tmp / "config/QnUI/registry.damaged"));
}

// One obstacle to saving, with the file and the reason the report has to name. Both functions get
// the case's own configuration folder.
struct UnwritableCase {
    const char *name;
    // Puts the obstacle in place; false when the case cannot be made here.
    std::function<bool(const std::filesystem::path &config)> before;
    std::function<void(const std::filesystem::path &config)> midway; // after the first change, when set
    std::string path;                                                // under config, what is named
    std::string reason;
};

// Whatever stands in the way of saving, the session goes on with its changes in memory and the
// several failed saves give a single report. Values that were stored before stay readable.
TEST_F(Win32Registry, AStoreThatCannotBeWrittenKeepsTheSessionInMemoryAndSaysWhyOnce)
{
    const std::filesystem::path tmp = m_tmp.Path();
    const std::string whole = WrittenStore(tmp);
    auto withStore = [&](const std::filesystem::path &config) {
        std::filesystem::create_directories(config / "QnUI");
        w32test::WriteFile((config / "QnUI/registry").string(), whole);
    };
    const UnwritableCase cases[] = {
        {"TheConfigurationFolderIsALinkToAFile",
         [](const std::filesystem::path &config) {
             std::filesystem::create_directories(config);
             w32test::WriteFile((config / "file").string(), "x");
             std::filesystem::create_symlink(config / "file", config / "QnUI");
             return true;
         },
         nullptr, "QnUI", std::strerror(ENOTDIR)},
        {"TheLockCannotBeOpened",
         [&](const std::filesystem::path &config) {
             withStore(config);
             return std::filesystem::create_directories(config / "QnUI/registry.lock");
         },
         nullptr, "QnUI/registry.lock", "it is a folder"},
        {"TheStoreBecomesAFolderWhileInUse",
         [&](const std::filesystem::path &config) {
             withStore(config);
             return true;
         },
         [](const std::filesystem::path &config) {
             // The first change has been saved by now, so this breaks a store that was working. A
             // new file cannot be renamed over a folder, which is where EISDIR comes from.
             std::filesystem::rename(config / "QnUI/registry", config / "QnUI/moved");
             std::filesystem::create_directories(config / "QnUI/registry/inside");
         },
         "QnUI/registry", std::strerror(EISDIR)},
        {"TheFolderIsReadOnly",
         [&](const std::filesystem::path &config) {
             withStore(config);
             ::chmod((config / "QnUI").c_str(), 0500);
             // Permissions stop no one with the right to override them.
             return ::access((config / "QnUI").c_str(), W_OK) != 0;
         },
         nullptr, "QnUI/registry.lock", std::strerror(EACCES)},
    };
    for (const UnwritableCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path config = tmp / c.name;
        // Even a case that cannot be made here may have left its folder at 0500, so write
        // permission is given back before going on, or the temporary files could not be removed.
        if (!c.before(config)) {
            ::chmod((config / "QnUI").c_str(), 0700);
            continue;
        }
        // Empty in the case where QnUI leads to a plain file and there is no store to read. The
        // checks on stored values and on an untouched file are skipped then.
        const std::string before = w32test::ReadFile((config / "QnUI/registry").string());
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        {
            Told told;
            HKEY k = Create("Software\\Profiles");
            SetSz(k, "Changed", "in this session");
            if (c.midway)
                c.midway(config);
            SetSz(k, "First", "First, changed");
            SetSz(k, "Later", "also in this session");
            // The key is closed and opened again, so the reads below depend on the store in memory
            // and not on anything tied to the first handle.
            RegCloseKey(k);
            // Nothing of the session is lost while it runs.
            k = Create("Software\\Profiles");
            EXPECT_EQ(Sz(k, "Changed"), "in this session");
            EXPECT_EQ(Sz(k, "First"), "First, changed");
            EXPECT_EQ(Sz(k, "Later"), "also in this session");
            if (!before.empty()) {
                EXPECT_EQ(Sz(k, "Second"), "Second profile") << "what was stored stays readable";
            }
            RegCloseKey(k);

            const std::vector<QnRegStoreProblem> problems = told.Problems();
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0].kind, QnRegStoreProblem::NotSaved);
            EXPECT_EQ(problems[0].path, (config / c.path).string());
            EXPECT_EQ(problems[0].reason, c.reason);
            // The case with a midway step is left out because its first change was saved and the
            // file was then moved, so it no longer matches the text read earlier.
            if (!before.empty() && !c.midway) {
                EXPECT_EQ(w32test::ReadFile((config / "QnUI/registry").string()), before) << "the file is untouched";
            }
        }
        ::setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
        ::chmod((config / "QnUI").c_str(), 0700);
    }
}

// A damaged store is replaced only once a copy of it exists. With no name left for the copy, the
// file stays as it is and changes live in memory only.
TEST_F(Win32Registry, ADamagedStoreThatCannotBeKeptIsLeftAlone)
{
    const std::filesystem::path tmp = m_tmp.Path();
    const std::filesystem::path qnui = tmp / "config/QnUI";
    // Every name a copy may take is taken.
    std::filesystem::create_directories(qnui / "registry.damaged/older");
    // Together with the folder named "registry.damaged" these take 1 + 999 = 1000 names, the
    // number the report has to state.
    for (int n = 1; n < 1000; ++n)
        w32test::WriteFile((qnui / ("registry.damaged." + std::to_string(n))).string(), "an older copy");
    const std::string store = (qnui / "registry").string();
    w32test::WriteFile(store, "not a store\n");
    Told told;
    HKEY k = Create("Software\\Profiles");
    SetSz(k, "New", "kept in memory");
    EXPECT_EQ(Sz(k, "New"), "kept in memory");
    RegCloseKey(k);
    const std::vector<QnRegStoreProblem> problems = told.Problems();
    // The change made above could not be saved either, yet that brings no second report.
    ASSERT_EQ(problems.size(), 1u) << "one problem says it all";
    EXPECT_EQ(problems[0].kind, QnRegStoreProblem::Unreadable);
    EXPECT_TRUE(problems[0].keptAs.empty());
    EXPECT_EQ(problems[0].keepFailure, "there are 1000 kept copies already");
    EXPECT_EQ(w32test::ReadFile(store), "not a store\n") << "not replaced by a store it could not keep";
    EXPECT_EQ(w32test::ReadFile((qnui / "registry.damaged.999").string()), "an older copy");
}

// The kept copies of a folder, by name.
std::map<std::string, std::string> KeptCopies(const std::filesystem::path &qnui)
{
    std::map<std::string, std::string> kept;
    for (const auto &entry : std::filesystem::directory_iterator(qnui)) {
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix. It takes in "registry.damaged" and the numbered names.
        if (name.rfind("registry.damaged", 0) == 0)
            kept[name] = w32test::ReadFile(entry.path().string());
    }
    return kept;
}

// Damages the same store twice. The second copy has to take the next free name, because the first
// may be all that is left of the user's data.
TEST_F(Win32Registry, EachDamagedStoreIsKeptUnderANameOfItsOwn)
{
    const std::filesystem::path tmp = m_tmp.Path();
    const std::filesystem::path config = tmp / "config", qnui = config / "QnUI";
    const std::string store = (qnui / "registry").string();
    std::filesystem::create_directories(qnui);
    // A start after each damage: the store of another folder is used in between.
    auto start = [&](const std::string &damaged) {
        ::setenv("XDG_CONFIG_HOME", (tmp / "elsewhere").c_str(), 1);
        {
            // Constructing a Told makes the process load the store of the other folder. The next
            // switch back to "config" then reads that file anew, much as a new process would.
            Told away;
        }
        w32test::WriteFile(store, damaged);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        Told told;
        EXPECT_FALSE(told.Problems().empty());
        return told.Problems();
    };
    const std::string first = "the only copy of 62 profiles, cut in ha";
    const std::string second = "QNREG 1 0123456789abcdef\n[HKCU\\Software]\nBroken=dword:zz\n";
    std::vector<QnRegStoreProblem> told = start(first);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].keptAs, store + ".damaged");
    told = start(second);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, QnRegStoreProblem::Partial);
    EXPECT_EQ(told[0].keptAs, store + ".damaged.1") << "the first copy is not replaced";
    const std::map<std::string, std::string> expected = {{"registry.damaged", first}, {"registry.damaged.1", second}};
    EXPECT_EQ(KeptCopies(qnui), expected);
    EXPECT_EQ(Mode(store + ".damaged.1"), 0600u);

    // A start that finds the store sound keeps nothing more.
    ::setenv("XDG_CONFIG_HOME", (tmp / "elsewhere").c_str(), 1);
    {
        Told away;
    }
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // Nothing has touched the file since the second damage was handled, so an empty report shows
    // that it was replaced by a sound store at that time.
    Told again;
    HKEY k = Create("Software\\Profiles");
    RegCloseKey(k);
    EXPECT_TRUE(again.Problems().empty());
    EXPECT_EQ(KeptCopies(qnui), expected);
}

// A start that writes nothing leaves the damaged store replaced all the same,
// so the next start neither keeps it twice nor finds it damaged.
TEST_F(Win32Registry, ADamagedStoreIsKeptOnceAcrossStarts)
{
    const std::filesystem::path qnui = m_tmp.Path() + "/config/QnUI";
    std::filesystem::create_directories(qnui);
    w32test::WriteFile((qnui / "registry").string(), "\x01\x02 damaged");
    // Each round is a new process that asks for the problems and changes nothing. The first has to
    // find the damage and the second has to find none, with one copy kept in all.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        Child reader({QNW32_HELPER, "reg-shell"});
        ASSERT_TRUE(reader.Started());
        EXPECT_EQ(reader.Ask("problems"),
                  start == 0 ? "0 " + (qnui / "registry").string() + ": it holds no stored settings" : "none");
    }
    const std::map<std::string, std::string> expected = {{"registry.damaged", "\x01\x02 damaged"}};
    EXPECT_EQ(KeptCopies(qnui), expected);
}

// One name in the store's folder that is a symbolic link to a file outside it, and what follows
// from that for reading, saving and keeping a copy.
struct LinkCase {
    const char *name;
    const char *link;                           // the name in the folder that is a link to the outside file
    std::string store;                          // what the store file holds (none: no file)
    std::vector<QnRegStoreProblem::Kind> kinds; // what is told, in order
    std::vector<std::string> paths;             // of each, under QnUI
    std::vector<std::string> readable;          // values of the store that are read
    std::string keptAs;                         // under QnUI; empty: nothing kept
};

// Run as root too: no permission stands in the way, only the checks.
TEST_F(Win32Registry, ALinkAmongTheStoresNamesIsSaidAndLeftAloneAndSoIsItsTarget)
{
    const std::filesystem::path tmp = m_tmp.Path();
    const std::string whole = WrittenStore(tmp);
    // The effect depends on the name. A link in place of the store stops reading, one in place of
    // the lock stops saving but not reading, one on a copy's name moves the copy to the next name,
    // and one on a temporary name is only reported.
    const LinkCase cases[] = {
        {"TheStore", "registry", "", {QnRegStoreProblem::NotRead}, {"registry"}, {}, ""},
        {"TheLock", "registry.lock", whole, {QnRegStoreProblem::NotSaved}, {"registry.lock"}, {"First", "Second"}, ""},
        {"AKeptCopysName",
         "registry.damaged",
         "not a store\n",
         {QnRegStoreProblem::LinkLeftAlone, QnRegStoreProblem::Unreadable},
         {"registry.damaged", "registry"},
         {},
         "registry.damaged.1"},
        {"ATemporaryName",
         ".registry.qn-tmp-Ab12Cd",
         whole,
         {QnRegStoreProblem::LinkLeftAlone},
         {".registry.qn-tmp-Ab12Cd"},
         {"First", "Second"},
         ""},
    };
    const std::string outsideText = "a file outside the folder\n";
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path config = tmp / c.name, qnui = config / "QnUI";
        const std::filesystem::path outside = tmp / (std::string(c.name) + "-outside");
        std::filesystem::create_directories(qnui);
        ::chmod(qnui.c_str(), 0700);
        w32test::WriteFile(outside.string(), outsideText);
        ::chmod(outside.c_str(), 0644);
        // The first case writes no store because the link itself takes that name. Writing there
        // would go through to the outside file.
        if (!c.store.empty())
            w32test::WriteFile((qnui / "registry").string(), c.store);
        std::filesystem::create_symlink(outside, qnui / c.link);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        {
            Told told;
            HKEY k = Create("Software\\Profiles");
            for (const char *name : {"First", "Second"}) {
                const bool read = std::find(c.readable.begin(), c.readable.end(), name) != c.readable.end();
                EXPECT_EQ(Sz(k, name), read ? std::string(name) + " profile" : "<none>") << name;
            }
            SetSz(k, "Changed", "in this session");
            // A second change after the first, so that a report made for each failed save would
            // show up as a wrong count.
            SetSz(k, "Again", "in this session too");
            EXPECT_EQ(Sz(k, "Changed"), "in this session");
            RegCloseKey(k);

            const std::vector<QnRegStoreProblem> problems = told.Problems();
            ASSERT_EQ(problems.size(), c.kinds.size());
            for (size_t i = 0; i < problems.size(); ++i) {
                EXPECT_EQ(problems[i].kind, c.kinds[i]) << i;
                EXPECT_EQ(problems[i].path, (qnui / c.paths[i]).string()) << i;
            }
            if (!c.keptAs.empty()) {
                // Where a copy is kept, the report about the store comes after the one about the
                // link, so its name is found in the last entry.
                EXPECT_EQ(problems.back().keptAs, (qnui / c.keptAs).string());
                EXPECT_EQ(w32test::ReadFile((qnui / c.keptAs).string()), c.store);
            }
            EXPECT_EQ(problems[0].reason, "it is a symbolic link, which is left alone");
        }
        // The link stands where it stood, and its target is as it was.
        EXPECT_TRUE(std::filesystem::is_symlink(qnui / c.link));
        EXPECT_EQ(std::filesystem::read_symlink(qnui / c.link), outside);
        EXPECT_EQ(w32test::ReadFile(outside.string()), outsideText);
        // The mode is checked as well as the content, because setting permissions through the link
        // would change the outside file without touching its text.
        EXPECT_EQ(Mode(outside.string()), 0644u);
        ::setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    }
}

// Something in the store's place that cannot be read, with the reason the report has to give.
struct NotReadCase {
    const char *name;
    // Puts something in the store's place; false when the case cannot be made here.
    std::function<bool(const std::filesystem::path &qnui)> make;
    std::string reason;
};

// A store whose content is unknown must not be replaced. Changes are therefore kept in memory, and
// one NotRead report stands for both the failed read and the saves that do not take place.
TEST_F(Win32Registry, AStoreThatCannotBeReadAtAllIsSaidAsNeitherReadNorSaved)
{
    const std::filesystem::path tmp = m_tmp.Path();
    const std::string whole = WrittenStore(tmp);
    const NotReadCase cases[] = {
        {"AFolder",
         [](const std::filesystem::path &qnui) { return std::filesystem::create_directories(qnui / "registry"); },
         "it is a folder"},
        // Opening it for reading would wait for a writer.
        {"APipe", [](const std::filesystem::path &qnui) { return ::mkfifo((qnui / "registry").c_str(), 0600) == 0; },
         "it is a named pipe (FIFO)"},
        {"ASocket",
         [](const std::filesystem::path &qnui) {
             return ::mknod((qnui / "registry").c_str(), S_IFSOCK | 0600, 0) == 0;
         },
         "it is a socket"},
        {"NoRightToReadIt",
         [&](const std::filesystem::path &qnui) {
             w32test::WriteFile((qnui / "registry").string(), whole);
             ::chmod((qnui / "registry").c_str(), 0200);
             // Permissions stop no one with the right to override them.
             return ::access((qnui / "registry").c_str(), R_OK) != 0;
         },
         std::strerror(EACCES)},
    };
    for (const NotReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path config = tmp / c.name, qnui = config / "QnUI";
        std::filesystem::create_directories(qnui);
        if (!c.make(qnui))
            continue;
        struct stat before {};
        // lstat looks at the entry itself without opening it, so it works for a pipe or a file
        // without read permission. Inode and mode are compared afterwards to show that the entry
        // was neither replaced nor altered.
        ASSERT_EQ(::lstat((qnui / "registry").c_str(), &before), 0);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        {
            Told told;
            HKEY k = Create("Software\\Profiles");
            EXPECT_EQ(Sz(k, "First"), "<none>");
            SetSz(k, "Changed", "in this session");
            EXPECT_EQ(Sz(k, "Changed"), "in this session");
            RegCloseKey(k);
            const std::vector<QnRegStoreProblem> problems = told.Problems();
            ASSERT_EQ(problems.size(), 1u) << "one problem says both";
            EXPECT_EQ(problems[0].kind, QnRegStoreProblem::NotRead);
            EXPECT_EQ(problems[0].path, (qnui / "registry").string());
            EXPECT_EQ(problems[0].reason, c.reason);
        }
        struct stat after {};
        ASSERT_EQ(::lstat((qnui / "registry").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "left in place";
        EXPECT_EQ(after.st_mode, before.st_mode);
        ::setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    }
}

// Leftovers of interrupted saves are removed when a store is first used, but only if the name fits
// exactly and no other process holds the lock.
TEST_F(Win32Registry, TemporaryFilesOfSavesNoProcessIsMakingAreRemovedAtTheFirstUse)
{
    const std::filesystem::path tmp = m_tmp.Path();
    const std::string whole = WrittenStore(tmp);
    const std::filesystem::path config = tmp / "config", qnui = config / "QnUI";
    std::filesystem::create_directories(qnui);
    w32test::WriteFile((qnui / "registry").string(), whole);
    // Left by saves killed half-way, and names that are no temporary file of
    // the store's: a user's files beside it, one named as earlier versions
    // named their temporary files among them.
    const std::vector<std::string> stale = {".registry.qn-tmp-Ab12Cd", ".registry.qn-tmp-zzZZ09"};
    // Near misses of the temporary name, which is ".registry.qn-tmp-" and six letters or digits.
    // ".registry.qn-tmp-Ab12C" is one character short, and others lack the leading dot or the
    // "qn-tmp-" part. Each of them has to stay.
    const std::vector<std::string> others = {"registry.damaged", "registry.damaged.3",     "registry.keep",
                                             "registry.backup",  "registry.notes1",        "registry.Ab12Cd",
                                             "registry.Ab12C",   "registry.Ab12Cd7",       "registry.Ab_2Cd",
                                             ".registry.Ab12Cd", ".registry.qn-tmp-Ab12C", "notes"};
    auto leave = [&] {
        for (const std::string &name : stale)
            w32test::WriteFile((qnui / name).string(), whole.substr(0, whole.size() / 2));
        for (const std::string &name : others)
            w32test::WriteFile((qnui / name).string(), "kept");
    };
    // Keeps the order of the names it is given, so a result can be compared directly with the
    // whole list.
    auto present = [&](const std::vector<std::string> &names) {
        std::vector<std::string> found;
        for (const std::string &name : names)
            if (std::filesystem::exists(qnui / name))
                found.push_back(name);
        return found;
    };
    // Goes by way of another folder's store, so that coming back to "config" counts as a first use
    // again. Calling the store twice in a row would not repeat the removal.
    auto firstUse = [&] {
        ::setenv("XDG_CONFIG_HOME", (tmp / "elsewhere").c_str(), 1);
        {
            Told away;
        }
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        Told told;
        EXPECT_TRUE(told.Problems().empty());
    };

    // While another process holds the store's lock a save may be under way:
    // what looks like its temporary file stays.
    Child saving({QNW32_HELPER, "reg-shell"});
    ASSERT_TRUE(saving.Started());
    // An open batch holds the lock until "end". The first use below must neither wait for it nor
    // report a problem, and it has to leave the temporary files where they are.
    ASSERT_EQ(saving.Ask("begin"), "ok");
    leave();
    firstUse();
    EXPECT_EQ(present(stale), stale);
    ASSERT_EQ(saving.Ask("end"), "ok");

    firstUse();
    EXPECT_TRUE(present(stale).empty());
    EXPECT_EQ(present(others), others);
    HKEY k = Create("Software\\Profiles");
    EXPECT_EQ(Sz(k, "Second"), "Second profile");
    RegCloseKey(k);
}

// A store folder on a full file system. Without its lock file, the lock
// file gets no space; with it, the store cannot be written. Either way
// nothing crashes, the session keeps its changes, and the full disk is said
// once.
TEST_F(Win32Registry, AFullFileSystemNeitherCrashesNorLosesTheSession)
{
    const std::filesystem::path tmp = m_tmp.Path();
    ::setenv("XDG_CONFIG_HOME", (tmp / "seed").c_str(), 1);
    {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        SetSz(k, "Stored", "before the disk filled");
        RegCloseKey(k);
    }
    // The second case depends on removing this file, so it has to be there to begin with.
    ASSERT_TRUE(std::filesystem::exists(tmp / "seed/QnUI/registry.lock"));
    const struct {
        const char *name;
        bool lockFile;
        const char *said; // the file named, under QnUI
    } cases[] = {
        {"the store with its lock file", true, "registry"},
        {"the store without its lock file", false, "registry.lock"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // This changes the seed folder that both cases use, so the case that needs the lock file
        // has to come first.
        if (!c.lockFile)
            std::filesystem::remove(tmp / "seed/QnUI/registry.lock");
        const std::string config = (tmp / c.name).string();
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        Child shell({QNW32_FULLFS, config, (tmp / "seed").string(), "--", QNW32_HELPER, "reg-shell"});
        ASSERT_TRUE(shell.Started());
        // The first line tells whether a full file system could be made. "full" means the shell is
        // ready, and a line starting with "unavailable" skips the test instead of failing it.
        const std::string made = shell.ReadLine();
        if (made.rfind("unavailable", 0) == 0)
            GTEST_SKIP() << "no full file system can be made here: " << made;
        ASSERT_EQ(made, "full");

        EXPECT_EQ(shell.Ask("get Stored"), "before the disk filled");
        // Each of the three changes is answered "ok" although none can be saved. The single report
        // below shows that the repeated failure is told once.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(shell.Ask("set Changed " + std::to_string(i)), "ok");
        EXPECT_EQ(shell.Ask("get Changed"), "2");
        EXPECT_EQ(shell.Ask("problems"), "2 " + config + "/QnUI/" + c.said + ": " + std::strerror(ENOSPC));
        // With its input closed the shell has to end by itself. Wait would give a value above 128
        // after a crash, so 0 rules that out.
        shell.CloseInput();
        EXPECT_EQ(shell.Wait(), 0) << "ended by itself, not by a signal";
    }
}

} // namespace
