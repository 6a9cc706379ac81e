// The entered PIN kept for the user: sealed, opened again only with the
// user's key, and a changed text refused.
#include "direct/PinProtect.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == '0' ? '1' : '0';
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
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the key is the user's alone";
}
