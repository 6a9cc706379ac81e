// Version records and dates of files, and where the driver file is looked for.
#include "shell/FileVersion.h"
#include "platform/win32/Paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Stores the value low byte first whatever the host's byte order, growing the buffer with zeros
// when needed: 0x0102 in 4 bytes becomes 02 01 00 00.
void Put(std::vector<unsigned char> &out, size_t at, uint64_t value, size_t bytes)
{
    if (out.size() < at + bytes)
        out.resize(at + bytes);
    for (size_t i = 0; i < bytes; ++i)
        out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Lays out one ELF note: three 4-byte words, then the name and the description, each
// zero-terminated and padded to a multiple of 4. The stated description size is a separate
// argument so that a row can claim more than it holds.
std::vector<unsigned char> Note(const std::string &name, const std::string &desc, uint32_t type, uint32_t descsz)
{
    std::vector<unsigned char> n;
    Put(n, 0, name.size() + 1, 4);
    Put(n, 4, descsz, 4);
    Put(n, 8, type, 4);
    n.insert(n.end(), name.begin(), name.end());
    n.push_back(0);
    n.resize((n.size() + 3) / 4 * 4);
    n.insert(n.end(), desc.begin(), desc.end());
    n.push_back(0);
    n.resize((n.size() + 3) / 4 * 4);
    return n;
}

// States the true size, terminator included: {"version":"5"} has 15 characters, so the size is 16
// and the whole note takes 12 + 4 + 16 = 32 bytes.
std::vector<unsigned char> Note(const std::string &json, uint32_t type = 0xcafe1a7eu, const std::string &name = "FDO")
{
    return Note(name, json, type, static_cast<uint32_t>(json.size() + 1));
}

// A 64-bit little-endian ELF file with one note section.
void WriteElf(const fs::path &path, const std::vector<unsigned char> &notes)
{
    std::vector<unsigned char> f(64, 0);
    const unsigned char ident[] = {0x7f, 'E', 'L', 'F', 2, 1, 1};
    std::memcpy(f.data(), ident, sizeof ident);
    f.insert(f.end(), notes.begin(), notes.end());
    const size_t table = f.size();
    // Two section headers of 64 bytes follow the notes. The first stays zero, as ELF reserves
    // entry 0; the second describes the notes, which start at offset 64, right behind the file
    // header.
    f.resize(table + 2 * 64);
    // The file header's fields for the section table: its offset, the size of an entry and the
    // number of entries.
    Put(f, 40, table, 8);
    Put(f, 58, 64, 2);
    Put(f, 60, 2, 2);
    Put(f, table + 64 + 4, 7, 4);   // SHT_NOTE
    Put(f, table + 64 + 24, 64, 8); // offset
    Put(f, table + 64 + 32, notes.size(), 8);
    Put(f, table + 64 + 48, 4, 8); // alignment
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(f.data()), static_cast<std::streamsize>(f.size()));
}

class FileVersion : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "qnui-version-XXXXXX").string();
        // mkdtemp replaces the X characters in place, which is why the pattern is a writable
        // string; dir is set only once the folder exists.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // With an error code, a failed removal does not throw out of the teardown.
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

