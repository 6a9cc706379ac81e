#include "TestUtil.h"

#include "platform/win32/Registry.h"

#include <filesystem>
#include <sys/stat.h>

using w32test::Child;
using w32test::UserFolders;

namespace {

class Win32Registry : public UserFolders {
protected:
    HKEY Create(const char *path, REGSAM sam = KEY_ALL_ACCESS)
    {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, sam, nullptr, &k, nullptr), ERROR_SUCCESS);
        return k;
    }
    std::string Sz(HKEY k, const char *name)
    {
        char buf[256] = {};
        DWORD size = sizeof buf, type = 0;
        if (RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size) != ERROR_SUCCESS)
            return "<none>";
        EXPECT_EQ(type, REG_SZ);
        return std::string(buf, size ? size - 1 : 0);
    }
};

struct Item {
    const char *key;
    std::string name;
    DWORD type;
    std::string data; // REG_SZ: the text without its zero
};

TEST_F(Win32Registry, RoundTripThroughTheFile)
{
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
    std::filesystem::copy_file(m_tmp / "config/QnUI/registry", m_tmp / "copy/QnUI/registry");
    ::setenv("XDG_CONFIG_HOME", (m_tmp / "copy").c_str(), 1);

    for (const Item &it : items) {
        SCOPED_TRACE(it.key + std::string(" / ") + it.name);
        HKEY k = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, it.key, 0, KEY_READ, &k), ERROR_SUCCESS);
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
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\KESTROLA\\empty\\leaf", 0, KEY_READ, &leaf), ERROR_SUCCESS);
    RegCloseKey(leaf);
    // The roots are separate trees.
    HKEY other = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kestrola", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32Registry, SizeProtocol)
{
    HKEY k = Create("Software\\Size");
    const char text[] = "hello";
    ASSERT_EQ(RegSetValueExA(k, "Text", 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof text), ERROR_SUCCESS);
    DWORD dword = 7;
    ASSERT_EQ(RegSetValueExA(k, "Num", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dword), 4), ERROR_SUCCESS);

    DWORD size = 0, type = 0;
    EXPECT_EQ(RegQueryValueExA(k, "text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u); // the terminator counts
    EXPECT_EQ(type, REG_SZ);

    char buf[8];
    std::memset(buf, 'z', sizeof buf);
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
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(buf, "abc");

    DWORD out = 0;
    size = sizeof out;
    EXPECT_EQ(RegQueryValueExA(k, "NUM", nullptr, &type, reinterpret_cast<BYTE *>(&out), &size), ERROR_SUCCESS);
    EXPECT_EQ(out, 7u);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(RegSetValueExA(k, "Short", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dword), 2),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(k, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
}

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

TEST_F(Win32Registry, HandlesEnumerationAndDeletion)
{
    HKEY writer = Create("Software\\Shared");
    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\shared", 0, KEY_READ, &reader), ERROR_SUCCESS);
    const char *v = "one";
    ASSERT_EQ(RegSetValueExA(writer, "First", 0, REG_SZ, reinterpret_cast<const BYTE *>(v), 4), ERROR_SUCCESS);
    EXPECT_EQ(Sz(reader, "first"), "one");
    // A read-only handle cannot write.
    EXPECT_EQ(RegSetValueExA(reader, "X", 0, REG_SZ, reinterpret_cast<const BYTE *>(v), 4), ERROR_ACCESS_DENIED);

    for (const char *sub : {"Zeta", "alpha", "Mid\\Deep"})
        RegCloseKey(Create((std::string("Software\\Shared\\") + sub).c_str()));
    ASSERT_EQ(RegSetValueExA(writer, "Second", 0, REG_SZ, reinterpret_cast<const BYTE *>(v), 4), ERROR_SUCCESS);

    std::vector<std::string> keys;
    char name[16];
    for (DWORD i = 0;; ++i) {
        DWORD len = sizeof name;
        LONG rc = RegEnumKeyExA(reader, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(len, std::strlen(name));
        keys.push_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"alpha", "Mid", "Zeta"}));
    DWORD tiny = 3;
    EXPECT_EQ(RegEnumKeyExA(reader, 0, name, &tiny, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    std::vector<std::string> values;
    for (DWORD i = 0;; ++i) {
        DWORD len = sizeof name, size = 0, type = 0;
        LONG rc = RegEnumValueA(reader, i, name, &len, nullptr, &type, nullptr, &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(size, 4u);
        values.push_back(name);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"First", "Second"}));

    EXPECT_EQ(RegDeleteKeyA(writer, "Mid"), ERROR_ACCESS_DENIED); // it has a sub-key
    EXPECT_EQ(RegDeleteKeyA(writer, "Mid\\Deep"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(writer, "mid"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(writer, "Mid"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(writer, "FIRST"), ERROR_SUCCESS);
    EXPECT_EQ(Sz(reader, "First"), "<none>");
    RegCloseKey(reader);
    RegCloseKey(writer);
    EXPECT_EQ(RegCloseKey(writer), ERROR_INVALID_HANDLE);
}

TEST_F(Win32Registry, TwoProcessesKeepEachOthersWrites)
{
    constexpr int kCount = 150;
    Child child({QNW32_HELPER, "reg-write", std::to_string(kCount), "child"});
    ASSERT_TRUE(child.Started());
    HKEY k = Create("Test");
    for (int i = 0; i < kCount; ++i) {
        DWORD v = static_cast<DWORD>(i);
        ASSERT_EQ(
            RegSetValueExA(k, ("parent" + std::to_string(i)).c_str(), 0, REG_DWORD, reinterpret_cast<BYTE *>(&v), 4),
            ERROR_SUCCESS);
    }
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

} // namespace
