// The program started on a settings store that cannot be read in full or
// cannot be written: the user is told once, in the program's message box
// and in its log, and a damaged store is kept beside the new one.
#include "ProgramFixture.h"

#include "core/QnwlLib.h"
#include "shell/MainForm.h"
#include "tests/support/NamedCases.h"
#include "ui/MessageBoxDialog.h"

#include <gtest/gtest.h>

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
    const char *said;      // in the message, after the store's path
    bool kept;             // the original is kept as registry.damaged
};
QN_CASE_PRINTS_ITS_NAME(StoreCase)

void Write(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

const StoreCase kCases[] = {
    {"Empty", [](const fs::path &qnui) { Write(qnui / "registry", ""); }, " could not be read (it is empty)", true},
    {"RandomBytes",
     [](const fs::path &qnui) { Write(qnui / "registry", std::string("\x89PNG\r\n\x1a\n\x00\x07\xff", 11)); },
     " could not be read (it holds no stored settings)",
     true},
    {"CutInTheMiddle",
     [](const fs::path &qnui) {
         Write(qnui / "registry", "QNREG 1 0123456789abcdef 0000000000000400\n[HKCU\\Software]\n[HKCU\\Software\\Qu");
     },
     " could not be read (it ends early); the rest is used",
     true},
    {"AFolderInItsPlace", [](const fs::path &qnui) { fs::create_directories(qnui / "registry"); }, ": Is a directory",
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
    const std::string original = fs::is_regular_file(qnui / "registry") ? ReadAll(qnui / "registry") : "";
    const std::string store = (qnui / "registry").string();

    settings = "[Settings]\nDebugMode=1\n";
    ::testing::internal::CaptureStderr();
    Start(shelltest::ScenarioText("WinOS=51\nAdmin=1\n", "", "", ""));
    const bool told = Pump([this] { return !messages.empty(); });
    // The program goes on; a change made now is not told about again.
    FormMain->InitCard_SetOidFromReg(TRUE, TRUE);
    Settle(300ms);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(told) << log;

    ASSERT_EQ(messages.size(), 1u);
    const std::string &message = messages[0];
    EXPECT_NE(message.find(store + c.said), std::string::npos) << message;
    EXPECT_EQ(Count(log, "[QnUI] Settings store: " + message + "\n"), 1u) << log;
    if (c.kept) {
        EXPECT_NE(message.find("It was kept as registry.damaged."), std::string::npos) << message;
        EXPECT_EQ(ReadAll(store + ".damaged"), original) << "kept as it was";
        struct stat st {};
        ASSERT_EQ(::stat((store + ".damaged").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    } else {
        EXPECT_NE(message.find("They are kept until the program ends."), std::string::npos) << message;
        EXPECT_FALSE(fs::exists(store + ".damaged"));
        EXPECT_TRUE(fs::is_directory(store)) << "left as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreProblems, ::testing::ValuesIn(kCases), testsupport::CaseName{});

} // namespace
