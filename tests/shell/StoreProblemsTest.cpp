// The program started on a settings store that cannot be read in full or
// cannot be written: the user is told once, in the program's message box
// and in its log, and a damaged store is kept beside the new one.
#include "ProgramFixture.h"

#include "core/QnwlLib.h"
#include "platform/win32/Registry.h"
#include "shell/MainForm.h"
#include "tests/support/NamedCases.h"
#include "ui/MessageBoxDialog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

std::string ReadAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Count(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct StoreCase {
    const char *name;
    // Puts the store in the configuration folder.
    void (*make)(const fs::path &qnui);
    // In each message, one after the other, after the path it names.
    std::vector<std::string> said;
    bool kept; // the original is kept as registry.damaged; else it is left as it was
};
QN_CASE_PRINTS_ITS_NAME(StoreCase)

void Write(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

const char kNotRead[] = ": the stored profiles are not used, and the program starts on its defaults. Changes "
                        "cannot be saved there either";

const StoreCase kCases[] = {
    {"Empty",
     [](const fs::path &qnui) { Write(qnui / "registry", ""); },
     {"registry could not be read (it is empty)"},
     true},
    {"RandomBytes",
     [](const fs::path &qnui) { Write(qnui / "registry", std::string("\x89PNG\r\n\x1a\n\x00\x07\xff", 11)); },
     {"registry could not be read (it holds no stored settings)"},
     true},
    {"CutInTheMiddle",
     [](const fs::path &qnui) {
         Write(qnui / "registry", "QNREG 1 0123456789abcdef 0000000000000400\n[HKCU\\Software]\n[HKCU\\Software\\Qu");
     },
     {"registry could not be read (it ends early); the rest is used"},
     true},
    {"AFolderInItsPlace",
     [](const fs::path &qnui) { fs::create_directories(qnui / "registry"); },
     {std::string("registry could not be read (it is a folder)") + kNotRead},
     false},
    {"APipeInItsPlace",
     [](const fs::path &qnui) { ASSERT_EQ(::mkfifo((qnui / "registry").c_str(), 0600), 0); },
     {std::string("registry could not be read (it is a named pipe (FIFO))") + kNotRead},
     false},
    {"ALinkInItsPlace",
     [](const fs::path &qnui) {
         Write(qnui.parent_path() / "elsewhere", "QNREG 1 0123456789abcdef\n[HKCU\\Software]\n");
         fs::create_symlink(qnui.parent_path() / "elsewhere", qnui / "registry");
     },
     {std::string("registry could not be read (it is a symbolic link, which is left alone)") + kNotRead},
     false},
    {"DamagedAndItsLockBlocked",
     [](const fs::path &qnui) {
         Write(qnui / "registry", "\x01\x02");
         fs::create_directories(qnui / "registry.lock");
     },
     // Nothing will replace a store that cannot be written: it is left in place.
     {"registry.lock: it is a folder",
      "registry could not be read (it holds no stored settings). The program starts on its defaults. The file is "
      "left as it is."},
     false},
};

class StoreProblems : public shelltest::ProgramTest, public ::testing::WithParamInterface<StoreCase> {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Watch(10ms, [this] {
            if (FormMessageBox && FormMessageBox->Visible && FormMessageBox->ModalResult == mrNone) {
                messages.push_back(FormMessageBox->m_strMessage);
                FormMessageBox->ModalResult = mrOk;
            }
        });
    }

    std::vector<std::string> messages;
};

TEST_P(StoreProblems, TheUserIsToldOnceAndTheDamagedStoreIsKept)
{
    const StoreCase &c = GetParam();
    const fs::path qnui = folder.ConfigDir() / "QnUI";
    fs::create_directories(qnui);
    c.make(qnui);
    struct stat before {};
    ASSERT_EQ(::lstat((qnui / "registry").c_str(), &before), 0);
    // A pipe is never opened: it would wait for a writer.
    const auto contents = [](const fs::path &path) { return fs::is_fifo(path) ? std::string() : ReadAll(path); };
    const std::string original = contents(qnui / "registry");
    const std::string store = (qnui / "registry").string();

    settings = "[Settings]\nDebugMode=1\n";
    ::testing::internal::CaptureStderr();
    Start(shelltest::ScenarioText("WinOS=51\nAdmin=1\n", "", "", ""));
    const bool told = Pump([&] { return messages.size() >= c.said.size(); });
    // Later changes to the store tell nothing more.
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Later", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const DWORD one = 1;
    EXPECT_EQ(RegSetValueExA(key, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&one), sizeof one),
              ERROR_SUCCESS);
    RegCloseKey(key);
    Settle(300ms);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(told) << log;

    // One box after the other, and one log line each.
    ASSERT_EQ(messages.size(), c.said.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_NE(messages[i].find((qnui / c.said[i]).string()), std::string::npos) << messages[i];
        EXPECT_EQ(Count(log, "[QnUI] Settings store: " + messages[i] + "\n"), 1u) << log;
    }
    if (c.kept) {
        EXPECT_NE(messages[0].find("The file was kept as registry.damaged."), std::string::npos) << messages[0];
        EXPECT_EQ(ReadAll(store + ".damaged"), original) << "kept as it was";
        struct stat st {};
        ASSERT_EQ(::stat((store + ".damaged").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    } else {
        EXPECT_FALSE(fs::exists(store + ".damaged"));
        struct stat after {};
        ASSERT_EQ(::lstat(store.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "left as it was";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(contents(store), original);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreProblems, ::testing::ValuesIn(kCases), testsupport::CaseName{});

// A store that fails as the program ends: no box holds the end up; the
// failure is said on standard error, once, whatever DebugMode says.
TEST_F(StoreProblems, AFailureAsTheProgramEndsIsSaidOnStandardError)
{
    Start(shelltest::ScenarioText("WinOS=51\nAdmin=1\n", "", "", ""));
    Settle(300ms);
    ASSERT_TRUE(messages.empty()) << messages.front();
    const fs::path store = folder.ConfigDir() / "QnUI" / "registry";
    fs::remove(store);
    fs::create_directory(store);

    ::testing::internal::CaptureStderr();
    Application->Terminate();
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Late", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const DWORD one = 1;
    RegSetValueExA(key, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&one), sizeof one);
    RegCloseKey(key);
    const std::string line = "[QnUI] Settings store: Changes to the settings cannot be saved (" + store.string() +
                             ": " + std::strerror(EISDIR) + "). They are kept until the program ends.\n";
    std::string said;
    Pump([&] {
        said += ::testing::internal::GetCapturedStderr();
        ::testing::internal::CaptureStderr();
        return said.find(line) != std::string::npos;
    });
    said += ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(said, line), 1u) << said;
    EXPECT_TRUE(messages.empty()) << messages.front();
}

} // namespace
