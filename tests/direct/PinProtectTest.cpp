// The entered PIN kept for the user: sealed, opened again only with the
// user's key, and a changed text refused.
#include "direct/PinProtect.h"
#include "platform/win32/Files.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Seals PINs, opens them again, and checks the key file that both steps rely on. The first test
// damages a sealed text in several ways and expects each copy to be refused, then looks at the key
// file's mode, which needs a seal to have come first. The second prepares the key's path itself,
// as an empty file and then as a folder, and watches what is reported.
TEST(PinProtect, ASealedPinOpensAgainAndAChangedOneDoesNot)
{
    testsupport::TestFolder folder("pinprotect");
    folder.Adopt();
    const std::string pin = "01234567";
    const std::string sealed = ProtectForUser(pin);
    ASSERT_FALSE(sealed.empty());
    EXPECT_EQ(sealed.find(pin), std::string::npos) << "the PIN is not in the clear";
    EXPECT_NE(ProtectForUser(pin), sealed) << "every seal takes a fresh nonce";

    std::string opened;
    ASSERT_TRUE(UnprotectForUser(sealed, opened));
    EXPECT_EQ(opened, pin) << "leading zeros are kept";

    struct Case {
        const char *name;
        std::string text;
    };
    std::string flipped = sealed;
    // The new digit always differs: '0' becomes '1', anything else '0'. Length and hex form stay
    // valid, so only the content is wrong.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == '0' ? '1' : '0';
    // Two hex characters make a byte: Cut drops a whole byte and stays even, OddLength leaves half
    // of one.
    const Case cases[] = {{"OneDigitChanged", flipped},
                          {"Cut", sealed.substr(0, sealed.size() - 2)},
                          {"OddLength", sealed.substr(1)},
                          {"NotHex", std::string(sealed.size(), 'Z')},
                          {"Empty", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "unchanged";
        EXPECT_FALSE(UnprotectForUser(c.text, out));
    }

    struct stat st {};
    ASSERT_EQ(::stat((folder.ConfigDir() / "QnUI" / "secret.key").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the key is the user's alone";
}

// A key file an earlier write left empty sealed nothing: it is made again,
// said, and the PIN is sealed; one that cannot be used says why.
TEST(PinProtect, AKeyFileLeftEmptyIsMadeAgainAndOneThatCannotBeUsedSaysWhy)
{
    testsupport::TestFolder folder("pinprotect");
    folder.Adopt();
    const std::filesystem::path key = folder.ConfigDir() / "QnUI" / "secret.key";
    std::filesystem::create_directories(key.parent_path());
    std::filesystem::permissions(key.parent_path(), std::filesystem::perms::owner_all);
    std::ofstream(key).close();
    std::filesystem::permissions(key, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::vector<std::string> told;
    QnSetFileProblemHandler([&](const std::string &text) { told.push_back(text); });

    const std::string sealed = ProtectForUser("12345670");
    EXPECT_FALSE(sealed.empty());
    EXPECT_EQ(std::filesystem::file_size(key), 32u);
    std::string opened;
    EXPECT_TRUE(UnprotectForUser(sealed, opened));
    // Comparing the whole list also proves that opening the PIN reported nothing more.
    EXPECT_EQ(told, std::vector<std::string>{"The key file " + key.string() +
                                             " was empty, so nothing had been sealed with it: a new key was made."});

    std::filesystem::remove(key);
    // A folder cannot be opened as a key file even by root, whom permission bits would not stop.
    std::filesystem::create_directory(key);
    EXPECT_TRUE(ProtectForUser("12345670").empty());
    EXPECT_EQ(QnLastFileError().path, key.string());
    EXPECT_EQ(QnLastFileError().reason, "it is a folder");
    // The handler refers to the local `told`, so it must go before the test returns.
    QnSetFileProblemHandler(nullptr);
}