// Finding a record and reading a version are separate results. A note of the right type and owner
// counts as a record even when its text is no usable version; the version text is then empty.
TEST_F(FileVersion, VersionNotesAreReadOnlyWhenWellFormed)
{
    struct Row {
        const char *name;
        std::vector<unsigned char> notes;
        bool record;
        const char *version;
    };
    // Escaped quotes, a nested array and object, and a number that the reader must pass over
    // before it reaches the version. The trailing comma lets a row append its own member.
    const std::string other = "{\"type\":\"deb\",\"name\":\"a \\\"b\\\"\",\"arch\":[\"x\",{\"y\":1}],\"n\":5,";
    const Row rows[] = {
        {"FourParts", Note("{\"version\":\"1.2.3.4\"}"), true, "1.2.3.4"},
        {"OnePartPadsWithZeros", Note("{\"version\":\"5\"}"), true, "5.0.0.0"},
        {"OtherMembersFirst", Note(other + "\"version\":\"10.20.30.40\"}"), true, "10.20.30.40"},
        {"LargestPart", Note("{\"version\":\"65535.0.0.1\"}"), true, "65535.0.0.1"},
        {"PartTooLarge", Note("{\"version\":\"65536.0\"}"), true, ""},
        {"FiveParts", Note("{\"version\":\"1.2.3.4.5\"}"), true, ""},
        {"NotANumber", Note("{\"version\":\"1.2-beta\"}"), true, ""},
        {"EmptyPart", Note("{\"version\":\"1..2\"}"), true, ""},
        {"NoVersion", Note("{\"name\":\"x\"}"), true, ""},
        {"NotJson", Note("version=1.2.3.4"), true, ""},
        {"OtherNoteType", Note("{\"version\":\"1.2.3.4\"}", 1), false, ""},
        {"OtherNoteOwner", Note("{\"version\":\"1.2.3.4\"}", 0xcafe1a7eu, "GNU"), false, ""},
        {"DescriptionLongerThanSection", Note("FDO", "{\"version\":\"1\"}", 0xcafe1a7eu, 4096), false, ""},
        {"SecondNoteCounts",
         [] {
             // The first note has another owner and type and takes 20 bytes, padding included; the
             // reader has to step over exactly those to find the second.
             auto n = Note("{}", 3, "GNU");
             auto v = Note("{\"version\":\"2.0\"}");
             n.insert(n.end(), v.begin(), v.end());
             return n;
         }(),
         true, "2.0.0.0"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const fs::path file = dir / r.name;
        WriteElf(file, r.notes);
        std::string record;
        EXPECT_EQ(QnReadVersionRecord(file, record), r.record);
        EXPECT_EQ(QnFileVersionText(file), r.version);
    }
}

TEST_F(FileVersion, FilesWithoutRecordsAndOurOwnBinaries)
{
    std::string record;
    std::ofstream(dir / "text.sys") << "not an ELF file";
    EXPECT_FALSE(QnReadVersionRecord(dir / "text.sys", record));
    EXPECT_FALSE(QnReadVersionRecord(dir / "missing.sys", record));
    EXPECT_EQ(QnFileDateText(dir / "missing.sys"), "");
    // A section table that points past the end of the file.
    std::vector<unsigned char> broken(64, 0);
    const unsigned char ident[] = {0x7f, 'E', 'L', 'F', 2, 1, 1};
    std::memcpy(broken.data(), ident, sizeof ident);
    // Claims a table at offset 1048576 in a file of 64 bytes.
    Put(broken, 40, 1 << 20, 8);
    Put(broken, 58, 64, 2);
    Put(broken, 60, 3, 2);
    std::ofstream(dir / "broken.sys", std::ios::binary).write(reinterpret_cast<const char *>(broken.data()), 64);
    EXPECT_FALSE(QnReadVersionRecord(dir / "broken.sys", record));

    // These read the built binaries themselves, so they must exist before the test runs, and the
    // expected texts change together with the versions built into them.
    EXPECT_EQ(QnFileVersionText(std::string(QN_BIN_DIR) + "/QnWLAPI.dll"), "2.4.0.0");
    EXPECT_EQ(QnFileVersionText(std::string(QN_BIN_DIR) + "/QnUI"), "1.0.0.0");
    EXPECT_EQ(QnFileVersionText(std::string(QN_BIN_DIR) + "/system/qnwlan.sys"), "5.1.2.0");
}

TEST_F(FileVersion, DateIsTheLocalLastWriteDay)
{
    const fs::path file = dir / "dated.dll";
    std::ofstream(file) << "x";
    std::tm local{};
    // Years count from 1900 and months from 0, so month 2 is March. Noon keeps the time well away
    // from a change of day, and -1 leaves daylight saving to mktime.
    local.tm_year = 2012 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    // The first entry is the access time, the second the last write, which is the one the date is
    // taken from.
    const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(QnFileDateText(file), "2012-03-05");
}

// Backslashes become slashes and a leading one is dropped, so "\drivers\qnwlan.sys" ends up below
// the system folder. A name that climbs out through "..", or that names no file, gives an empty
// path.
TEST_F(FileVersion, DriverFileStaysInsideTheSystemFolder)
{
    const std::string system = QnSystemFolder();
    EXPECT_EQ(system, QnExeDir() + "system/");
    struct Row {
        const char *name;
        std::string path;
    };
    for (const Row &r :
         {Row{"qnwlan.sys", system + "qnwlan.sys"}, Row{"\\drivers\\qnwlan.sys", system + "drivers/qnwlan.sys"},
          Row{"..\\..\\etc\\passwd", ""}, Row{"drivers/../../x.sys", ""}, Row{"", ""}, Row{"\\", ""}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(QnDriverFilePath(r.name), r.path);
    }
}

} // namespace
